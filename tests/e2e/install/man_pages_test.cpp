// The manual pages as man shows them: each renders without a warning from
// man, groff or mandoc, fits 80 columns, has its sections, and names every
// option its program's --help lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "run_program.h"
#include "temp_dir.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

struct Page {
  const char* name;
  const char* program;  // built program, under the build directory
};
const Page pages[] = {{"valtren", "src/door/valtren"},
                      {"valmgr", "src/manager/valmgr"},
                      {"valconv", "src/converter/valconv"}};

fs::path page_source(const Page& page) {
  return fs::path(VALTREN_SOURCE_DIR) / "man" / (std::string(page.name) + ".1");
}

// The first of these programs on the usual paths, or "".
std::string found_program(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates)
    if (::access(c, X_OK) == 0) return c;
  return {};
}

ProgramResult run_with(const std::string& program, std::vector<std::string> args,
                       std::vector<std::pair<std::string, std::string>> env = {}) {
  ProgramRun run;
  run.program = program;
  run.args = std::move(args);
  run.env = std::move(env);
  return run_program(run);
}

TEST(ManPages, ManShowsEachPageWithoutWarningsIn80Columns) {
  const std::string man = found_program({"/usr/bin/man"});
  if (man.empty()) GTEST_SKIP() << "man (man-db) is not installed";
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    // --warnings turns groff's warnings on; MANWIDTH sets the line length.
    const ProgramResult shown = run_with(man, {"--warnings", "-l", page_source(page).string()},
                                         {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.errors, "");
    std::set<std::string> sections;
    std::istringstream lines(shown.output);
    std::string line;
    int too_wide = 0;
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] != ' ') sections.insert(line);
      // Columns, not bytes: a UTF-8 character counts once.
      std::size_t columns = 0;
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
      if (columns > 80) ++too_wide;
    }
    EXPECT_EQ(too_wide, 0) << shown.output;
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                "FILES", "EXAMPLES", "SEE ALSO"})
      EXPECT_TRUE(sections.count(section)) << section << " missing in\n" << shown.output;
  }
}

TEST(ManPages, GroffAndMandocFindNothingToSay) {
  const std::string groff = found_program({"/usr/bin/groff"});
  const std::string mandoc = found_program({"/usr/bin/mandoc"});
  if (groff.empty() && mandoc.empty()) GTEST_SKIP() << "neither groff nor mandoc is installed";
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    if (!groff.empty()) {
      const ProgramResult checked =
          run_with(groff, {"-man", "-Tutf8", "-ww", "-z", page_source(page).string()});
      EXPECT_EQ(checked.status, 0);
      EXPECT_EQ(checked.errors, "");
    }
    if (!mandoc.empty()) {
      // Down to style remarks; mandoc's lint prints them on standard output.
      const ProgramResult linted =
          run_with(mandoc, {"-T", "lint", "-W", "style", page_source(page).string()});
      EXPECT_EQ(linted.status, 0);
      EXPECT_EQ(linted.output + linted.errors, "");
    }
  }
}

// The options a --help text lists: words that start with '-' and a letter,
// after a blank, '[' or '|' (so "8-bit" or a path is not taken for one).
std::set<std::string> options_listed(const std::string& help) {
  std::set<std::string> options;
  for (std::size_t i = 0; i < help.size(); ++i) {
    const bool starts = help[i] == '-' && (i == 0 || std::string_view(" \n\t[|").find(help[i - 1]) !=
                                                        std::string_view::npos);
    if (!starts) continue;
    std::size_t end = i + 1;
    if (end < help.size() && help[end] == '-') ++end;
    if (end >= help.size() || !std::islower(static_cast<unsigned char>(help[end]))) continue;
    while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) || help[end] == '-'))
      ++end;
    options.insert(help.substr(i, end - i));
    i = end;
  }
  return options;
}

// What --help lists is what the program takes today; the page may say more.
TEST(ManPages, EachPageNamesEveryOptionItsProgramLists) {
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    const ProgramResult help = run_with(VALTREN_BIN_DIR "/" + std::string(page.program), {"--help"});
    ASSERT_EQ(help.status, 0);
    const std::vector<uint8_t> bytes = file_bytes(page_source(page));
    const std::string source(bytes.begin(), bytes.end());
    const std::set<std::string> listed = options_listed(help.output);
    EXPECT_TRUE(listed.count("--help") && listed.count("--version")) << help.output;
    for (const std::string& name : listed) {
      // Written in roff as \-\-name.
      std::string roff;
      for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(source.find(roff), std::string::npos) << name << " is not in the page";
    }
  }
}

}  // namespace
}  // namespace valtren::testing
