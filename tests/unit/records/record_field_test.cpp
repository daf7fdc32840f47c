// The field tables against the host's documented offsets (the one place
// outside the tables that spells them, so a wrong table shows), the tiling
// check, and what load and store do with each kind of field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "records/pcboard_sys.h"
#include "records/pcbndx.h"
#include "records/record_field.h"
#include "records/users_file.h"
#include "records/users_inf_layout.h"
#include "records/users_sys.h"

namespace valtren {
namespace {

using Bytes = std::vector<uint8_t>;

// One host field and the offset and width the host uses for it, checked against the FieldPlace of
// the table entry.
struct Documented {
  const char* what;
  FieldPlace place;
  std::size_t offset, width;
};

// USERS.SYS and the USERS file put the security level at different places (a word at 105, a byte
// at 107), so each table is checked on its own.
TEST(FieldTables, HostFieldsLieAtTheirDocumentedOffsets) {
  namespace p = pcboard_sys;
  namespace h = users_sys_header;
  namespace r = users_sys_record;
  const std::vector<Documented> fields = {
      {"PCBOARD.SYS page bell", p::page_bell.place(), 4, 2},
      {"PCBOARD.SYS caller alarm", p::caller_alarm.place(), 6, 2},
      {"PCBOARD.SYS sysop flag", p::sysop_flag.place(), 8, 1},
      {"PCBOARD.SYS graphics", p::graphics.place(), 11, 1},
      {"PCBOARD.SYS port speed", p::port_speed.place(), 13, 5},
      {"PCBOARD.SYS connect speed", p::connect_speed.place(), 18, 5},
      {"PCBOARD.SYS first name", p::first_name.place(), 25, 15},
      {"PCBOARD.SYS logon time", p::logon_time.place(), 56, 5},
      {"PCBOARD.SYS daily allowance", p::daily_allowance.place(), 63, 2},
      {"PCBOARD.SYS minute adjustment", p::minute_adjustment.place(), 78, 2},
      {"PCBOARD.SYS language", p::language.place(), 80, 4},
      {"PCBOARD.SYS full name", p::full_name.place(), 84, 25},
      {"PCBOARD.SYS minutes left", p::minutes_left.place(), 109, 2},
      {"PCBOARD.SYS node", p::node_number.place(), 111, 1},
      {"PCBOARD.SYS event time", p::event_time.place(), 112, 5},
      {"PCBOARD.SYS event active", p::event_active.place(), 117, 2},
      {"PCBOARD.SYS event slides", p::event_slides.place(), 119, 2},
      {"PCBOARD.SYS port digit", p::port_digit.place(), 125, 1},
      {"USERS.SYS entries", h::entry_count.place(), 8, 2},
      {"USERS.SYS blocks", h::block_count.place(), 10, 2},
      {"USERS.SYS block size", h::block_size.place(), 12, 2},
      {"USERS.SYS written flag", h::written_flag.place(), 39, 1},
      {"user name", r::name.place(), 0, 26},
      {"city", r::city.place(), 26, 25},
      {"password", r::password.place(), 51, 13},
      {"business phone", r::business_phone.place(), 64, 14},
      {"home phone", r::home_phone.place(), 78, 14},
      {"security level", r::security_level.place(), 105, 2},
      {"times on", r::times_on.place(), 107, 2},
      {"files uploaded", r::files_uploaded.place(), 110, 2},
      {"files downloaded", r::files_downloaded.place(), 112, 2},
      {"bytes downloaded today", r::bytes_downloaded_today.place(), 114, 4},
      {"user comment", r::user_comment.place(), 118, 31},
      {"sysop comment", r::sysop_comment.place(), 149, 31},
      {"word at 180", r::minutes_on_today.place(), 180, 2},
      {"registration expires", r::registration_expires.place(), 182, 2},
      {"expired level", r::expired_level.place(), 184, 2},
      {"word at 186", r::last_conference.place(), 186, 2},
      {"total downloaded", r::total_bytes_downloaded.place(), 188, 4},
      {"total uploaded", r::total_bytes_uploaded.place(), 192, 4},
      {"messages read", r::messages_read.place(), 210, 4},
      {"messages left", r::messages_left.place(), 214, 4},
      {"USERS.INF app count", users_inf_header::app_count.place(), 10, 2},
      {"USERS.INF record size", users_inf_header::record_size.place(), 12, 4},
      {"TPA name", tpa_entry::app_name.place(), 0, 15},
      {"TPA offset", tpa_entry::app_offset.place(), 30, 4},
      {"USERS.INF user name", users_inf_base::user_name.place(), 0, 25},
      {"PCBNDX record number", pcbndx::record_number.place(), 0, 2},
      {"PCBNDX name", pcbndx::index_name.place(), 2, 25},
      {"USERS security level", users_file::security_level.place(), 107, 1},
  };
  // Offset and width are checked apart, so a failure shows which of the two is wrong.
  for (const Documented& f : fields) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(f.place.offset, f.offset);
    EXPECT_EQ(f.place.width, f.width);
  }
  // 258 is the USERS.SYS header plus one user record; the bank offset test below counts from it.
  EXPECT_EQ(pcboard_sys::size, 128u);
  EXPECT_EQ(users_sys_header::size + users_sys_record::size, 258u);
  EXPECT_EQ(users_inf_base::size, 33u);
  EXPECT_EQ(tpa_entry::size, 34u);
  EXPECT_EQ(pcbndx::size, 27u);
  // Both USERS.INF values fit a 16-byte header followed by 34-byte entries: 16 + 34 = 50 and 16 +
  // 2 × 34 = 84.
  EXPECT_EQ(tpa_entry_offset(1), 50u);
  EXPECT_EQ(users_inf_record_offset(2, 130, 0), 84u) << "header and two entries";
  // User records follow the entries at the record size given, here 130 bytes each.
  EXPECT_EQ(users_inf_record_offset(2, 130, 5), 84u + 5u * 130u);
  // 3 × 27 = 81: entries start at byte 0.
  EXPECT_EQ(pcbndx::entry_offset(3), 81u);
  EXPECT_EQ(users_file::size, 400u);
}

// fields_tile is true only when the fields come in order, each nonzero in width and starting where
// the one before ended, with the last ending exactly at the record size.
TEST(FieldTables, TilingFindsGapsOverlapsAndWrongSizes) {
  struct Case {
    const char* why;
    std::array<FieldPlace, 3> fields;
    std::size_t size;
    bool tiles;
  };
  // In the empty-field case the offsets still run 0..7 end to end, so only the zero width makes it
  // fail.
  constexpr Case cases[] = {
      {"in order, end to end", {{{0, 2}, {2, 4}, {6, 1}}}, 7, true},
      {"a gap", {{{0, 2}, {3, 3}, {6, 1}}}, 7, false},
      {"an overlap", {{{0, 2}, {1, 5}, {6, 1}}}, 7, false},
      {"out of order", {{{2, 4}, {0, 2}, {6, 1}}}, 7, false},
      {"short of the record", {{{0, 2}, {2, 4}, {6, 1}}}, 8, false},
      {"past the record", {{{0, 2}, {2, 4}, {6, 1}}}, 6, false},
      {"an empty field", {{{0, 2}, {2, 0}, {2, 5}}}, 7, false},
  };
  // fields_tile works in a constant expression, so a table can be checked when it is compiled.
  static_assert(fields_tile(cases[0].fields, cases[0].size));
  static_assert(!fields_tile(cases[1].fields, cases[1].size));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(fields_tile(c.fields, c.size), c.tiles);
  }
}

