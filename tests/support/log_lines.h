// The transaction log as a test reads it: each line split at its TABs into
// the time and the key=value fields, with a check that the line is whole.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace valtren::testing {

// The fields of every line, in order of writing.
inline const std::vector<std::string> log_keys = {"node",   "user",       "action", "amount",
                                                  "minutes", "bytes",     "adjust", "downloaded",
                                                  "status", "detail"};

struct LogLine {
  std::string text;  // without its LF
  std::string time;
  std::map<std::string, std::string> field;
  bool whole = false;  // the time, then every key once and in order

  const std::string& operator[](const std::string& key) const {
    static const std::string none = "(missing)";
    auto it = field.find(key);
    return it == field.end() ? none : it->second;
  }
};

// "2026-12-12T23:40:05+01:00": digits where the form has them. (Checked by
// hand: GCC 12's <regex> warns itself out of the sanitizer build.)
inline bool log_time_form(const std::string& time) {
  const std::string form = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (time.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const char c = time[i];
    const bool ok = form[i] == 'd' ? (c >= '0' && c <= '9')
                    : form[i] == '+' ? (c == '+' || c == '-')
                                     : c == form[i];
    if (!ok) return false;
  }
  return true;
}

inline LogLine parse_log_line(const std::string& text) {
  LogLine line;
  line.text = text;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = text.find('\t', start);
    parts.push_back(text.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  bool whole = parts.size() == log_keys.size() + 1 && log_time_form(parts[0]);
  line.time = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::size_t eq = parts[i].find('=');
    std::string key = parts[i].substr(0, eq);
    if (eq == std::string::npos || i > log_keys.size() || key != log_keys[i - 1]) whole = false;
    if (eq != std::string::npos) line.field[key] = parts[i].substr(eq + 1);
  }
  line.whole = whole;
  return line;
}

// The lines of a log file or of a text; `ends_whole` is false when the text
// does not end in a line end.
inline std::vector<LogLine> parse_log_text(const std::string& text, bool* ends_whole = nullptr) {
  std::vector<LogLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      if (ends_whole) *ends_whole = false;
      lines.push_back(parse_log_line(text.substr(start)));
      return lines;
    }
    lines.push_back(parse_log_line(text.substr(start, end - start)));
    start = end + 1;
  }
  if (ends_whole) *ends_whole = true;
  return lines;
}

inline std::string log_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<LogLine> read_log(const std::filesystem::path& path, bool* ends_whole = nullptr) {
  return parse_log_text(log_file_text(path), ends_whole);
}

}  // namespace valtren::testing
