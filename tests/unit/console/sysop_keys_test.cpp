// The sysop keys as tables: key word, state before, state after, files
// written. Each case runs on a fresh fixture call in local mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "console_fixture.h"
#include "door/status_lines.h"
#include "door/sysop_keys.h"
#include "platform/keys.h"

namespace valtren {
namespace {

using testing::ConsoleCall;

// Drives dispatch_sysop_key on a fresh ConsoleCall and checks its effects on the host image in
// memory, on PCBOARD.SYS and USERS.SYS on disk, on the console's copies of the switches, and on
// the status rows. FlagCase and put_switches give the page bell, caller alarm and sysop flag as
// one five-character text. The switch keys must write PCBOARD.SYS at once, while the time and
// security keys change only memory. Most cases first show page 1, so the return to page 0 after an
// acting key is visible, and the two key tables are checked for entries, order and terminator.
struct FlagCase {
  const char* why;
  uint16_t key;
  std::string pcboard_before;  // page bell, caller alarm and sysop flag as one text
  std::string pcboard_after;   // same, after the key; also on disk
};

// The three switches from their one text: bell (2), alarm (2), flag (1).
void put_switches(pcboard_sys::Image& image, std::string_view text) {
  // The text needs at least five characters: columns 0-1 are the bell, 2-3 the alarm and 4 the
  // flag, so " 0-1X" means bell " 0", alarm "-1", flag X.
  store(image, pcboard_sys::page_bell, text.substr(0, 2));
  store(image, pcboard_sys::caller_alarm, text.substr(2, 2));
  store(image, pcboard_sys::sysop_flag, text.substr(4, 1));
}

TEST(SysopKeys, SwitchesRewritePcboardSysAtOnce) {
  // F4 looks only at the bell's first character: "-" turns it to " 0", and anything else becomes
  // "-1". F7 swaps the alarm between "-1" and " 0". Alt-X and Alt-N share one flag byte: the key
  // whose letter is already set clears it, otherwise its letter replaces what is there.
  const FlagCase cases[] = {
      {"Alt-X sets X", keys::alt_x, " 0-1 ", " 0-1X"},
      {"Alt-X clears X", keys::alt_x, " 0-1X", " 0-1 "},
      {"Alt-X on N sets X", keys::alt_x, " 0-1N", " 0-1X"},
      {"Alt-N on X sets N (one shared flag)", keys::alt_n, " 0-1X", " 0-1N"},
      {"Alt-N clears N", keys::alt_n, " 0-1N", " 0-1 "},
      {"F4 turns the bell on", keys::f4, " 0-1 ", "-1-1 "},
      {"F4 turns the bell off", keys::f4, "-1-1 ", " 0-1 "},
      {"F4 on a field not starting with - turns it on", keys::f4, "x9-1 ", "-1-1 "},
      {"F7 turns the alarm off", keys::f7, " 0-1 ", " 0 0 "},
      {"F7 turns the alarm on", keys::f7, " 0 0 ", " 0-1 "},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.why);
    ConsoleCall call;
    put_switches(call.host.pcboard_sys, c.pcboard_before);
    // The expected image differs from the starting one only in the five switch bytes, so a key
    // that touched any other byte fails the comparison.
    auto expected = call.host.pcboard_sys;
    put_switches(expected, c.pcboard_after);
    show_next_status_page(call.io, call.host, call.figures, call.console);  // page 1 showing before the key
    const auto users_before = call.users_file();

    dispatch_sysop_key(call.sysop, c.key);

    EXPECT_EQ(call.host.pcboard_sys, expected);
    const auto on_disk = call.pcboard_file();
    // The file on disk must equal the updated image byte for byte right after the key, with no
    // further call.
    EXPECT_EQ(std::vector<uint8_t>(expected.begin(), expected.end()), on_disk);
    EXPECT_EQ(call.users_file(), users_before);
    // The console's copies are the flag character, the bell's first byte ("-" or blank) and the
    // alarm's second byte ("1" or "0"), found at positions 4, 0 and 3 of the after text.
    EXPECT_EQ(call.console.sysop_flag, c.pcboard_after[4]);
    EXPECT_EQ(call.console.page_bell[0], c.pcboard_after[0]);
    EXPECT_EQ(call.console.caller_alarm[1], c.pcboard_after[3]);
    // Page 0 is back, showing the flag after the level word.
    EXPECT_EQ(call.console.status_page, 0);
    // Columns 69 to 73 of row 23 hold two blanks, the 12 minutes on today and the flag, for
    // example "  12X".
    EXPECT_EQ(call.screen.row_text(23).substr(69, 5), std::string("  12") + c.pcboard_after[4]);
  }
}

// Each step reads the flag back from the file: N, then X replaces it, N replaces X, and a second
// Alt-N on N clears it to a blank.
TEST(SysopKeys, AltXThenAltNThenAltX) {
  ConsoleCall call;
  store(call.host.pcboard_sys, pcboard_sys::sysop_flag, "N");
  dispatch_sysop_key(call.sysop, keys::alt_x);
  EXPECT_EQ(load(call.pcboard_file(), pcboard_sys::sysop_flag), "X");
  dispatch_sysop_key(call.sysop, keys::alt_n);
  EXPECT_EQ(load(call.pcboard_file(), pcboard_sys::sysop_flag), "N");
  dispatch_sysop_key(call.sysop, keys::alt_n);
  EXPECT_EQ(load(call.pcboard_file(), pcboard_sys::sysop_flag), " ");
}

TEST(SysopKeys, KeysWithoutActionDoNothing) {
  const uint16_t keys_without_action[] = {0,         keys::f1,     keys::f3,   keys::f9,
                                          keys::up,  keys::alt_f3, keys::home, keys::alt_t,
                                          keys::del, 0x1C0D /* Enter: not extended */};
  // Each key, looked up in either table, must return 0 and leave the screen, both files, the
  // minute adjustment and the security level as they were.
  for (uint16_t key : keys_without_action) {
    SCOPED_TRACE(key);
    ConsoleCall call;
    draw_status_lines(call.io, call.host, call.figures, call.console);
    const std::string before = call.screen.text_dump();
    const auto pcboard_before = call.pcboard_file();
    const auto users_before = call.users_file();
    const int16_t adjust = call.figures.minutes_adjust;
    const int16_t level = call.host.user.security_level;

    EXPECT_EQ(dispatch_sysop_key(call.sysop, key), 0);
    EXPECT_EQ(dispatch_sysop_key(call.sysop, key, KeyTable::chat), 0);

    EXPECT_EQ(call.screen.text_dump(), before);
    EXPECT_EQ(call.pcboard_file(), pcboard_before);
    EXPECT_EQ(call.users_file(), users_before);
    EXPECT_EQ(call.figures.minutes_adjust, adjust);
    EXPECT_EQ(call.host.user.security_level, level);
  }
}

// Each table holds these fourteen keys in this order, with a zero key at index 14 ending it; only
// the F10 entry's action differs between the normal and chat tables.
TEST(SysopKeys, TablesHoldFourteenKeysInOrderAndDifferOnlyInF10) {
  const uint16_t order[] = {keys::alt_x,  keys::f5, keys::alt_f1, keys::alt_f2, keys::alt_f9,
                            keys::alt_f10, keys::f4, keys::f6,     keys::f7,     keys::f8,
                            keys::f2,     keys::f10, keys::alt_h, keys::alt_n};
  const SysopKeyTable& normal = sysop_key_table(KeyTable::normal);
  const SysopKeyTable& chat = sysop_key_table(KeyTable::chat);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(normal[i].key, order[i]);
    EXPECT_EQ(chat[i].key, order[i]);
    if (order[i] == keys::f10) EXPECT_NE(normal[i].action, chat[i].action);
    else EXPECT_EQ(normal[i].action, chat[i].action);
  }
  EXPECT_EQ(normal[14].key, 0);
  EXPECT_EQ(chat[14].key, 0);
}

