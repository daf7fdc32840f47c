/*
 * Parses an optional sign and the leading decimal digits after any whitespace, adding them up in
 * uint64_t so that overflow wraps; "-5" becomes 0 - 5 modulo 2^64, which is -5 after the cast.
 */
#include "records/text_to_number.h"

namespace valtren {

int64_t text_to_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + uint64_t(text[i] - '0');
  return static_cast<int64_t>(negative ? 0 - value : value);
}

}  // namespace valtren
