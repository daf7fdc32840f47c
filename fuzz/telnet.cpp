// The caller's bytes through the telnet filter, in pieces split anywhere,
// and then the Enter filter: protocol replies are whole commands, keys are
// uniform, and any data survives its own encoding.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/enter_filter.h"
#include "platform/telnet_filter.h"

using namespace valtren;

namespace {

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Only three-byte option commands are ever sent back.
void check_reply(const std::string& reply) {
  FUZZ_CHECK(reply.size() % 3 == 0);
  for (std::size_t i = 0; i < reply.size(); i += 3) {
    auto verb = static_cast<uint8_t>(reply[i + 1]);
    FUZZ_CHECK(static_cast<uint8_t>(reply[i]) == telnet::iac);
    FUZZ_CHECK(verb == telnet::will || verb == telnet::wont || verb == telnet::do_ ||
               verb == telnet::dont);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Any data, encoded for the line, reads back unchanged and asks nothing.
  {
    std::string encoded, back, reply;
    TelnetFilter::encode({data, size}, encoded);
    TelnetFilter filter;
    filter.receive(bytes_of(encoded), back, reply);
    FUZZ_CHECK(back == std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(reply.empty());
  }

  FuzzedDataProvider in(data, size);
  TelnetFilter filter;
  EnterFilter enter;
  if (in.ConsumeBool()) (void)filter.start();
  std::string keys;
  while (in.remaining_bytes() > 0) {
    std::vector<uint8_t> piece = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<std::size_t>(1, 64));
    std::string received, reply;
    filter.receive(piece, received, reply);
    check_reply(reply);
    for (char c : received) enter.feed(static_cast<uint8_t>(c), keys);
  }
  // Enter is CR however it came, DEL is Backspace, NUL is no key.
  FUZZ_CHECK(keys.find_first_of(std::string("\n\x7f\0", 3)) == std::string::npos);
  return 0;
}
