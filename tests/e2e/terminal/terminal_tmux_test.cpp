// The terminal back end on a real terminal (a tmux pane): what tmux shows
// must be the CellScreen, cell by cell, in its colours; keys sent by tmux
// arrive as BIOS key words; the terminal is left as found on every exit.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "tmux_pane.h"

namespace valtren {
namespace {

using tmux_test::text_of;
using test::TmuxPane;

struct Dump {
  std::vector<std::string> text, attrs;
};

Dump read_dump(const std::string& path) {
  Dump d;
  std::istringstream in(text_of(path));
  std::string line;
  for (int i = 0; i < 50 && std::getline(in, line); ++i) (i < 25 ? d.text : d.attrs).push_back(line);
  return d;
}

std::string rtrim(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(rtrim(line));
  lines.resize(25);
  return lines;
}

// One cell as tmux holds it: colour numbers 0-15 (-1 default) and blink.
struct Shown {
  std::string glyph;
  int fg = -1, bg = -1;
  bool blink = false, bold = false, underline = false, reverse = false;
};

void apply_sgr(Shown& st, const std::string& params) {
  std::vector<int> p;
  std::istringstream in(params);
  std::string part;
  while (std::getline(in, part, ';')) p.push_back(part.empty() ? 0 : std::stoi(part));
  if (p.empty()) p.push_back(0);
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) st = Shown{};
    else if (v == 1) st.bold = true;
    else if (v == 4) st.underline = true;
    else if (v == 5) st.blink = true;
    else if (v == 7) st.reverse = true;
    else if (v == 22) st.bold = false;
    else if (v == 24) st.underline = false;
    else if (v == 25) st.blink = false;
    else if (v == 27) st.reverse = false;
    else if (v >= 30 && v <= 37) st.fg = v - 30;
    else if (v == 39) st.fg = -1;
    else if (v >= 40 && v <= 47) st.bg = v - 40;
    else if (v == 49) st.bg = -1;
    else if (v >= 90 && v <= 97) st.fg = v - 90 + 8;
    else if (v >= 100 && v <= 107) st.bg = v - 100 + 8;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? st.fg : st.bg) = p[i + 2];
      i += 2;
    }
  }
}

// capture-pane -e output as rows of cells.
std::vector<std::vector<Shown>> parse_capture(const std::string& text) {
  std::vector<std::vector<Shown>> rows(1);
  Shown state;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      rows.emplace_back();
      ++i;
    } else if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find_first_of("ABCDEFGHJKmsu", i + 2);
      if (text[end] == 'm') apply_sgr(state, text.substr(i + 2, end - i - 2));
      i = end + 1;
    } else {
      auto b = static_cast<unsigned char>(text[i]);
      size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      Shown cell = state;
      cell.glyph = text.substr(i, len);
      rows.back().push_back(cell);
      i += len;
    }
  }
  return rows;
}

// PC colour bits to ANSI colour numbers.
constexpr int ansi_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalInTmux : public testing::Test {
protected:
  virtual const char* term() const { return "tmux-256color"; }
  virtual const char* locale() const { return "C.UTF-8"; }
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(pane.start(term(), locale()));
    ASSERT_TRUE(pane.wait_for("Ready")) << pane.capture();
    ASSERT_EQ(pane.display("#{pane_width}x#{pane_height}"), "80x25\n");
  }

  // The pane's text equals the program's CellScreen, row by row; without
  // colours black on black shows as blanks.
  void expect_pane_shows_screen(bool monochrome = false) {
    Dump dump = read_dump(pane.dump_path());
    ASSERT_EQ(dump.text.size(), 25u);
    std::vector<std::string> shown = lines_of(pane.capture());
    for (int r = 0; r < 25; ++r) {
      std::string want;
      int c = 0;
      for (size_t i = 0; i < dump.text[r].size(); ++c) {
        auto b = static_cast<unsigned char>(dump.text[r][i]);
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        bool unseen = monochrome && (std::stoi(dump.attrs[r].substr(c * 2, 2), nullptr, 16) & 0x7F) == 0;
        want += unseen ? std::string(" ") : dump.text[r].substr(i, len);
        i += len;
      }
      EXPECT_EQ(shown[r], rtrim(want)) << "row " << r;
    }
  }

  // Every cell tmux shows up to a row's last glyph has the colours and the
  // blink of its cell in the program's CellScreen; the number of glyphs.
  int expect_pane_colours() {
    Dump dump = read_dump(pane.dump_path());
    auto rows = parse_capture(pane.capture(true));
    EXPECT_GE(rows.size(), 25u);
    int checked = 0, glyphs = 0;
    for (int r = 0; r < 25 && r < static_cast<int>(rows.size()); ++r) {
      // tmux leaves out trailing blanks; every cell up to the last glyph counts.
      std::string row = rtrim(dump.text[r]);
      for (unsigned char b : row) glyphs += (b & 0xC0) != 0x80;
      for (int c = 0; c < 80 && c < static_cast<int>(rows[r].size()); ++c) {
        SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
        int attr = std::stoi(dump.attrs[r].substr(c * 2, 2), nullptr, 16);
        const Shown& cell = rows[r][c];
        EXPECT_EQ(cell.fg, ansi_of[attr & 7] + (attr & 8)) << "attr " << std::hex << attr;
        EXPECT_EQ(cell.bg, ansi_of[(attr >> 4) & 7]) << "attr " << std::hex << attr;
        EXPECT_EQ(cell.blink, (attr & 0x80) != 0);
        ++checked;
      }
    }
    EXPECT_GE(checked, glyphs);
    return glyphs;
  }

  // Waits until the program has handled key number n and shows `key`.
  bool key_arrives(int n, uint16_t key) {
    char want[32];
    std::snprintf(want, sizeof want, "n=%d last=%04X", n, key);
    return pane.wait_for(want);
  }

  TmuxPane pane;
};

