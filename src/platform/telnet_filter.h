// The telnet protocol as a pure filter: received bytes in, caller data and
// protocol replies out; it owns no descriptor. Options supported: ECHO, SGA
// and BINARY on our side, SGA and BINARY on the caller's; each refusal is
// sent once, and no answer is ever given to an answer, so it cannot loop.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace valtren {

namespace telnet {
constexpr uint8_t iac = 255, dont = 254, do_ = 253, wont = 252, will = 251, sb = 250,
                  se = 240;
constexpr uint8_t opt_binary = 0, opt_echo = 1, opt_sga = 3;
}  // namespace telnet

class TelnetFilter {
public:
  // The offers to send when the connection starts: WILL ECHO, WILL SGA,
  // WILL BINARY, DO BINARY.
  std::string start();
  // Splits received bytes into caller data and replies to send back. A
  // sequence split across calls is finished by the next call.
  void receive(std::span<const uint8_t> in, std::string& data, std::string& reply);
  // Appends `in` to `out` with every 0xFF doubled.
  static void encode(std::span<const uint8_t> in, std::string& out);

private:
  enum class State : uint8_t { data, iac, option, sb, sb_iac };
  enum class Opt : uint8_t { no, yes, want_yes };
  void negotiate(uint8_t verb, uint8_t option, std::string& reply);

  State state_ = State::data;
  uint8_t verb_ = 0;
  std::array<Opt, 256> us_{};      // our side of each option
  std::array<Opt, 256> him_{};     // the caller's side
  std::array<bool, 256> refused_us_{}, refused_him_{};
};

}  // namespace valtren
