// --console none: no terminal is taken and nothing is done for one (the
// locale stays "C": no locale or terminal description is loaded).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/terminal.h"

namespace valtren {
namespace {

TEST(NoConsole, NoneTakesNoTerminalAndLoadsNoLocale) {
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  // What a console would take the character type from.
  setenv("LC_ALL", "C.UTF-8", 1);
  std::string why;
  EXPECT_FALSE(Terminal::present(ConsoleChoice::none));
  EXPECT_EQ(Terminal::open(ConsoleChoice::none, &why), nullptr);
  EXPECT_EQ(why, "no console asked for");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace valtren
