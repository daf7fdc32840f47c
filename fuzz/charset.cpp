// The caller's character set both ways, on bytes split anywhere: a split
// never changes what comes out, and the board's text survives a trip to a
// UTF-8 terminal and back.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/charset_filter.h"

using namespace valtren;

namespace {

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// `data` through `step` of one filter at once, and in pieces whose sizes
// `sizes` gives: both ways must give the same bytes.
template <typename Step>
void check_split(std::span<const uint8_t> data, FuzzedDataProvider& sizes, Step step) {
  std::string whole, pieces;
  {
    CharsetFilter filter;
    (filter.*step)(data, whole);
  }
  CharsetFilter filter;
  for (size_t at = 0; at < data.size();) {
    size_t n = sizes.ConsumeIntegralInRange<size_t>(1, data.size() - at);
    (filter.*step)(data.subspan(at, n), pieces);
    at += n;
  }
  FUZZ_CHECK(whole == pieces);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, size));
  check_split(bytes, in, &CharsetFilter::encode);
  check_split(bytes, in, &CharsetFilter::decode);

  // What a UTF-8 terminal sends comes back as ASCII, '?' or a CP437 glyph
  // byte, one per character at most.
  {
    std::string keys;
    CharsetFilter filter;
    filter.decode(bytes, keys);
    FUZZ_CHECK(keys.size() <= bytes.size());
  }

  // The board's text (no control bytes, so no escape sequence) reads back
  // byte for byte once the terminal's answer is decoded.
  std::string text;
  for (uint8_t b : bytes)
    if (b >= 0x20) text += static_cast<char>(b);
  std::string shown, back;
  CharsetFilter out, keys;
  out.encode(bytes_of(text), shown);
  keys.decode(bytes_of(shown), back);
  FUZZ_CHECK(back == text);
  return 0;
}
