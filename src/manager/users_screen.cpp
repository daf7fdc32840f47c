// The users screen: opens the host's files through PCBOARD.DAT, shows one
// user's bank record at a time for editing, and writes the record on screen
// back into USERS.INF before every move to another user.
#include "manager/users_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "manager/change_log.h"
#include "manager/cut_field.h"
#include "manager/error_window.h"
#include "manager/field_cursor.h"
#include "manager/name_search.h"
#include "manager/pcboard_dat.h"
#include "manager/users_inf.h"
#include "manager/users_screen_fields.h"

namespace valtren {

namespace {

constexpr auto& fields = users_screen_fields;
constexpr int field_count = static_cast<int>(fields.size());

void upper_case(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

void draw_fixed_text(WindowKit& kit, int h) {
  kit.set_text_color(h, 0x0E);
  kit.put_string(h, 20, 0, " PCB-Valtren Users Info ");
  kit.put_string(h, 3, 2, "User Name:");
  kit.put_string(h, 40, 2, "Record Number:       of");
  kit.set_text_color(h, 0x0A);
  for (const ScreenField& f : fields) kit.put_string(h, 2, f.row, f.label);
  kit.put_string(h, 45, 4, " Alt B  -  Jump to Bottom Record");
  kit.put_string(h, 45, 5, " Alt F  -  Find User Name");
  kit.put_string(h, 45, 6, " Alt T  -  Jump to Top Record");
  kit.set_text_color(h, 0x4E);
  kit.put_string(h, 1, 22,
                 "ESC=Exit  PgDn=Forwrd  PgUp=Backwrd  CtrlPgDn=Forwrd 20  CtrlPgUp=Backwrd 20");
}

void draw_record(WindowKit& kit, int h, UsersInf& inf, int64_t record_index,
                 int64_t user_count) {
  char buf[64];
  kit.set_text_color(h, 0x07);
  kit.put_string(h, 14, 2, std::string(25, ' '));
  const auto& name = inf.base_part.user_name;
  std::snprintf(buf, sizeof buf, "%25.*s", int(strnlen(name.data(), name.size())), name.data());
  kit.put_string(h, 14, 2, buf);
  // The whole number, so boards of more than 32767 users count on; six
  // positions (the blank before "of" included) so a shorter number covers a
  // longer one.
  std::snprintf(buf, sizeof buf, "%-6lld", static_cast<long long>(record_index + 1));
  kit.put_string(h, 55, 2, buf);
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(user_count));
  kit.put_string(h, 65, 2, buf);
  const BankBytes bank = store_bank_record(inf.bank);
  for (const ScreenField& f : fields)
    show_field(kit, h, f.width, screen_field_text(bank, f), screen_value_col, f.row);
}

uint16_t edit_current_field(WindowKit& kit, int h, BankRecord& record, const ScreenField& f) {
  BankBytes bank = store_bank_record(record);
  const std::string full = screen_field_text(bank, f);
  std::string text = field_start_text(full, f.width);
  kit.goto_xy(h, screen_value_col, f.row);
  uint16_t key = kit.edit_field(h, text, f.width);
  upper_case(text);
  // A byte balance of a billion or a time of -10000 shows cut short; passing
  // through its field keeps the number.
  if (!cut_text_left_alone(full, f.width, text)) {
    store_screen_field(bank, f, text);
    record = load_bank_record(bank);
  }
  return key;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// Opens the host's files: PCBOARD.DAT, the host user file, USERS.INF.
std::vector<std::string> open_host_files(ManagerState& state, UsersInf& inf) {
  PcboardDatRead dat = read_pcboard_dat(pcboard_dir_text(state.config));
  if (!dat.lines) return dat.message;
  state.index_dir = dat.lines->index_dir;
  int64_t count = count_host_users(dat.lines->user_file);
  state.user_count = static_cast<int32_t>(count);
  auto message = inf.open(dat.lines->users_inf, count);
  if (!message.empty()) return message;
  if (count <= 0) return {"No users in the host user file " + dat.lines->user_file};
  if (!inf.read_record(0)) return {"Cannot read USERS.INF file"};
  return {};
}

class UsersScreen {
public:
  UsersScreen(ManagerState& state, WindowKit& kit, UsersInf& inf, int h)
      : state_(state), kit_(kit), inf_(inf), h_(h), user_count_(state.user_count) {}

  void run() {
    uint16_t key = 0;
    while (key != keys::esc) {
      draw_record(kit_, h_, inf_, record_index_, user_count_);
      kit_.set_text_color(h_, 0x1F);
      if (field_no_ < field_count)
        key = edit_current_field(kit_, h_, inf_.bank, fields[static_cast<std::size_t>(field_no_)]);
      act_on(key);
    }
  }

private:
  void act_on(uint16_t key) {
    // One place past the last field edits nothing, so the order wraps round.
    field_no_ = next_field_no(key, field_no_, field_count);
    switch (key) {
      case keys::pgdn:
        if (record_index_ + 1 == user_count_) return error_beep(kit_);
        if (!write_back()) return;
        inf_.read_record(record_index_ + 1);
        ++record_index_;
        break;
      case keys::pgup:
        if (record_index_ == 0) return error_beep(kit_);
        if (!write_back()) return;
        --record_index_;
        inf_.read_record(record_index_);
        break;
      case keys::ctrl_pgdn:
        if (record_index_ + 21 > user_count_) return error_beep(kit_);
        if (!write_back()) return;
        if (inf_.read_record(record_index_ + 20)) record_index_ += 20;
        break;
      case keys::ctrl_pgup:
        if (record_index_ < 20) return error_beep(kit_);
        if (!write_back()) return;
        record_index_ -= 20;
        inf_.read_record(record_index_);
        break;
      case keys::alt_t:
        jump_to(0);
        break;
      case keys::alt_b:
        jump_to(user_count_ - 1);
        break;
      case keys::alt_f:
        find_user();
        break;
      default:  // Esc leaves; F2 and the rest edit the same field again
        break;
    }
  }

  // Puts the record on screen back into USERS.INF before a move. A failed
  // write is shown to the sysop and the move does not happen: the record
  // stays on screen with what was typed, and the file as it was.
  bool write_back() {
    const BankRecord attempted = inf_.bank;
    const int64_t record = inf_.current_record() + 1;
    WriteBack written = inf_.write_current();
    log_write_back(written, attempted, record);
    if (written.failure.empty()) return true;
    show_error_window(kit_, joined(written.failure), "Press any key to return to the record");
    return false;
  }

  // The record's line in the transaction log; a log that cannot be written
  // is shown once and kept for standard error.
  void log_write_back(const WriteBack& written, const BankRecord& attempted, int64_t record) {
    ChangeLog* log = state_.change_log;
    if (!log || !written.before) return;
    const auto& name = inf_.base_part.user_name;
    const std::string_view user(name.data(), strnlen(name.data(), name.size()));
    auto problem = written ? log->user_written(user, record, *written.before, attempted)
                           : log->user_not_written(user, record, *written.before, attempted,
                                                   written.failure);
    if (!problem) return;
    state_.log_problem += *problem + "\n";
    show_error_window(kit_, *problem, "Press any key to return to the record");
  }

  void jump_to(int64_t index) {
    if (!write_back()) return;
    inf_.read_record(index);
    record_index_ = index;
  }

  void find_user() {
    if (!ask_user_name(state_)) return;
    int32_t n = find_user_record(state_);
    // An index out of step with the user file must not send the screen to a
    // record outside the users, where a write would land on other data.
    if (n < 1 || n > user_count_) return error_beep(kit_);
    jump_to(n - 1);
  }

  ManagerState& state_;
  WindowKit& kit_;
  UsersInf& inf_;
  int h_;
  int64_t user_count_;
  int64_t record_index_ = 0;
  int field_no_ = 0;
};

}  // namespace

ScreenStatus browse_users(ManagerState& state, WindowKit& kit) {
  kit.set_animation_delay(2);
  int h = kit.first_free_handle();
  WindowSpec spec;
  spec.left = 0, spec.top = 0, spec.right = 79, spec.bottom = 24;
  spec.text_attr = spec.frame_attr = 0x01;
  spec.style = frame_style::double_lines;
  spec.effect = OpenEffect::explode;
  kit.define_window(h, spec);
  kit.open_window(h);
  install_field_keys(kit);

  UsersInf inf;
  std::vector<std::string> failure = open_host_files(state, inf);
  if (failure.empty()) {
    draw_fixed_text(kit, h);
    UsersScreen(state, kit, inf, h).run();
  }
  kit.close_window(h);
  kit.hide_cursor();
  std::vector<std::string> closed = inf.close();
  if (failure.empty()) failure = std::move(closed);
  if (!failure.empty()) return ScreenStatus::failure(joined(failure));
  return ScreenStatus::ok();
}

}  // namespace valtren