// The fixture call's node is 4, so every page's row 23 starts with 4. The i-th Alt-H lands on page
// (i+1) mod 4, going 1, 2, 3 and back to 0.
TEST(SysopKeys, AltHCyclesFourPagesAndAnyActionBringsBackPageZero) {
  ConsoleCall call;
  draw_status_lines(call.io, call.host, call.figures, call.console);
  const std::string page0 = call.screen.row_text(24);
  const char* starts[] = {"4 Alt->", "4  217-555-0100", "4 Msgs Left:", "4 (Local)"};
  for (int i = 0; i < 4; ++i) {
    dispatch_sysop_key(call.sysop, keys::alt_h);
    EXPECT_EQ(call.console.status_page, (i + 1) % 4);
    EXPECT_EQ(call.screen.row_text(23).rfind(starts[i], 0), 0u) << call.screen.row_text(23);
  }
  // Two Alt-H presses leave page 2 showing, and each time or security key must then bring page 0
  // back.
  for (uint16_t key : {keys::alt_f2, keys::alt_f9, keys::alt_f10, keys::alt_f1}) {
    SCOPED_TRACE(key);
    dispatch_sysop_key(call.sysop, keys::alt_h);
    dispatch_sysop_key(call.sysop, keys::alt_h);
    dispatch_sysop_key(call.sysop, key);
    EXPECT_EQ(call.console.status_page, 0);
    EXPECT_EQ(call.screen.row_text(23).rfind("4 (Local) - DANA SCHAEFER - SPRINGFIELD, IL ", 0), 0u);
  }
}

// Minutes left come from the clock: time_end is set so that exactly
// `minutes` whole minutes (and half of one more) remain.
void set_minutes_left(ConsoleCall& call, int minutes) {
  // The adjustment is zeroed, so after a key it holds only that key's change.
  call.figures.minutes_adjust = 0;
  // For 10 minutes, time_end is now plus 630 seconds; the extra half minute keeps the whole-minute
  // count at 10 while a little time passes before the key is handled.
  call.figures.time_end = call.clock.now() + minutes * 60 + 30;
  call.figures.minutes_left = static_cast<int16_t>(minutes);
}

