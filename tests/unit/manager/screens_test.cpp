// The whole manager in process: start-up, menu, the paths and limits
// screens driven by scripted keys, and the bytes of VALTREN.CFG afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "kit_fixture.h"
#include "manager/manager_main.h"
#include "records/config_record.h"
#include "temp_dir.h"

namespace valtren {
namespace {

using testing::KitFixture;
using testing::TempDir;
namespace fs = std::filesystem;

// A whole manager run in a fresh temporary directory. write_config seeds VALTREN.CFG before run(),
// and bytes(), saved() and saved_dir() read the file back afterwards. result keeps the status and
// output of the single run.
struct ManagerRun : KitFixture {
  TempDir dir;
  ManagerResult result;

  fs::path cfg() const { return dir / "VALTREN.CFG"; }
  // Writes through store_config_record, so the file holds exactly the layout the manager loads.
  void write_config(const ConfigRecord& config) {
    const ConfigBytes bytes = store_config_record(config);
    testing::write_file(cfg(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  // Runs the manager; when the keys run out it reads Esc, which leaves any
  // screen and then chooses Exit in the menu.
  void run() { result = manager_main(kit, dir.path()); }
  std::vector<uint8_t> bytes() const { return testing::file_bytes(cfg()); }
  ConfigRecord saved() const { return load_config_record(bytes()); }
  std::string saved_dir() const { return pcboard_dir_text(saved()); }
};

// The file written when none existed: ConfigRecord::size zero bytes, with only the PCBoard
// directory field set to C:\PCB\.
std::vector<uint8_t> default_file_bytes() {
  std::vector<uint8_t> expected(ConfigRecord::size, 0);
  store(expected, config_fields.pcboard_dir, "C:\\PCB\\");
  return expected;
}

TEST(ManagerMain, NoFileAndExitAtOnceWritesTheDefaultRecord) {
  // Esc, Enter on the start item Exit, and the hot key in either case each end the manager at
  // once, so every pass must give the same file.
  for (uint16_t exit_key : {keys::esc, keys::enter, uint16_t('e'), uint16_t('E')}) {
    SCOPED_TRACE(exit_key);
    ManagerRun m;
    m.press(exit_key);
    m.run();
    EXPECT_EQ(m.result.status, 0);
    EXPECT_EQ(m.result.output, "");
    EXPECT_EQ(m.bytes(), default_file_bytes());
    // The run also leaves a file named TEST.$$$ in the directory.
    EXPECT_TRUE(fs::exists(m.dir / "TEST.$$$"));
  }
}

// A screen without colours gets the monochrome mapping and the cursor once
// the menu shows; a colour screen keeps its colours and hides the cursor.
TEST(ManagerMain, AMonochromeScreenShowsTheMenuReadableWithTheCursor) {
  struct Case {
    ColourSupport colours;
    bool cursor;
    uint8_t bar, frame;  // the highlight on Exit, the menu's frame
  } cases[] = {{ColourSupport::monochrome, true, 0x70, 0x0F},
               {ColourSupport::colour, false, 0x3F, 0x0E}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    TempDir dir;
    // Built here rather than through ManagerRun so the kit gets the case's ColourSupport. The
    // watching keyboard records text, attributes and cursor state at every key read.
    CellScreen screen;
    testing::WatchingKeyboard keyboard(screen);
    WindowKit kit(screen, keyboard, nullptr, c.colours);
    keyboard.push(keys::esc);
    ASSERT_EQ(manager_main(kit, dir.path()).status, 0);
    // Only the single Esc is read, so snapshot 0 shows the menu with the bar on Exit.
    ASSERT_EQ(keyboard.seen.size(), 1u);
    // The cursor is expected exactly when the kit ended up on the monochrome video segment.
    EXPECT_EQ(kit.video_segment() == WindowKit::mono_segment, c.cursor);
    EXPECT_EQ(keyboard.seen_cursor[0], c.cursor);
    EXPECT_EQ(testing::dump_attr(keyboard.seen_attrs[0], 14, 30), c.bar);
    EXPECT_EQ(testing::dump_attr(keyboard.seen_attrs[0], 10, 25), c.frame);
  }
}

TEST(ManagerMain, MainScreenAndMenuAsTheSysopSeesThem) {
  ManagerRun m;
  m.press(keys::esc);
  m.run();
  // One key read means exactly one snapshot, taken with the menu drawn over the main window.
  ASSERT_EQ(m.keyboard.seen.size(), 1u);
  const std::string& shown = m.keyboard.seen[0];
  EXPECT_EQ(testing::dump_row(shown, 0),
            "╔════════════════════════╣ PCB-Valtren System Manager ╠════════════════════════╗");
  EXPECT_EQ(testing::dump_row(shown, 10),
            "║                        ╔════════════════════════════╗                        ║");
  EXPECT_EQ(testing::dump_row(shown, 11),
            "║                        ║   F)iles/Paths             ║                        ║");
  EXPECT_EQ(testing::dump_row(shown, 14),
            "║                        ║   E)xit                    ║                        ║");
  EXPECT_EQ(testing::dump_row(shown, 15),
            "║                        ╚════════════════════════════╝                        ║");
  // After the end every window is closed: the screen is as it was found.
  EXPECT_EQ(m.screen.text_dump(), CellScreen().text_dump());
}

// Colours of the main window, the menu and the paths screen as the sysop
// sees them: row, column and attribute of one cell each.
struct ColourCase {
  const char* what;
  int row, col;
  int attr;
};

// SCOPED_TRACE labels each check with its cell's name, so a failure says which cell differs.
void expect_colours(const std::string& attrs, std::initializer_list<ColourCase> cases) {
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testing::dump_attr(attrs, c.row, c.col), c.attr);
  }
}

TEST(ManagerMain, ColoursOfTheMainWindowMenuAndPathsScreen) {
  ManagerRun m;
  // 'f' opens the paths screen. After F2 the queue is empty, so the Esc it yields leaves the
  // screen and a second Esc chooses Exit.
  m.press('f');
  m.press(keys::f2);  // only to look at the paths screen
  m.run();
  ASSERT_GE(m.keyboard.seen_attrs.size(), 2u);
  expect_colours(m.keyboard.seen_attrs[0], {
      {"main frame", 0, 0, 0x1F},
      {"main title", 0, 26, 0x1E},
      {"main inside", 5, 5, 0x1F},
      {"menu frame", 10, 25, 0x0E},
      {"menu item text", 11, 26, 0x0E},
      {"hot letter of another item", 11, 29, 0x04},
      {"hot letter of another item", 13, 29, 0x04},
      {"bar on Exit", 14, 26, 0x3F},
      {"hot letter under the bar", 14, 29, 0x3F},
  });
  // The path is edited in columns 40 to 71, which is 32 places; column 72 shows a 33rd character
  // in the label colour. The shadow fills column 79 beside the window and row 8 below it from
  // column 5, so column 4 keeps the main window's colour.
  expect_colours(m.keyboard.seen_attrs[1], {
      {"paths frame", 2, 3, 0x4F},
      {"paths title", 2, 6, 0x4F},
      {"label", 4, 5, 0x4E},
      {"first edited position", 4, 40, 0x1F},
      {"last edited position", 4, 71, 0x1F},
      {"33rd shown position", 4, 72, 0x4E},
      {"shadow at the right", 3, 79, 0x07},
      {"shadow below", 8, 5, 0x07},
      {"below, left of the shadow", 8, 4, 0x1F},
  });
}

TEST(ManagerMain, AShortFileLoadsWithAZeroTailAndNoDefaultPath) {
  ManagerRun m;
  // 228 bytes numbered 1 to 228, none of them zero, which is shorter than a full record.
  std::vector<uint8_t> old(228);
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(i + 1);
  testing::write_file(m.cfg(), old);
  // No keys are queued, so the Esc from the empty queue chooses Exit, and the record is saved even
  // though nothing was edited.
  m.run();
  // The saved record is the short file padded with zeros up to ConfigRecord::size. The default
  // path is not put into a record that was loaded.
  std::vector<uint8_t> expected(ConfigRecord::size, 0);
  std::copy(old.begin(), old.end(), expected.begin());
  EXPECT_EQ(m.bytes(), expected);
}

TEST(ManagerMain, BytesAfterThePathAreWrittenBackUnchanged) {
  ManagerRun m;
  ConfigRecord config = default_config_record();
  config.security_levels[3] = 77;
  // Twelve bytes: D:\BBS\, its terminating zero, and junk after it. The junk and the level 77 must
  // both survive the load and the save.
  std::memcpy(config.pcboard_dir.data(), "D:\\BBS\\\0junk", 12);
  m.write_config(config);
  const std::vector<uint8_t> before = m.bytes();
  m.run();
  EXPECT_EQ(m.bytes(), before);
}

TEST(ManagerMain, TheMenuComesBackWithTheHighlightOnExit) {
  ManagerRun m;
  m.press(keys::up);      // Security
  m.press(keys::enter);
  m.press(keys::esc);     // leave the limits screen
  m.press(keys::enter);   // Exit again, not Security
  m.run();
  EXPECT_EQ(m.bytes(), default_file_bytes());
  // The last key read was the Enter in the menu, with the bar back on Exit.
  ASSERT_GE(m.keyboard.seen.size(), 3u);
  EXPECT_EQ(testing::dump_row(m.keyboard.seen.back(), 14),
            "║                        ║   E)xit                    ║                        ║");
  // The last snapshot also has the bar's attribute on Exit's row, so the highlight was placed
  // there again when the menu came back.
  EXPECT_EQ(testing::dump_attr(m.keyboard.seen_attrs.back(), 14, 26), 0x3F);
}

TEST(ManagerMain, AFailedSaveIsReportedWithANonZeroStatus) {
  ManagerRun m;
  fs::create_directory(m.cfg());  // a directory cannot be replaced by the file
  m.run();
  // The failure gives status 1 and the message, and the directory is left in place.
  EXPECT_EQ(m.result.status, 1);
  EXPECT_EQ(m.result.output, "Cannot Write VALTREN.CFG");
  EXPECT_TRUE(fs::is_directory(m.cfg()));
}

TEST(ManagerMain, AUsersScreenFailureKeepsTheEditsAndReturnsToTheMenu) {
  ManagerRun m;
  // The default path C:\PCB\ names an unmapped drive: PCBOARD.DAT cannot open.
  m.press('s');
  // Types 50 into the first cell, the level of row 0. The trailing space does not change the
  // stored value.
  m.type("50 ");
  m.press(keys::esc);
  m.press('u');
  m.press(keys::enter);  // acknowledges the message
  m.press(keys::esc);    // Exit
  m.run();
  EXPECT_EQ(m.result.status, 0);
  // The level typed before the users screen failed is still saved on Exit.
  EXPECT_EQ(m.saved().security_levels[0], 50);
  // The message window was on screen when the key was asked for.
  ASSERT_GE(m.keyboard.seen.size(), 2u);
  // The last snapshot is the menu's Esc, so the one before it is the Enter that was read over the
  // message window.
  const std::string& at_message = m.keyboard.seen[m.keyboard.seen.size() - 2];
  EXPECT_NE(at_message.find("Press any key to return to the menu"), std::string::npos);
  EXPECT_NE(at_message.find("PCBOARD.DAT"), std::string::npos);
}

// ---------------------------------------------------------------- limits

struct LimitsCase {
  const char* why;
  std::vector<uint16_t> keys;  // after S in the menu
  // The record row the value lands in: page n shows rows 15*(n-1) to 15*(n-1)+14.
  int row;
  int column;  // 0 level, 1 minutes per day, 2 minutes to store, 3/4 bytes
  // int64_t holds every column's type, from the 8-bit level to the byte counts.
  int64_t expected;
};

// Turns text into key codes through uint8_t, so characters above 127 don't sign-extend into other
// key values.
std::vector<uint16_t> typed(std::string_view text) {
  std::vector<uint16_t> out;
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
  return out;
}

std::vector<uint16_t> join(std::initializer_list<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint16_t> times(int n, uint16_t key) { return std::vector<uint16_t>(n, key); }

// Reads the cell a case names; any column past 3 reads max bytes to store.
int64_t cell_value(const ConfigRecord& c, int row, int column) {
  switch (column) {
    case 0: return c.security_levels[row];
    case 1: return c.max_minutes_per_day[row];
    case 2: return c.max_minutes_to_store[row];
    case 3: return c.max_bytes_per_day[row];
    default: return c.max_bytes_to_store[row];
  }
}

// Worked numbers: 300 keeps 300 - 256 = 44, -1 as an 8-bit level is 255, and 99999 - 131072 =
// -31073 in a 16-bit minutes cell. A page has 15 rows of 5 cells, so 11 Tabs reach cell 11 (row 2,
// column 1), and PgDn keeps that place, giving row 17 on page 2. The 17 pages make 255 rows, so
// page 17 runs from row 240 to row 254. Nine Dels clear the nine-place bytes field.
const LimitsCase limits_cases[] = {
    {"300 as a level keeps its low 8 bits", typed("300"), 0, 0, 44},
    {"-1 as a level stores 255", typed("-1 "), 0, 0, 255},
    {"99999 minutes reads back as -31073", join({{keys::tab}, typed("99999")}), 0, 1, -31073},
    {"digits then a letter stop at the letter", join({times(3, keys::tab), typed("12a34")}), 0, 3,
     12},
    {"a blank field stores 0", join({times(4, keys::tab), typed("-5"), {keys::home},
                                     times(9, keys::del)}), 0, 4, 0},
    {"a big bytes value", join({times(4, keys::tab), typed("123456789")}), 0, 4, 123456789},
    {"Enter and Down move on like Tab", join({{keys::enter, keys::down}, typed("  7")}), 0, 2, 7},
    {"Up from the first cell wraps to the last of the page",
     join({{keys::up}, typed("777")}), 14, 4, 777},
    {"Shift-Tab from the first cell wraps too", join({{keys::shift_tab}, typed("5")}), 14, 4, 5},
    {"forward from the last cell wraps to the first",
     join({{keys::up}, {keys::tab}, typed("9  ")}), 0, 0, 9},
    {"PgUp from page 1 shows page 17", join({{keys::pgup}, typed("33 ")}), 240, 0, 33},
    {"PgDn from page 17 shows page 1 again",
     join({{keys::pgup, keys::pgdn}, typed("34 ")}), 0, 0, 34},
    {"PgDn keeps the cell: minutes per day of the third row",
     join({times(11, keys::tab), {keys::pgdn}, typed("5    ")}), 17, 1, 5},
    {"keys that do nothing edit the same cell again",
     join({{keys::tab, keys::f2, keys::alt_f, keys::ctrl_pgdn}, typed("42   ")}), 0, 1, 42},
    {"the last row of the table", join({{keys::pgup, keys::up}, typed("-2")}), 254, 4, -2},
};

class LimitsScreenTest : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(LimitsScreenTest, TypedValueLandsInItsCell) {
  const LimitsCase& c = GetParam();
  ManagerRun m;
  // 'S' opens the limits screen with row 0's level as the cell being edited.
  m.press('S');
  for (uint16_t key : c.keys) m.press(key);
  m.press(keys::esc);  // leaves the screen with the value in the field
  m.press(keys::esc);  // Exit
  m.run();
  ASSERT_EQ(m.result.status, 0);
  const ConfigRecord saved = m.saved();
  EXPECT_EQ(cell_value(saved, c.row, c.column), c.expected);
  // Nothing else changed.
  ConfigRecord others = saved;
  ConfigRecord expected = default_config_record();
  switch (c.column) {
    case 0: others.security_levels[c.row] = 0; break;
    case 1: others.max_minutes_per_day[c.row] = 0; break;
    case 2: others.max_minutes_to_store[c.row] = 0; break;
    case 3: others.max_bytes_per_day[c.row] = 0; break;
    default: others.max_bytes_to_store[c.row] = 0; break;
  }
  // Comparing the serialised bytes checks every field, the path included.
  EXPECT_EQ(store_config_record(others), store_config_record(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitsScreenTest, ::testing::ValuesIn(limits_cases),
                         [](const ::testing::TestParamInfo<LimitsCase>& case_info) {
                           std::string name;
                           for (char ch : std::string(case_info.param.why))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(LimitsScreen, ShowsTheTableAndPageNumber) {
  ManagerRun m;
  ConfigRecord config = default_config_record();
  config.security_levels[15] = 20;
  // -31073 is wider than its five-place cell, and -123456789 is wider than its nine-place cell.
  config.max_minutes_per_day[15] = -31073;
  config.max_minutes_to_store[15] = 60;
  config.max_bytes_per_day[15] = -123456789;
  config.max_bytes_to_store[15] = 1048576;
  m.write_config(config);
  m.press('s');
  m.press(keys::pgdn);
  m.press(keys::f2);  // only to look at page 2
  m.run();
  // seen[0] is the menu, seen[1] page 1 before PgDn, seen[2] page 2.
  ASSERT_GE(m.keyboard.seen.size(), 3u);
  const std::string& page2 = m.keyboard.seen[2];
  EXPECT_EQ(testing::dump_row(page2, 0),
            "╔═╣ Security Limits ╠══════════════════════════════════════════════════════════╗");
  EXPECT_EQ(testing::dump_row(page2, 2),
            "║   User     Max Minutes    Max Minutes    Max Bytes   Max Bytes               ║");
  EXPECT_EQ(testing::dump_row(page2, 3),
            "║ Security     Per Day       To Store       Per Day    To Store                ║");
  // Row 15 is page 2's first row, shown on screen row 5. -31073 shows as -3107 and -123456789 as
  // -12345678.
  EXPECT_EQ(testing::dump_row(page2, 5),
            "║    20           -3107              60    -12345678     1048576               ║");
  EXPECT_EQ(testing::dump_row(page2, 6),
            "║     0               0               0            0           0               ║");
  EXPECT_EQ(testing::dump_row(page2, 22),
            "║        PgDn=Next Page   PgUp=Previous Page                  Page  2 of 17    ║");
  EXPECT_EQ(testing::dump_row(page2, 23),
            "╚══════════════════════════════════════════════════════════════════════════════╝");
  // Editing a cut value stores the number its shown characters form.
  const ConfigRecord saved = m.saved();
  // Esc leaves while the level cell is being edited, and its shown 20 goes back in as 20.
  EXPECT_EQ(saved.security_levels[15], 20);
  EXPECT_EQ(saved.max_minutes_per_day[15], -31073);  // not edited
}

TEST(LimitsScreen, EditingACutBytesValueStoresItsFirstNineCharacters) {
  ManagerRun m;
  ConfigRecord config = default_config_record();
  config.max_bytes_per_day[0] = -123456789;
  m.write_config(config);
  m.press('s');
  // Three Tabs move to row 0's max bytes per day.
  for (int i = 0; i < 3; ++i) m.press(keys::tab);
  // "-12345678" shows; the sysop changes its last digit.
  m.press(keys::end);
  m.press('7');
  m.press(keys::enter);
  m.run();
  // End lands on the ninth shown place, 7 overwrites the 8, and Enter stores -12345677, built from
  // the shown text rather than the full value.
  EXPECT_EQ(m.saved().max_bytes_per_day[0], -12345677);
}

// Values wider than their cells show cut short; a cell the sysop only
// passes through keeps its value, whichever key passes it.
TEST(LimitsScreen, PassingThroughEveryCellKeepsWideValues) {
  ManagerRun m;
  ConfigRecord config = default_config_record();
  // Fills all 15 rows of page 1 with large values, most of them wider than their cells.
  for (int r = 0; r < 15; ++r) {
    config.security_levels[r] = static_cast<uint8_t>(200 + r);
    config.max_minutes_per_day[r] = static_cast<int16_t>(-31073 + r);
    config.max_minutes_to_store[r] = static_cast<int16_t>(-10000 - r);
    config.max_bytes_per_day[r] = INT32_MAX - r;
    config.max_bytes_to_store[r] = -123456789 - r;
  }
  m.write_config(config);
  const std::vector<uint8_t> before = m.bytes();
  m.press('s');
  for (uint16_t key : {keys::tab, keys::enter, keys::down})
    for (int i = 0; i < 76; ++i) m.press(key);  // all 75 cells and round again
  for (uint16_t key : {keys::shift_tab, keys::up})
    for (int i = 0; i < 76; ++i) m.press(key);
  // PgDn then PgUp come back to page 1. None of these keys types a character.
  for (uint16_t key : {keys::pgdn, keys::pgup, keys::f2, keys::ctrl_pgdn, keys::home, keys::end})
    m.press(key);
  m.press(keys::esc);
  m.press(keys::esc);
  m.run();
  // No byte differs, so no cell took its cut display value back into the record.
  EXPECT_EQ(m.bytes(), before);
}

TEST(LimitsScreen, ColoursOfTableHeadingsAndTheEditedField) {
  ManagerRun m;
  m.press('s');
  m.press(keys::f2);
  m.run();
  ASSERT_GE(m.keyboard.seen_attrs.size(), 2u);
  // seen_attrs[1] is the limits screen as it was when F2 was read.
  const std::string& attrs = m.keyboard.seen_attrs[1];
  using testing::dump_attr;
  EXPECT_EQ(dump_attr(attrs, 0, 0), 0x4F);    // frame
  EXPECT_EQ(dump_attr(attrs, 2, 3), 0x4E);    // headings
  // The edited level field spans columns 4 to 6; column 7 already has the table's colour.
  EXPECT_EQ(dump_attr(attrs, 5, 4), 0x1F);    // the level being edited
  EXPECT_EQ(dump_attr(attrs, 5, 6), 0x1F);
  EXPECT_EQ(dump_attr(attrs, 5, 7), 0x4F);
  EXPECT_EQ(dump_attr(attrs, 5, 18), 0x4F);   // the other cells
  EXPECT_EQ(dump_attr(attrs, 22, 2), 0x1E);   // the page line
  EXPECT_EQ(dump_attr(attrs, 22, 68), 0x1E);  // the page number
}

// ---------------------------------------------------------------- paths

struct PathCase {
  const char* why;
  // Copied into a zero-filled field, so the file's path ends where start ends.
  std::string start;  // pcboard_dir in the file
  std::vector<uint16_t> keys;  // after F in the menu
  std::string expected;
};

const PathCase path_cases[] = {
    {"typing c:\\pcb gives C:\\PCB\\", "", typed("c:\\pcb"), "C:\\PCB\\"},
    {"a typed trailing backslash is not doubled", "", typed("d:\\bbs\\"), "D:\\BBS\\"},
    {"overwriting the default path", "C:\\PCB\\", typed("e:\\x"), "E:\\XCB\\"},
    {"an emptied path becomes a single backslash", "C:\\PCB\\",
     join({times(7, keys::del)}), "\\"},
    {"32 characters without a backslash become 33", "",
     typed("c:\\abcdefghijklmnopqrstuvwxyz012"), "C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012\\"},
    {"movement keys come back to the field", "",
     join({typed("q:\\"), {keys::tab, keys::up, keys::pgdn, keys::down}, {keys::end}, typed("z")}),
     "Q:\\Z\\"},
    {"a Linux path keeps working upper-cased", "/srv/bbs/host/", {}, "/SRV/BBS/HOST/\\"},
};

class PathsScreenTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathsScreenTest, PathIsStoredAsTyped) {
  const PathCase& c = GetParam();
  ManagerRun m;
  ConfigRecord config = default_config_record();
  config.pcboard_dir.fill('\0');
  // start holds no terminator; the zero fill supplies one.
  std::memcpy(config.pcboard_dir.data(), c.start.data(), c.start.size());
  m.write_config(config);
  m.press('F');
  for (uint16_t key : c.keys) m.press(key);
  m.press(keys::esc);
  m.press(keys::esc);
  m.run();
  EXPECT_EQ(m.saved_dir(), c.expected);
  // The field's bytes after the path's terminating zero are zero.
  const std::vector<uint8_t> bytes = m.bytes();
  // field_chars gives the whole field, so checking from the expected length on covers the
  // terminating zero and every byte after it.
  const std::string_view field = field_chars(bytes, config_fields.pcboard_dir.place());
  for (std::size_t i = c.expected.size(); i < field.size(); ++i) ASSERT_EQ(field[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, PathsScreenTest, ::testing::ValuesIn(path_cases),
                         [](const ::testing::TestParamInfo<PathCase>& case_info) {
                           std::string name;
                           for (char ch : std::string(case_info.param.why))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// A host path longer than the 32-place field shows cut short; unless the
// sysop types in it, it stays whole, exactly as it was.
TEST(PathsScreen, ALongPathTheSysopDidNotTypeInStaysWhole) {
  // 53 characters, longer than the 32-place field.
  const std::string path = "/srv/bbs/nodes/node-one/a-rather-deep/host-directory/";
  // Three passes: no keys, keys that come back to the field or do nothing, and cursor keys that
  // move within the field without typing.
  const std::vector<std::vector<uint16_t>> passes = {
      {},
      {keys::tab, keys::down, keys::shift_tab, keys::up, keys::enter, keys::pgdn, keys::f2},
      {keys::end, keys::left, keys::home, keys::right},
  };
  for (const auto& keys_pressed : passes) {
    // The passes have 0, 7 and 4 keys, so the size tells them apart in a failure.
    SCOPED_TRACE(keys_pressed.size());
    ManagerRun m;
    ConfigRecord config = default_config_record();
    config.pcboard_dir.fill('\0');
    std::memcpy(config.pcboard_dir.data(), path.data(), path.size());
    m.write_config(config);
    const std::vector<uint8_t> before = m.bytes();
    m.press('f');
    for (uint16_t key : keys_pressed) m.press(key);
    m.press(keys::esc);
    m.press(keys::esc);
    m.run();
    // The bytes stay exactly as they were: still lower case, with nothing cut and no backslash
    // added.
    EXPECT_EQ(m.bytes(), before);
  }
}

TEST(PathsScreen, TypingInALongPathTakesWhatTheFieldHolds) {
  ManagerRun m;
  ConfigRecord config = default_config_record();
  config.pcboard_dir.fill('\0');
  const std::string path = "/srv/bbs/nodes/node-one/a-rather-deep/host-directory/";
  std::memcpy(config.pcboard_dir.data(), path.data(), path.size());
  m.write_config(config);
  m.press('f');
  m.press(keys::end);  // the field's last place: "r" becomes "x"
  m.type("x");
  m.press(keys::esc);
  m.press(keys::esc);
  m.run();
  // The field holds the first 32 characters, /srv/bbs/nodes/node-one/a-rather. After the typed x,
  // upper-casing and the added backslash, the rest of the path is gone.
  EXPECT_EQ(m.saved_dir(), "/SRV/BBS/NODES/NODE-ONE/A-RATHEX\\");
}

TEST(PathsScreen, ShowsLabelAndAThirtyThreeCharacterPath) {
  ManagerRun m;
  ConfigRecord config = default_config_record();
  // 33 bytes: the 32 characters of the earlier typed case plus its backslash.
  std::memcpy(config.pcboard_dir.data(), "C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012\\", 33);
  m.write_config(config);
  m.press('f');
  m.press(keys::f2);  // only to look at the screen
  m.run();
  ASSERT_GE(m.keyboard.seen.size(), 2u);
  const std::string& shown = m.keyboard.seen[1];
  EXPECT_EQ(testing::dump_row(shown, 2),
            "║  ╒═╣ File Name(s) and Path(s) ╠═════════════════════════════════════════════╕║");
  EXPECT_EQ(testing::dump_row(shown, 4),
            "║  │ Name/Loc of PCBoard subdirectory : C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012\\     │║");
  EXPECT_EQ(testing::dump_row(shown, 7),
            "║  ╘══════════════════════════════════════════════════════════════════════════╛║");
  // Only F2 was pressed, so the path is saved unchanged.
  EXPECT_EQ(m.saved_dir(), "C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012\\");
}

}  // namespace
}  // namespace valtren
