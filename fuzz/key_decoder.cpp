// The key decoder on any bytes a terminal may send, fed in pieces at any
// pace: every key it gives is a key, and once the Esc wait has run out after
// the last piece nothing stays pending.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"
#include "platform/key_decoder.h"

using namespace valtren;
using namespace std::chrono_literals;

namespace {

void take_keys(KeyDecoder& decoder, KeyDecoder::Clock::time_point now) {
  // Each key uses at least one pending byte, so this ends.
  while (auto key = decoder.next(now)) FUZZ_CHECK(*key != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  KeyDecoder decoder;
  decoder.set_esc_timeout(std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 200)));
  KeyDecoder::Clock::time_point now{};
  while (in.remaining_bytes() > 0) {
    now += std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 250));
    decoder.feed(in.ConsumeRandomLengthString(24), now);
    take_keys(decoder, now);
    if (auto deadline = decoder.deadline()) FUZZ_CHECK(*deadline <= now + decoder.esc_timeout());
  }
  // Nothing more arrives: every partial sequence must give way in time.
  for (int round = 0; round < 64 && decoder.deadline(); ++round) {
    now = std::max(now, *decoder.deadline());
    take_keys(decoder, now);
  }
  FUZZ_CHECK(decoder.empty());
  return 0;
}