TEST(SysopKeys, TimeSteps) {
  // Alt-F1 takes 5 while at least 5 would remain, brings 6 to 9 down to 5, takes 1 from 1 to 5,
  // and does nothing at 0. Alt-F2 gives 5 only below 995, so 994 reaches 999 and 995 or more stays
  // unchanged.
  struct Case {
    uint16_t key;
    int before, after;
    const char* why;
  } cases[] = {
      {keys::alt_f1, 10, 5, "take 5 from 10"},     {keys::alt_f1, 30, 25, "take 5 from 30"},
      {keys::alt_f1, 9, 5, "9 down to 5"},         {keys::alt_f1, 8, 5, "8 down to 5"},
      {keys::alt_f1, 7, 5, "7 down to 5"},         {keys::alt_f1, 6, 5, "6 down to 5"},
      {keys::alt_f1, 5, 4, "one from 5"},          {keys::alt_f1, 1, 0, "one from 1"},
      {keys::alt_f1, 0, 0, "nothing from 0"},      {keys::alt_f2, 60, 65, "give 5"},
      {keys::alt_f2, 994, 999, "994 still gets 5"}, {keys::alt_f2, 995, 995, "995 gets nothing"},
      {keys::alt_f2, 1200, 1200, "above 995 gets nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ConsoleCall call;
    set_minutes_left(call, c.before);
    show_next_status_page(call.io, call.host, call.figures, call.console);
    const auto pcboard_before = call.pcboard_file();
    const auto users_before = call.users_file();

    dispatch_sysop_key(call.sysop, c.key);

    EXPECT_EQ(call.figures.minutes_left, c.after);
    // The adjustment equals the change itself: -5, -4, -1, +5 or 0.
    EXPECT_EQ(call.figures.minutes_adjust, c.after - c.before);
    // Alt-F1 at 0 does nothing at all; every other case redraws page 0.
    const bool nothing = c.key == keys::alt_f1 && c.before == 0;
    EXPECT_EQ(call.console.status_page, nothing ? 1 : 0);
    if (!nothing) {
      char shown[8];
      // %4d right-justifies the minutes as row 24 shows them in the four columns from 69, e.g. "
      // 25".
      std::snprintf(shown, sizeof shown, "%4d", c.after);
      EXPECT_EQ(call.screen.row_text(24).substr(69, 4), shown);
    }
    // The call's time reaches the host through the bank, not these keys.
    EXPECT_EQ(call.pcboard_file(), pcboard_before);
    EXPECT_EQ(call.users_file(), users_before);
  }
}

TEST(SysopKeys, SecuritySteps) {
  // Alt-F9 takes 5 from levels of 10 and over and 1 from levels 1 to 9. At 0 it redraws without
  // change, and below 0 it does nothing. Alt-F10 adds 1 up to 995, where it does nothing, and
  // raises -1 to 0.
  struct Case {
    uint16_t key;
    int before, after;
    bool redrawn;
  } cases[] = {
      {keys::alt_f9, 12, 7, true},    {keys::alt_f9, 10, 5, true},
      {keys::alt_f9, 9, 8, true},     {keys::alt_f9, 1, 0, true},
      {keys::alt_f9, 0, 0, true},     {keys::alt_f9, -1, -1, false},
      {keys::alt_f9, -7, -7, false},  {keys::alt_f9, 999, 994, true},
      {keys::alt_f10, 20, 21, true},  {keys::alt_f10, 994, 995, true},
      {keys::alt_f10, 995, 995, false}, {keys::alt_f10, -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " from " << c.before);
    ConsoleCall call;
    call.host.user.security_level = static_cast<int16_t>(c.before);
    show_next_status_page(call.io, call.host, call.figures, call.console);
    const auto users_before = call.users_file();
    const auto pcboard_before = call.pcboard_file();

    dispatch_sysop_key(call.sysop, c.key);

    EXPECT_EQ(call.host.user.security_level, c.after);
    // A key that acts brings page 0 back; one that does nothing leaves page 1 showing.
    EXPECT_EQ(call.console.status_page, c.redrawn ? 0 : 1);
    if (c.redrawn) {
      char shown[8];
      // "=%-3d" matches the level as drawn after "=" in row 24, e.g. "=7  " for 7.
      std::snprintf(shown, sizeof shown, "=%-3d", c.after);
      EXPECT_NE(call.screen.row_text(24).find(shown), std::string::npos)
          << call.screen.row_text(24);
    }
    // Changing the level with the keys alone writes no file.
    EXPECT_EQ(call.users_file(), users_before);
    EXPECT_EQ(call.pcboard_file(), pcboard_before);
  }
}

}  // namespace
}  // namespace valtren
