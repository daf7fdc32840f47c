// The sample board's people: the bank's level table, the caller, the sysop
// and as many other users as asked for, all drawn from one seeded generator
// so that the same seed always gives the same board.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "records/bank_record.h"
#include "records/config_record.h"
#include "records/date_text.h"
#include "sample_bytes.h"

namespace valtren::sample {

// splitmix64: small, fast and the same on every platform, unlike the
// standard distributions.
class SampleRandom {
 public:
  explicit SampleRandom(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// One configured row of VALTREN.CFG.
struct LevelLimits {
  uint8_t level;
  int16_t max_minutes_per_day;
  int16_t max_minutes_to_store;
  int32_t max_bytes_per_day;
  int32_t max_bytes_to_store;
};

// Rows 0 to 7 of the sample configuration. Level 5 banks bytes only and
// level 6 minutes only, so both shortened menus can be seen; level 15 is
// deliberately missing (its users get LVLMIS).
inline constexpr std::array<LevelLimits, 8> sample_levels{{
    {10, 15, 30, 262144, 524288},
    {20, 30, 60, 524288, 1048576},
    {30, 45, 120, 1048576, 2097152},
    {50, 60, 180, 2097152, 5242880},
    {100, 90, 300, 5000000, 10000000},
    {110, 120, 600, 10000000, 50000000},
    {5, 0, 0, 100000, 200000},
    {6, 20, 40, 0, 0},
}};

inline const LevelLimits* limits_of(int level) {
  for (const auto& row : sample_levels)
    if (row.level == level) return &row;
  return nullptr;
}

struct SampleUser {
  std::string name;  // "FIRST LAST" in capitals, at most 25 characters
  std::string city;
  std::string password;
  std::string business_phone;
  std::string home_phone;
  std::string user_comment;
  std::string sysop_comment;
  uint8_t security_level = 10;
  uint8_t expired_level = 10;
  CivilDate last_on;
  std::string last_time = "00:00";
  CivilDate registration_expires;  // year 0: never
  uint16_t times_on = 0;
  uint16_t files_uploaded = 0;
  uint16_t files_downloaded = 0;
  int32_t bytes_downloaded_today = 0;
  int32_t total_bytes_downloaded = 0;
  int32_t total_bytes_uploaded = 0;
  int32_t messages_read = 0;
  int32_t messages_left = 0;
  std::string one_liner;  // the other application's data
  BankRecord bank;
};

inline constexpr const char* first_names[] = {
    "AARON", "ABIGAIL", "ALAN", "ALICE", "BARBARA", "BENJAMIN", "BRENDA", "CARL",
    "CAROL", "CHARLES", "DANIEL", "DEBORAH", "DONALD", "DOROTHY", "EDWARD", "ELAINE",
    "EMILY", "FRANK", "FRANCES", "GARY", "GLORIA", "GEORGE", "HAROLD", "HELEN",
    "HOWARD", "IAN", "IRENE", "IVAN", "JACK", "JANET", "JOHN", "JOYCE", "KAREN",
    "KEITH", "KENNETH", "LARRY", "LINDA", "LOUISE", "MARGARET", "MARK", "MAXIMILIAN",
    "MELVIN", "NANCY", "NATHAN", "NORMA", "OLGA", "OLIVER", "OSCAR", "PAMELA",
    "PATRICK", "PETER", "QUENTIN", "QUINN", "RACHEL", "RAYMOND", "ROBERT", "RUTH",
    "SAMUEL", "SANDRA", "STEVEN", "SUSAN", "TERESA", "THOMAS", "TODD", "URSULA",
    "ULRICH", "VALERIE", "VICTOR", "VINCENT", "WALTER", "WANDA", "WILLIAM", "XAVIER",
    "XENIA", "YOLANDA", "YVONNE", "YURI", "ZACHARY", "ZELDA", "ZOE"};

inline constexpr const char* last_names[] = {
    "ABBOTT", "ADAMS", "ALVAREZ", "BAKER", "BARNES", "BECKER", "BISHOP", "BROOKS",
    "CAMPBELL", "CARTER", "CHAVEZ", "COLLINS", "COOPER", "CRAWFORD", "DAVIS", "DIAZ",
    "DIXON", "DUNCAN", "EDWARDS", "ELLIS", "EVANS", "FARMER", "FISHER", "FLEMING",
    "FOSTER", "GARCIA", "GIBSON", "GORDON", "GRAHAM", "GRANT", "HARRIS", "HAYES",
    "HENDERSON", "HOLMES", "HUGHES", "HUNT", "INGRAM", "IRWIN", "JACKSON", "JENKINS",
    "JOHNSON", "JORDAN", "KELLER", "KENNEDY", "KING", "KNIGHT", "LAMBERT", "LAWSON",
    "LEWIS", "LOPEZ", "MARSHALL", "MARTIN", "MCDONALD", "MILLER", "MORGAN", "MURPHY",
    "NELSON", "NEWMAN", "NICHOLS", "NORRIS", "OLSEN", "ORTIZ", "OWENS", "PALMER",
    "PARKER", "PERRY", "PHILLIPS", "PRICE", "QUINLAN", "QUIGLEY", "RAMIREZ", "REED",
    "REYNOLDS", "RICHARDS", "ROBERTS", "ROSS", "SANDERS", "SCHMIDT", "SHAW", "SIMMONS",
    "STEWART", "SULLIVAN", "TAYLOR", "THOMPSON", "TUCKER", "TURNER", "UNDERWOOD",
    "UPTON", "VARGAS", "VAUGHN", "WAGNER", "WALLACE", "WATSON", "WEBB", "WINTERBOURNE",
    "WRIGHT", "XIONG", "YATES", "YOUNG", "ZIMMERMAN"};

inline constexpr const char* cities[] = {
    "DALLAS, TX", "SPRINGFIELD, IL", "PORTLAND, OR", "BOISE, ID", "TAMPA, FL",
    "AKRON, OH", "RALEIGH, NC", "TUCSON, AZ", "MADISON, WI", "OMAHA, NE",
    "FRESNO, CA", "BANGOR, ME", "BILLINGS, MT", "SAVANNAH, GA", "ALBANY, NY"};

inline constexpr const char* one_liners[] = {
    "", "", "Greetings from the night shift!", "Anyone for a game of chess?",
    "New ANSI art in conference 3.", "Looking for a 2400 baud modem.",
    "Thanks for the upload, sysop!", "Echo mail is running late again."};

// Draws one user's everything but the name.
class PeopleFactory {
 public:
  explicit PeopleFactory(uint64_t seed) : random_(seed) {}

  SampleUser make_user(std::string name) {
    SampleUser u;
    u.name = std::move(name);
    u.city = cities[random_.below(std::size(cities))];
    u.password = random_word(6 + random_.below(5));
    u.business_phone = phone();
    u.home_phone = phone();
    u.user_comment = random_.chance(30) ? "Found us through a BBS list" : "";
    u.sysop_comment = random_.chance(10) ? "Verified by voice call" : "";
    static constexpr uint8_t levels[] = {10, 10, 10, 20, 20, 20, 20, 30, 30,
                                         50, 100, 5, 6, 15};
    u.security_level = levels[random_.below(std::size(levels))];
    u.expired_level = 10;
    u.last_on = {2026, 1 + random_.below(11), 1 + random_.below(28)};
    u.last_time = clock_text(random_.below(24), random_.below(60));
    if (random_.chance(15))
      u.registration_expires = {2027, 1 + random_.below(12), 1 + random_.below(28)};
    u.times_on = static_cast<uint16_t>(1 + random_.below(900));
    u.files_uploaded = static_cast<uint16_t>(random_.below(60));
    u.files_downloaded = static_cast<uint16_t>(random_.below(400));
    u.total_bytes_uploaded = u.files_uploaded * (20000 + random_.below(300000));
    u.total_bytes_downloaded = u.files_downloaded * (20000 + random_.below(300000));
    u.messages_read = random_.below(5000);
    u.messages_left = random_.below(300);
    u.one_liner = one_liners[random_.below(std::size(one_liners))];
    u.bank = random_bank(u.security_level);
    return u;
  }

  // A name not used before: "FIRST LAST", with one or two middle initials
  // once the plain pairs start repeating (large boards).
  std::string unique_name(std::unordered_set<std::string>& used) {
    for (int attempt = 0;; ++attempt) {
      std::string name = first_names[random_.below(std::size(first_names))];
      name += ' ';
      int initials = attempt < 3 ? 0 : attempt < 20 ? 1 : 2;
      for (int i = 0; i < initials; ++i) {
        name += static_cast<char>('A' + random_.below(26));
        name += ' ';
      }
      name += last_names[random_.below(std::size(last_names))];
      if (name.size() <= 25 && used.insert(name).second) return name;
    }
  }

  std::string random_word(int length) {
    std::string w;
    for (int i = 0; i < length; ++i) w += static_cast<char>('A' + random_.below(26));
    return w;
  }

 private:
  std::string phone() {
    char text[16];
    std::snprintf(text, sizeof text, "%03d-555-%04d", 200 + random_.below(800),
                  random_.below(10000));
    return text;
  }

  static std::string clock_text(int hour, int minute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
  }

  DateText recent_date() {
    return make_date_text(2026, 10 + random_.below(3), 1 + random_.below(28));
  }

  // About a quarter never used the bank (an all-zero record, as the host
  // creates it); the others hold balances up to their level's limits,
  // a few of them barred, one in fifty with a balance the sysop set below 0.
  BankRecord random_bank(int level) {
    BankRecord b;
    if (random_.chance(25)) return b;
    const LevelLimits* limits = limits_of(level);
    int max_minutes = limits && limits->max_minutes_to_store > 0 ? limits->max_minutes_to_store : 30;
    int32_t max_bytes = limits && limits->max_bytes_to_store > 0 ? limits->max_bytes_to_store : 100000;
    b.date_time_stored = recent_date();
    b.date_bytes_stored = recent_date();
    b.date_time_used = random_.chance(60) ? recent_date() : DateText{};
    b.date_bytes_used = random_.chance(60) ? recent_date() : DateText{};
    b.time_balance = static_cast<int16_t>(random_.below(max_minutes + 1));
    b.bytes_balance = static_cast<int32_t>(random_.next() % (uint64_t(max_bytes) + 1));
    b.time_stored_today = static_cast<int16_t>(random_.below(20));
    b.bytes_stored_today = random_.below(50000);
    b.time_used_today = static_cast<int16_t>(random_.below(15));
    b.bytes_used_today = random_.below(80000);
    if (random_.chance(2)) b.time_balance = static_cast<int16_t>(-1 - random_.below(5));
    if (random_.chance(4)) b.no_access = random_.chance(80) ? 1 : 2;
    return b;
  }

  SampleRandom random_;
};

// The caller who sits in the door in every sample: level 20, some of both
// kinds in the account, last stored on days before today so the daily
// counters start from 0.
inline SampleUser sample_caller() {
  SampleUser u;
  u.name = "DANA SCHAEFER";
  u.city = "SPRINGFIELD, IL";
  u.password = "TULIPS";
  u.business_phone = "217-555-0142";
  u.home_phone = "217-555-0199";
  u.user_comment = "Banks her minutes for Sundays";
  u.sysop_comment = "Regular since 1993";
  u.security_level = 20;
  u.expired_level = 10;
  u.last_on = {2026, 12, 11};
  u.last_time = "21:40";
  u.registration_expires = {2027, 6, 30};
  u.times_on = 412;
  u.files_uploaded = 37;
  u.files_downloaded = 221;
  u.bytes_downloaded_today = 262144;
  u.total_bytes_downloaded = 48213760;
  u.total_bytes_uploaded = 9437184;
  u.messages_read = 1834;
  u.messages_left = 97;
  u.one_liner = "Greetings from the night shift!";
  u.bank.date_time_stored = make_date_text(2026, 12, 5);
  u.bank.date_bytes_stored = make_date_text(2026, 12, 3);
  u.bank.date_time_used = make_date_text(2026, 12, 8);
  u.bank.date_bytes_used = {};
  u.bank.time_balance = 25;
  u.bank.bytes_balance = 150000;
  u.bank.time_stored_today = 10;
  u.bank.bytes_stored_today = 50000;
  u.bank.time_used_today = 5;
  u.bank.bytes_used_today = 0;
  u.bank.no_access = 0;
  return u;
}

// Record 1 of every board, as the host sets it up.
inline SampleUser sample_sysop() {
  SampleUser u;
  u.name = "OLIVER TRENT";
  u.city = "SPRINGFIELD, IL";
  u.business_phone = "217-555-0100";
  u.home_phone = "217-555-0101";
  u.sysop_comment = "System operator";
  u.security_level = 110;
  u.expired_level = 110;
  u.last_on = {2026, 12, 12};
  u.last_time = "08:05";
  u.times_on = 2210;
  u.files_uploaded = 640;
  u.files_downloaded = 115;
  u.total_bytes_downloaded = 12582912;
  u.total_bytes_uploaded = 734003200;
  u.messages_read = 20411;
  u.messages_left = 3120;
  u.bank.date_time_stored = make_date_text(2026, 11, 30);
  u.bank.time_balance = 120;
  u.bank.bytes_balance = 5000000;
  return u;
}

}  // namespace valtren::sample
