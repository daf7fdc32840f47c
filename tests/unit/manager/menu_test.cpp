// The pop-up menu: its key rules as a table, and how it draws the main
// menu's items, bar and hot-key letters.
#include <gtest/gtest.h>

#include <vector>

#include "kit_fixture.h"
#include "manager/manager_main.h"
#include "manager/popup_menu.h"

namespace valtren {
namespace {

using testing::KitFixture;

// Copies the main menu's items so the tests can hand a std::vector to MenuKeys and MenuSpec. The
// cases below wrap between item 1 and item 4, so there are four items.
const std::vector<std::string> items(main_menu_items.begin(), main_menu_items.end());

// One scripted run of the menu: the keys pressed in order, and the item number the last key must
// return.
struct MenuCase {
  const char* why;
  std::vector<uint16_t> keys;
  int chosen;
};

// Every case starts with the highlight on item 4, the last one, so four Ups land back on 4. In the
// last case none of the keys before Up moves the bar, so Up from 4 gives 3. The scan-code case
// expects the full key value, scan code included, to still pick item 3.
const MenuCase menu_cases[] = {
    {"Enter chooses the start item", {keys::enter}, 4},
    {"Esc chooses the highlighted item too", {keys::esc}, 4},
    {"Down from the last wraps to the first", {keys::down, keys::enter}, 1},
    {"Up moves up", {keys::up, keys::enter}, 3},
    {"Up four times comes round again", {keys::up, keys::up, keys::up, keys::up, keys::enter}, 4},
    {"Home goes to the first", {keys::home, keys::esc}, 1},
    {"End goes to the last", {keys::home, keys::end, keys::enter}, 4},
    {"lower-case hot key", {'u'}, 2},
    {"upper-case hot key", {'U'}, 2},
    {"hot key with its scan code", {0x1F73}, 3},
    {"hot key ignores the highlight", {keys::home, 'e'}, 4},
    {"other keys are ignored", {'x', keys::f1, keys::tab, '1', keys::pgdn, keys::up, keys::enter}, 3},
};

class MenuKeysTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuKeysTest, ChoosesTheRightItem) {
  const MenuCase& c = GetParam();
  MenuKeys menu(items, 4);
  // While press() makes no choice it returns 0. A key after a non-zero return fails the case, so
  // each script must end with the key that chooses.
  int chosen = 0;
  for (uint16_t key : c.keys) {
    ASSERT_EQ(chosen, 0) << "keys after the choice";
    chosen = menu.press(key);
  }
  EXPECT_EQ(chosen, c.chosen);
}

// gtest case names may hold only letters, digits and underscores, so the lambda turns every other
// character of the description into '_'. The descriptions must therefore stay unique after that
// change.
INSTANTIATE_TEST_SUITE_P(Cases, MenuKeysTest, ::testing::ValuesIn(menu_cases),
                         [](const ::testing::TestParamInfo<MenuCase>& case_info) {
                           std::string name;
                           for (char ch : std::string(case_info.param.why))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(MenuItemLabel, DropsTheAmpersandAndFindsTheHotLetter) {
  // -2 is neither a place nor the no-hot-letter answer -1, so both expectations prove that the
  // call wrote hot.
  int hot = -2;
  // The ampersand at index 3 is dropped and the S moves into that index, so hot is 3 in the
  // returned label.
  EXPECT_EQ(menu_item_label("   &S)ecurity Information  ", &hot), "   S)ecurity Information  ");
  EXPECT_EQ(hot, 3);
  EXPECT_EQ(menu_item_label("plain", &hot), "plain");
  EXPECT_EQ(hot, -1);
}

TEST(PopupMenu, DrawsItemsBarAndHotLettersAndStaysOpen) {
  KitFixture f;
  MenuSpec spec;
  spec.items = items;
  // The window runs from column 25, row 10 to column 54, row 15. The frame is on rows 10 and 15,
  // items 1 to 4 are on rows 11 to 14, and item text starts at column 26.
  spec.window = WindowSpec{25, 10, 54, 15, 0x0E, 0x0E, frame_style::double_lines, false,
                           OpenEffect::roll_down};
  spec.bar_attr = 0x3F;
  spec.hot_attr = 0x04;
  spec.start_item = 4;
  // The keys are queued before the call: Up moves the bar from Exit to item 3 and Enter chooses
  // it. popup_menu returns 3 but leaves window 2 open for the caller.
  f.press(keys::up);
  f.press(keys::enter);
  EXPECT_EQ(popup_menu(f.kit, 2, spec), 3);
  EXPECT_TRUE(f.kit.is_open(2));

  // What the sysop saw before the first key: the bar on Exit.
  ASSERT_FALSE(f.keyboard.seen.empty());
  // seen holds one screen dump per key read, so seen[0] is the screen as it was when Up was read.
  const std::string& first = f.keyboard.seen[0];
  auto row_of = [](const std::string& dump, int r) { return testing::dump_row(dump, r); };
  EXPECT_NE(row_of(first, 11).find("║   F)iles/Paths             ║"), std::string::npos);
  EXPECT_NE(row_of(first, 13).find("║   S)ecurity Information    ║"), std::string::npos);
  EXPECT_NE(row_of(first, 14).find("║   E)xit                    ║"), std::string::npos);

  // Now the bar is on item 3 and the other items show their hot letters.
  EXPECT_EQ(f.attr(13, 26), 0x3F);
  EXPECT_EQ(f.attr(13, 29), 0x3F);
  // The Security label is 26 characters (three spaces, 21 of text, two spaces), so starting at
  // column 26 the bar ends at column 51.
  EXPECT_EQ(f.attr(13, 51), 0x3F);  // the bar spans the item's text
  EXPECT_EQ(f.attr(13, 52), 0x0E);
  // Each hot letter sits at column 29, after the label's three leading spaces. Under the bar it
  // takes the bar's attribute instead.
  EXPECT_EQ(f.attr(11, 29), 0x04);  // F
  EXPECT_EQ(f.attr(11, 30), 0x0E);
  EXPECT_EQ(f.attr(12, 29), 0x04);  // U
  EXPECT_EQ(f.attr(14, 29), 0x04);  // E
  EXPECT_EQ(f.attr(14, 26), 0x0E);
  // The cells at the window's top-left and bottom-right coordinates hold the frame's corner
  // characters.
  EXPECT_EQ(f.cells(10, 25, 1), "\xC9");
  EXPECT_EQ(f.cells(15, 54, 1), "\xBC");
}

}  // namespace
}  // namespace valtren
