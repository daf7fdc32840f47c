// The host user file USERS: one 400-byte record per user, no header. The
// manager only measures it (users = length / 400); the sample board writes
// it. Texts are blank-padded; byte counters are BASIC reals.
//
//   offset size field                   kind
//        0   25 name                    text
//       25   24 city                    text
//       49   12 password                text
//       61   13 business_phone          text
//       74   13 home_phone              text
//       87    6 last_date_on            text "YYMMDD"
//       93    5 last_time_on            text "HH:MM"
//       98    1 expert_mode             'Y' / 'N'
//       99    1 protocol                letter
//      100    1 flags                   bit map
//      101    6 last_dir_scan           text "YYMMDD"
//      107    1 security_level          u8
//      108    2 times_on                u16
//      110    1 page_length             u8
//      111    2 files_uploaded          u16
//      113    2 files_downloaded        u16
//      115    8 bytes_downloaded_today  BASIC double real
//      123   30 user_comment            text
//      153   30 sysop_comment           text
//      183    2 minutes_on_today        u16
//      185    6 registration_expires    text "YYMMDD"
//      191    1 expired_level           u8
//      192    1 last_conference         u8
//      193    5 conferences_registered  bit map
//      198    5 conferences_expired     bit map
//      203    5 conferences_selected    bit map
//      208    8 total_bytes_downloaded  BASIC double real
//      216    8 total_bytes_uploaded    BASIC double real
//      224    1 delete_flag             'Y' / 'N'
//      225  160 last_message_read       40 BASIC single reals
//      385    4 users_inf_record        u32, the user's record in USERS.INF
//      389    1 more_flags              bit map
//      390    8 reserved                the host's
//      398    2 last_conference_word    u16
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "records/record_field.h"

namespace valtren::users_file {

inline constexpr std::size_t size = 400;

inline constexpr BlankText name{0, 25};
inline constexpr BlankText city{25, 24};
inline constexpr BlankText password{49, 12};
inline constexpr BlankText business_phone{61, 13};
inline constexpr BlankText home_phone{74, 13};
inline constexpr BlankText last_date_on{87, 6};
inline constexpr BlankText last_time_on{93, 5};
inline constexpr BlankText expert_mode{98, 1};
inline constexpr BlankText protocol{99, 1};
inline constexpr U8Field flags{100};
inline constexpr BlankText last_dir_scan{101, 6};
inline constexpr U8Field security_level{107};
inline constexpr U16Field times_on{108};
inline constexpr U8Field page_length{110};
inline constexpr U16Field files_uploaded{111};
inline constexpr U16Field files_downloaded{113};
inline constexpr RawBytes bytes_downloaded_today{115, 8};
inline constexpr BlankText user_comment{123, 30};
inline constexpr BlankText sysop_comment{153, 30};
inline constexpr U16Field minutes_on_today{183};
inline constexpr BlankText registration_expires{185, 6};
inline constexpr U8Field expired_level{191};
inline constexpr U8Field last_conference{192};
inline constexpr RawBytes conferences_registered{193, 5};
inline constexpr RawBytes conferences_expired{198, 5};
inline constexpr RawBytes conferences_selected{203, 5};
inline constexpr RawBytes total_bytes_downloaded{208, 8};
inline constexpr RawBytes total_bytes_uploaded{216, 8};
inline constexpr BlankText delete_flag{224, 1};
inline constexpr RawBytes last_message_read{225, 160};
inline constexpr U32Field users_inf_record{385};
inline constexpr U8Field more_flags{389};
inline constexpr RawBytes reserved{390, 8};
inline constexpr U16Field last_conference_word{398};

// One conference's entry of last_message_read.
inline constexpr std::size_t last_message_read_entry = 4;

inline constexpr std::array layout = {
    name.place(),           city.place(),            password.place(),
    business_phone.place(), home_phone.place(),      last_date_on.place(),
    last_time_on.place(),   expert_mode.place(),     protocol.place(),
    flags.place(),          last_dir_scan.place(),   security_level.place(),
    times_on.place(),       page_length.place(),     files_uploaded.place(),
    files_downloaded.place(), bytes_downloaded_today.place(), user_comment.place(),
    sysop_comment.place(),  minutes_on_today.place(), registration_expires.place(),
    expired_level.place(),  last_conference.place(), conferences_registered.place(),
    conferences_expired.place(), conferences_selected.place(), total_bytes_downloaded.place(),
    total_bytes_uploaded.place(), delete_flag.place(), last_message_read.place(),
    users_inf_record.place(), more_flags.place(),    reserved.place(),
    last_conference_word.place()};
static_assert(fields_tile(layout, size));

}  // namespace valtren::users_file