TEST_F(TerminalInTmux, ShowsTheCellScreenWithFramesGlyphsAndColours) {
  expect_pane_shows_screen();
  std::string text = pane.capture();
  EXPECT_NE(text.find("╔════"), std::string::npos);
  EXPECT_NE(text.find("╣ Console test ╠"), std::string::npos);
  EXPECT_NE(text.find("░▒▓█ é ü ½ ☺ ← ┌─┐"), std::string::npos);

  EXPECT_GT(expect_pane_colours(), 250);  // the frame rows alone hold 210
}

// The heaviest update there is: every cell a glyph of its own in another
// colour, blinking or not, drawn over the whole screen at once.
TEST_F(TerminalInTmux, AWholeScreenOfChangesArrivesWhole) {
  pane.keys({"F"});
  ASSERT_TRUE(key_arrives(1, 0x2146)) << pane.capture();
  expect_pane_shows_screen();
  EXPECT_GT(expect_pane_colours(), 1900);
}

// A draw that gives way (the door serves a caller's key first) leaves the
// terminal as it was; the next draw brings all of it.
TEST_F(TerminalInTmux, AnUpdateThatGaveWayComesWithTheNextDraw) {
  pane.keys({"G"});
  ASSERT_TRUE(TmuxPane::wait_until([&] { return text_of(pane.file("screen.gave")) == "1\n"; }))
      << "the program never gave way";
  EXPECT_EQ(pane.capture().find("n=1 last=2247"), std::string::npos) << pane.capture();
  pane.keys({"N"});
  ASSERT_TRUE(key_arrives(2, 0x314E)) << pane.capture();
  EXPECT_NE(pane.capture().find("key 1 last=2247"), std::string::npos) << pane.capture();
  expect_pane_shows_screen();
}

// Giving way keeps the terminal behind for 50 ms at most.
TEST_F(TerminalInTmux, AnUpdateGivesWayOnlyBriefly) {
  pane.keys({"G", "W"});
  ASSERT_TRUE(key_arrives(2, 0x1157)) << pane.capture();
  expect_pane_shows_screen();
}

TEST_F(TerminalInTmux, KeysArriveAsBiosKeyWords) {
  struct Key {
    const char* tmux_name;
    uint16_t word;
  } sent[] = {
      {"F1", keys::f1},         {"F5", keys::f5},           {"F10", keys::f10},
      {"M-h", keys::alt_h},     {"M-n", keys::alt_n},       {"M-f", keys::alt_f},
      {"M-t", keys::alt_t},     {"M-b", keys::alt_b},       {"M-F1", keys::alt_f1},
      {"M-F2", keys::alt_f2},   {"M-F9", keys::alt_f9},     {"M-F10", keys::alt_f10},
      {"C-PPage", keys::ctrl_pgup}, {"C-NPage", keys::ctrl_pgdn}, {"BTab", keys::shift_tab},
      {"Escape", keys::esc},    {"Enter", keys::enter},     {"BSpace", keys::backspace},
      {"Tab", keys::tab},       {"Up", keys::up},           {"Down", keys::down},
      {"Left", keys::left},     {"Right", keys::right},     {"Home", keys::home},
      {"End", keys::end},       {"IC", keys::ins},          {"DC", keys::del},
      {"PPage", keys::pgup},    {"NPage", keys::pgdn},      {"a", 0x1E61},
      {"Z", 0x2C5A},            {"Escape", keys::esc},
  };
  int n = 0;
  for (const Key& k : sent) {
    SCOPED_TRACE(k.tmux_name);
    pane.keys({k.tmux_name});
    ASSERT_TRUE(key_arrives(++n, k.word)) << pane.capture();
  }
  expect_pane_shows_screen();
}

TEST_F(TerminalInTmux, BelRingsTheTerminalBell) {
  EXPECT_FALSE(std::filesystem::exists(pane.file("bell")));
  pane.keys({"B"});  // the program writes a BEL to its CellScreen
  ASSERT_TRUE(key_arrives(1, 0x3042));
  EXPECT_TRUE(TmuxPane::wait_until([&] { return std::filesystem::exists(pane.file("bell")); }));
}

