// The transaction log's line: fields in their order with one TAB between,
// the time with its offset, names that would break a line kept inside their
// field, the largest figures written whole, and the length cap.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "log_lines.h"
#include "records/log_line.h"

namespace valtren {
namespace {

// The line a format gives, taken apart (its LF dropped).
testing::LogLine parsed(const std::string& line) {
  EXPECT_EQ(line.back(), '\n');
  return testing::parse_log_line(line.substr(0, line.size() - 1));
}

std::tm moment(int year, int month, int day, int hour, int minute, int second, long offset) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_gmtoff = offset;
  return t;
}

LogEntry transaction() {
  LogEntry e;
  e.node = "1";
  e.user = "JOHN DOE";
  e.action = "store-minutes";
  e.amount = 10;
  e.before = LogBalances{40, 6000};
  e.after = LogBalances{50, 6000};
  e.minute_adjust = -10;
  e.downloaded_today = 3000;
  e.status = "ok";
  return e;
}

TEST(LogLine, EveryFieldInItsPlaceWithOneTabBetween) {
  EXPECT_EQ(format_log_line(moment(2026, 12, 12, 23, 40, 5, 3600), transaction()),
            "2026-12-12T23:40:05+01:00\tnode=1\tuser=JOHN DOE\taction=store-minutes\tamount=10"
            "\tminutes=40>50\tbytes=6000>6000\tadjust=-10\tdownloaded=3000\tstatus=ok\tdetail=\n");
  // What is not known is a dash, so every line has every field.
  LogEntry bare;
  bare.action = "notice";
  bare.status = "notice";
  bare.detail = "Carrier Lost...";
  EXPECT_EQ(format_log_line(moment(2026, 1, 2, 3, 4, 5, 0), bare),
            "2026-01-02T03:04:05+00:00\tnode=-\tuser=-\taction=notice\tamount=-\tminutes=-"
            "\tbytes=-\tadjust=-\tdownloaded=-\tstatus=notice\tdetail=Carrier Lost...\n");
  // Only one of before and after: the account was not known both times.
  bare.after = LogBalances{1, 2};
  EXPECT_EQ(parsed(format_log_line(moment(2026, 1, 2, 3, 4, 5, 0), bare))["minutes"], "-");
}

TEST(LogLine, TheTimeCarriesItsOffset) {
  struct Case {
    long offset;
    const char* text;
  } cases[] = {
      {3600, "2026-12-12T23:40:05+01:00"},   {0, "2026-12-12T23:40:05+00:00"},
      {-12600, "2026-12-12T23:40:05-03:30"}, {20700, "2026-12-12T23:40:05+05:45"},
      {-34200, "2026-12-12T23:40:05-09:30"}, {50400, "2026-12-12T23:40:05+14:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(log_time_text(moment(2026, 12, 12, 23, 40, 5, c.offset)), c.text);
  }
  EXPECT_EQ(log_time_text(moment(1999, 1, 1, 0, 0, 0, 0)), "1999-01-01T00:00:00+00:00");
  // The tests' reader of the form sees what it must.
  EXPECT_TRUE(testing::log_time_form("2026-12-12T23:40:05-03:30"));
  for (const char* bad : {"2026-12-12 23:40:05+01:00", "2026-12-12T23:40:05+0100",
                          "2026-12-12T23:40:05Z", "2026-12-1xT23:40:05+01:00", ""})
    EXPECT_FALSE(testing::log_time_form(bad)) << bad;
  EXPECT_EQ(log_time_text(moment(2038, 1, 19, 3, 14, 8, 0)), "2038-01-19T03:14:08+00:00");
}

// A name is whatever bytes the host file holds: none of them may end the
// line, open a field of its own or leave the log's plain ASCII.
TEST(LogLine, OddUserNamesStayInTheirField) {
  struct Case {
    const char* why;
    std::string name;
    std::string shown;
  } cases[] = {
      {"blanks stay blanks", "JOHN  DOE ", "JOHN  DOE "},
      {"a TAB would start a field", "JOHN\tDOE", "JOHN\\x09DOE"},
      {"a line end would start a line", "JOHN\nDOE\r", "JOHN\\x0ADOE\\x0D"},
      {"a forged field stays text", "X\tstatus=ok\tdetail=", "X\\x09status=ok\\x09detail="},
      {"= and > need nothing", "A=B>C", "A=B>C"},
      {"a backslash is doubled, so \\x in a name is not an escape", "A\\x41", "A\\\\x41"},
      {"code page 437 letters as hex", "M\x9A" "LLER", "M\\x9ALLER"},
      {"NUL and DEL", std::string("A\0B\x7F", 4), "A\\x00B\\x7F"},
      {"empty is a dash", "", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    LogEntry e = transaction();
    e.user = c.name;
    e.detail = c.name;
    const std::string line = format_log_line(moment(2026, 12, 12, 23, 40, 5, 0), e);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    for (char ch : line.substr(0, line.size() - 1))
      EXPECT_TRUE(ch == '\t' || (ch >= 0x20 && ch <= 0x7E)) << int(ch);
    auto fields = parsed(line);
    EXPECT_TRUE(fields.whole) << line;
    EXPECT_EQ(fields["user"], c.shown);
    EXPECT_EQ(fields["detail"], c.name.empty() ? "" : c.shown);
    EXPECT_EQ(fields["status"], "ok");
  }
}

TEST(LogLine, TheLargestFiguresAreWrittenWhole) {
  LogEntry e = transaction();
  e.amount = INT64_MIN;
  e.before = LogBalances{INT16_MIN, INT32_MIN};
  e.after = LogBalances{INT16_MAX, INT32_MAX};
  e.minute_adjust = INT16_MIN;
  e.downloaded_today = INT32_MAX;
  auto line = parsed(format_log_line(moment(2026, 12, 12, 23, 40, 5, 0), e));
  EXPECT_EQ(line["amount"], "-9223372036854775808");
  EXPECT_EQ(line["minutes"], "-32768>32767");
  EXPECT_EQ(line["bytes"], "-2147483648>2147483647");
  EXPECT_EQ(line["adjust"], "-32768");
  EXPECT_EQ(line["downloaded"], "2147483647");
}

// A detail too long for one write to a pipe is cut, never inside an escape.
TEST(LogLine, ALongDetailIsCutToTheLineLimit) {
  for (std::size_t length : {4000u, 4096u, 20000u}) {
    for (char fill : {'a', '\x01'}) {
      SCOPED_TRACE(std::to_string(length) + (fill == 'a' ? " letters" : " control bytes"));
      LogEntry e = transaction();
      e.detail = std::string(length, fill);
      const std::string line = format_log_line(moment(2026, 12, 12, 23, 40, 5, 0), e);
      EXPECT_LE(line.size(), max_log_line);
      EXPECT_EQ(line.substr(line.size() - 4), "...\n");
      auto fields = parsed(line);
      EXPECT_TRUE(fields.whole);
      std::string detail = fields["detail"];
      detail.resize(detail.size() - 3);
      const std::string unit = fill == 'a' ? "a" : "\\x01";
      EXPECT_EQ(detail.size() % unit.size(), 0u);
      for (std::size_t at = 0; at < detail.size(); at += unit.size())
        ASSERT_EQ(detail.substr(at, unit.size()), unit) << at;
    }
  }
  // One that fits is left alone.
  LogEntry e = transaction();
  e.detail = std::string(3000, 'a');
  EXPECT_EQ(parsed(format_log_line(moment(2026, 12, 12, 23, 40, 5, 0), e))["detail"], e.detail);
}

}  // namespace
}  // namespace valtren
