// PCBOARD.SYS, the host's record of the node and the call (128 bytes): the
// door reads it whole at start and writes it back whole; the sample board
// and the tests build it. Texts are blank-padded without a terminator.
//
//   offset size field                 kind
//        0    2 display               "-1" on / " 0" off
//        2    2 printer               "-1" / " 0"
//        4    2 page_bell             "-1" / " 0"; a sysop key flips it
//        6    2 caller_alarm          "-1" / " 0"; a sysop key flips it
//        8    1 sysop_flag            ' ', 'N' (sysop next) or 'X' (exit to DOS)
//        9    2 error_corrected       "-1" / " 0"
//       11    1 graphics              'Y' sets ANSI colour; anything else clears it
//       12    1 node_chat             'A' available / 'U' unavailable
//       13    5 port_speed            text, the rate the port is opened at
//       18    5 connect_speed         text; a first 'L' ("Local") is a local call
//       23    2 user_record           u16, the caller's record in the USERS file
//       25   15 first_name            text
//       40   12 password              text
//       52    2 logon_minute          i16, minutes since midnight
//       54    2 time_used_today       i16, minutes
//       56    5 logon_time            "HH:MM"
//       61    2 time_allowed          i16, minutes
//       63    2 daily_allowance       i16, K bytes a day; 32767 is unlimited
//       65    1 conference            u8
//       66    5 conferences_joined    bit map
//       71    5 conferences_scanned   bit map
//       76    2 conference_add_time   i16, minutes
//       78    2 minute_adjustment     i16, minutes the door gives or takes
//       80    4 language              text ending at a zero or after 4 characters
//       84   25 full_name             text
//      109    2 minutes_left          i16, minutes when the door starts
//      111    1 node_number           u8
//      112    5 event_time            "HH:MM"
//      117    2 event_active          "-1" / " 0"
//      119    2 event_slides          "-1" / " 0"
//      121    4 memorized_message     a BASIC single-precision real
//      125    1 port_digit            '2' the second port, anything else the first
//      126    2 reserved              the host's
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "records/record_field.h"

namespace valtren::pcboard_sys {

inline constexpr std::size_t size = 128;
using Image = std::array<uint8_t, size>;

inline constexpr BlankText display{0, 2};
inline constexpr BlankText printer{2, 2};
inline constexpr BlankText page_bell{4, 2};
inline constexpr BlankText caller_alarm{6, 2};
inline constexpr BlankText sysop_flag{8, 1};
inline constexpr BlankText error_corrected{9, 2};
inline constexpr BlankText graphics{11, 1};
inline constexpr BlankText node_chat{12, 1};
inline constexpr BlankText port_speed{13, 5};
inline constexpr BlankText connect_speed{18, 5};
inline constexpr U16Field user_record{23};
inline constexpr BlankText first_name{25, 15};
inline constexpr BlankText password{40, 12};
inline constexpr I16Field logon_minute{52};
inline constexpr I16Field time_used_today{54};
inline constexpr BlankText logon_time{56, 5};
inline constexpr I16Field time_allowed{61};
inline constexpr I16Field daily_allowance{63};
inline constexpr U8Field conference{65};
inline constexpr RawBytes conferences_joined{66, 5};
inline constexpr RawBytes conferences_scanned{71, 5};
inline constexpr I16Field conference_add_time{76};
inline constexpr I16Field minute_adjustment{78};
inline constexpr ZeroText language{80, 4};
inline constexpr BlankText full_name{84, 25};
inline constexpr I16Field minutes_left{109};
inline constexpr U8Field node_number{111};
inline constexpr BlankText event_time{112, 5};
inline constexpr BlankText event_active{117, 2};
inline constexpr BlankText event_slides{119, 2};
inline constexpr RawBytes memorized_message{121, 4};
inline constexpr BlankText port_digit{125, 1};
inline constexpr RawBytes reserved{126, 2};

inline constexpr std::array layout = {
    display.place(),          printer.place(),          page_bell.place(),
    caller_alarm.place(),     sysop_flag.place(),       error_corrected.place(),
    graphics.place(),         node_chat.place(),        port_speed.place(),
    connect_speed.place(),    user_record.place(),      first_name.place(),
    password.place(),         logon_minute.place(),     time_used_today.place(),
    logon_time.place(),       time_allowed.place(),     daily_allowance.place(),
    conference.place(),       conferences_joined.place(), conferences_scanned.place(),
    conference_add_time.place(), minute_adjustment.place(), language.place(),
    full_name.place(),        minutes_left.place(),     node_number.place(),
    event_time.place(),       event_active.place(),     event_slides.place(),
    memorized_message.place(), port_digit.place(),      reserved.place()};
static_assert(fields_tile(layout, size));

// The host's two-character switches.
inline constexpr const char* on = "-1";
inline constexpr const char* off = " 0";

}  // namespace valtren::pcboard_sys