class MonochromeTerminal : public TerminalInTmux {
protected:
  const char* term() const override { return "vt100"; }
};

TEST_F(MonochromeTerminal, ShowsColoursAsReverseBoldAndUnderline) {
  expect_pane_shows_screen(true);
  Dump dump = read_dump(pane.dump_path());
  auto rows = parse_capture(pane.capture(true));
  ASSERT_GE(rows.size(), 25u);
  int reversed = 0;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80 && c < static_cast<int>(rows[r].size()); ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      int attr = std::stoi(dump.attrs[r].substr(c * 2, 2), nullptr, 16);
      int fg = attr & 0x0F, bg = (attr >> 4) & 7;
      const Shown& cell = rows[r][c];
      EXPECT_EQ(cell.fg, -1);  // no colour at all
      EXPECT_EQ(cell.reverse, bg != 0) << "attr " << std::hex << attr;
      EXPECT_EQ(cell.bold, (fg & 8) != 0) << "attr " << std::hex << attr;
      EXPECT_EQ(cell.underline, bg == 0 && (fg & 7) == 1) << "attr " << std::hex << attr;
      if (bg == 0 && fg == 0) {
        EXPECT_EQ(cell.glyph, " ");  // black on black stays unseen
      }
      reversed += cell.reverse;
    }
  }
  EXPECT_GT(reversed, 200);  // the frame and the status lines
}

class NonUtf8Locale : public TerminalInTmux {
protected:
  const char* locale() const override { return "C"; }
};

TEST_F(NonUtf8Locale, DrawsFramesWithTheTerminalsLineCharacters) {
  // tmux marks the terminal's line-drawing set with SO (^N) ... SI (^O);
  // colours are left out here.
  std::string text = pane.capture(true), plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') i = text.find('m', i);
    else plain += text[i];
  }
  // Double lines become the single lines every terminal has; shades and
  // blocks their nearest; other glyphs without an ASCII form show as '?'.
  EXPECT_NE(plain.find("\x0elqqqqqqqqqqqqu\x0f Console test \x0etqqqqqqqqqqqqk\x0f"), std::string::npos)
      << plain;
  EXPECT_NE(plain.find("\x0e" "aaa0\x0f ? ? ? ? ? \x0elqk"), std::string::npos) << plain;
  pane.keys({"M-F1"});
  EXPECT_TRUE(key_arrives(1, keys::alt_f1));
}

TEST_F(TerminalInTmux, SuspendHandsTheTerminalOverAndResumeRedrawsAll) {
  pane.keys({"S"});
  ASSERT_TRUE(pane.wait_for("CHILD-RAN")) << pane.capture();
  // The child got the terminal in the modes it was found in.
  ASSERT_TRUE(TmuxPane::wait_until([&] { return !text_of(pane.file("screen.child")).empty(); }));
  EXPECT_EQ(text_of(pane.file("screen.child")), text_of(pane.file("stty.before")));
  // What the screen showed is printed before the child's own output.
  std::string during = pane.capture();
  EXPECT_LT(during.find("Type EXIT to return to Door..."), during.find("CHILD-RAN")) << during;
  EXPECT_EQ(during.find("Console test"), std::string::npos) << during;

  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for("back from child")) << pane.capture();
  ASSERT_TRUE(TmuxPane::wait_until([&] { return pane.capture().find("CHILD-RAN") == std::string::npos; }))
      << pane.capture();
  // Keys still work after resume.
  pane.keys({"F10"});
  ASSERT_TRUE(key_arrives(2, keys::f10)) << pane.capture();
  expect_pane_shows_screen();
}

struct ExitCase {
  const char* why;
  const char* key;
  const char* status;
};

class TerminalExit : public TerminalInTmux, public testing::WithParamInterface<ExitCase> {};

TEST_P(TerminalExit, LeavesTheTerminalAsFound) {
  pane.keys({GetParam().key});
  ASSERT_TRUE(pane.wait_for("SHELL PROMPT BACK")) << pane.capture();
  std::string after = pane.capture();
  EXPECT_NE(after.find(std::string("EXIT=") + GetParam().status), std::string::npos) << after;
  // Back on the normal screen: nothing of the program's screen is left.
  EXPECT_EQ(after.find("Console test"), std::string::npos) << after;
  EXPECT_EQ(text_of(pane.file("stty.after")), text_of(pane.file("stty.before")));
  EXPECT_EQ(pane.display("#{cursor_flag} #{alternate_on}"), "1 0\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalExit,
                         testing::Values(ExitCase{"normal", "M-x", "0"},
                                         ExitCase{"abort", "C", "134"},
                                         ExitCase{"sigterm", "T", "143"},
                                         ExitCase{"sigsegv", "V", "139"}),
                         [](const auto& case_info) { return std::string(case_info.param.why); });

}  // namespace
}  // namespace valtren