// Byte 0 and byte 8 are never written, so a store that goes out of its field shows. INT32_MIN + 5
// is 0x80000005 and lies as 05 00 00 80 at the unaligned offset 3.
TEST(FieldAccess, NumbersAreLittleEndianUnalignedAndKeepTheirSign) {
  Bytes b(9, 0xEE);
  store(b, I16Field{1}, -2);
  store(b, I32Field{3}, INT32_MIN + 5);
  store(b, U8Field{7}, 0xFF);
  EXPECT_EQ(b, (Bytes{0xEE, 0xFE, 0xFF, 0x05, 0x00, 0x00, 0x80, 0xFF, 0xEE}));
  EXPECT_EQ(load(b, I16Field{1}), -2);
  // The same bytes read unsigned: FE FF is 0xFFFE.
  EXPECT_EQ(load(b, U16Field{1}), 0xFFFE);
  EXPECT_EQ(load(b, I32Field{3}), INT32_MIN + 5);
  EXPECT_EQ(load(b, U32Field{3}), 0x80000005u);
  EXPECT_EQ(load(b, U8Field{7}), 0xFF);
}

// BlankText pads with spaces and load keeps the spaces; ZeroText clears the tail with zeros,
// writes no zero when the text fills the field, and load stops at the first zero.
TEST(FieldAccess, TextsArePaddedTheirOwnWay) {
  struct Case {
    const char* why;
    std::string text;
    bool blank_padded;
    Bytes field;         // the 5 bytes stored
    std::string loaded;  // what load gives back
  };
  const std::vector<Case> cases = {
      {"blank-padded short text", "AB", true, {'A', 'B', ' ', ' ', ' '}, "AB   "},
      {"blank-padded text cut to the width", "ABCDEFG", true, {'A', 'B', 'C', 'D', 'E'}, "ABCDE"},
      {"zero-terminated short text clears the tail", "AB", false, {'A', 'B', 0, 0, 0}, "AB"},
      {"zero-terminated text of the full width has no zero", "ABCDE", false,
       {'A', 'B', 'C', 'D', 'E'}, "ABCDE"},
      {"empty zero-terminated text", "", false, {0, 0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The field is bytes 1..5, so bytes 0 and 6 must stay 'x'.
    Bytes b(7, 'x');  // a byte either side shows a write out of the field
    if (c.blank_padded) {
      store(b, BlankText{1, 5}, c.text);
      EXPECT_EQ(load(b, BlankText{1, 5}), c.loaded);
    } else {
      store(b, ZeroText{1, 5}, c.text);
      EXPECT_EQ(load(b, ZeroText{1, 5}), c.loaded);
    }
    Bytes expected(7, 'x');
    std::copy(c.field.begin(), c.field.end(), expected.begin() + 1);
    EXPECT_EQ(b, expected);
  }
  // A zero-terminated text reads up to its first zero, whatever follows.
  const Bytes held = {'A', 0, 'B', 'C'};
  // Bytes after the first zero are ignored, so "BC" is not returned.
  EXPECT_EQ(load(held, ZeroText{0, 4}), "A");
}

// DateField is 9 bytes, 1..9 here, so bytes 0 and 10 must stay 0xEE.
TEST(FieldAccess, DatesAndRawBytesGoWhole) {
  Bytes b(12, 0xEE);
  const DateText date = {'0', '3', '-', '1', '5', '-', '9', '3', 0};
  store(b, DateField{1}, date);
  EXPECT_EQ(load(b, DateField{1}), date);
  EXPECT_EQ(b[0], 0xEE);
  EXPECT_EQ(b[10], 0xEE);
  const Bytes raw = {1, 2};
  // Two bytes into a three-byte RawBytes field: the third byte, 0xEE before, becomes 0, so a short
  // input zero-fills the rest.
  store(b, RawBytes{9, 3}, raw);
  EXPECT_EQ(Bytes(b.begin() + 9, b.end()), (Bytes{1, 2, 0}));
  const auto back = load(b, RawBytes{9, 3});
  EXPECT_EQ(Bytes(back.begin(), back.end()), (Bytes{1, 2, 0}));
}

// The cases fit entries × 4 plus blocks × block size, each product cut to 16 bits and the sum left
// in 32 bits. 3 entries and 2 blocks of 5: 12 + 10 = 22. 0x4000 × 4 wraps to 0. 0xFFFF × 4 wraps
// to 0xFFFC and 0xFFFF × 0xFFFF wraps to 1, giving 0xFFFD.
TEST(FieldAccess, VariableBlockLengthWrapsEachProductAt16Bits) {
  struct Case {
    uint16_t entries, blocks, size;
    uint32_t length;
  };
  const Case cases[] = {{0, 0, 0, 0}, {3, 2, 5, 22}, {10, 5, 2, 50}, {0x4000, 0, 0, 0},
                        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFC + 1}};
  for (const Case& c : cases) {
    users_sys_header::Image header{};
    store(header, users_sys_header::entry_count, c.entries);
    store(header, users_sys_header::block_count, c.blocks);
    store(header, users_sys_header::block_size, c.size);
    EXPECT_EQ(users_sys_variable_block_length(header), c.length) << c.entries;
    // The bank data starts right after the 258-byte header and record plus the variable block.
    EXPECT_EQ(users_sys_bank_offset(header), 258u + c.length);
  }
}

}  // namespace
}  // namespace valtren
