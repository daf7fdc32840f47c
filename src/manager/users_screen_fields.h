// The users screen's fields as one table: where each shows, its label, how
// it is shown and typed, and which bank-record field holds it. Showing,
// editing and storing a field are each one look-up in this table.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "records/bank_record.h"

namespace valtren {

enum class ScreenFieldKind {
  date,    // the date text as it stands; typed text stored upper-cased
  number,  // the number in `format`; typed text stored in the field's width
  yes_no,  // "Y" when non-zero; 1 when the typed text starts with Y, else 0
};

using BankField = std::variant<DateField, I16Field, I32Field, U8Field>;

struct ScreenField {
  int row;
  const char* label;  // at column 2
  ScreenFieldKind kind;
  int width;           // positions shown and typed at column 22
  const char* format;  // numbers only: printf form of a long long
  BankField stored_in;
};

inline constexpr int screen_value_col = 22;

inline constexpr std::array<ScreenField, 11> users_screen_fields = {{
    {4, "Date Time Stored  :", ScreenFieldKind::date, 8, nullptr, bank_fields::date_time_stored},
    {5, "Date Bytes Stored : ", ScreenFieldKind::date, 8, nullptr, bank_fields::date_bytes_stored},
    {6, "Date Time Used    : ", ScreenFieldKind::date, 8, nullptr, bank_fields::date_time_used},
    {7, "Date Bytes Used   : ", ScreenFieldKind::date, 8, nullptr, bank_fields::date_bytes_used},
    {9, "Balance of Time   : ", ScreenFieldKind::number, 5, "%5lld", bank_fields::time_balance},
    {10, "Time Stored Today : ", ScreenFieldKind::number, 5, "%5lld",
     bank_fields::time_stored_today},
    {11, "Time Used Today   : ", ScreenFieldKind::number, 5, "%5lld",
     bank_fields::time_used_today},
    {13, "Balance of Bytes  : ", ScreenFieldKind::number, 9, "%9lld", bank_fields::bytes_balance},
    {14, "Bytes Stored Today: ", ScreenFieldKind::number, 9, "%9lld",
     bank_fields::bytes_stored_today},
    {15, "Bytes Used Today  : ", ScreenFieldKind::number, 9, "%9lld",
     bank_fields::bytes_used_today},
    {17, "No Access to Door : ", ScreenFieldKind::yes_no, 1, nullptr, bank_fields::no_access},
}};

// The field's value as the screen shows it (before cutting to the width).
std::string screen_field_text(const BankBytes& bank, const ScreenField& field);

// Stores the text the sysop left in the field (already upper-cased).
void store_screen_field(BankBytes& bank, const ScreenField& field, std::string_view edited);

}  // namespace valtren
