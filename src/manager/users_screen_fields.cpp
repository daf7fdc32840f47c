// Showing and storing the users screen's fields through their table entry.
#include "manager/users_screen_fields.h"

#include <cstdio>

#include "records/text_to_number.h"

namespace valtren {

namespace {

int64_t number_in(const BankBytes& bank, const BankField& where) {
  return std::visit(
      [&](const auto& f) -> int64_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(f)>, DateField>)
          return 0;
        else
          return load(bank, f);
      },
      where);
}

// The low bits of `value` that fit the field, as the field's own type.
void store_number(BankBytes& bank, const BankField& where, int64_t value) {
  std::visit(
      [&](const auto& f) {
        using Field = std::decay_t<decltype(f)>;
        if constexpr (!std::is_same_v<Field, DateField>)
          store(bank, f, static_cast<typename Field::value_type>(value));
      },
      where);
}

}  // namespace

std::string screen_field_text(const BankBytes& bank, const ScreenField& field) {
  switch (field.kind) {
    case ScreenFieldKind::date:
      return date_string(load(bank, std::get<DateField>(field.stored_in)));
    case ScreenFieldKind::number: {
      char text[32];
      std::snprintf(text, sizeof text, field.format,
                    static_cast<long long>(number_in(bank, field.stored_in)));
      return text;
    }
    case ScreenFieldKind::yes_no:
      return number_in(bank, field.stored_in) != 0 ? "Y" : "N";
  }
  return {};
}

void store_screen_field(BankBytes& bank, const ScreenField& field, std::string_view edited) {
  switch (field.kind) {
    case ScreenFieldKind::date: {
      // At most the 8 characters of a date text, then zeros.
      DateText d{};
      edited.substr(0, d.size() - 1).copy(d.data(), d.size() - 1);
      store(bank, std::get<DateField>(field.stored_in), d);
      break;
    }
    case ScreenFieldKind::number:
      store_number(bank, field.stored_in, text_to_number(edited));
      break;
    case ScreenFieldKind::yes_no:
      store_number(bank, field.stored_in, !edited.empty() && edited[0] == 'Y' ? 1 : 0);
      break;
  }
}

}  // namespace valtren
