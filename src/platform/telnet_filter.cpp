// Telnet as a pure filter; see telnet_filter.h. Option handling follows the
// idea of RFC 1143: each side of each option is no, yes or asked-for, and a
// reply is only sent when that state changes, so answers never echo back.
#include "platform/telnet_filter.h"

namespace valtren {

using namespace telnet;

namespace {

bool supported_by_us(uint8_t option) {
  return option == opt_echo || option == opt_sga || option == opt_binary;
}

bool supported_by_him(uint8_t option) { return option == opt_sga || option == opt_binary; }

void command(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(iac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::string TelnetFilter::start() {
  std::string out;
  // Echo and no go-ahead take the client out of line mode; binary both
  // ways keeps 8-bit text (CP437 or UTF-8) from being mangled as NVT.
  us_[opt_echo] = us_[opt_sga] = us_[opt_binary] = Opt::want_yes;
  him_[opt_binary] = Opt::want_yes;
  command(out, will, opt_echo);
  command(out, will, opt_sga);
  command(out, will, opt_binary);
  command(out, do_, opt_binary);
  return out;
}

void TelnetFilter::receive(std::span<const uint8_t> in, std::string& data, std::string& reply) {
  for (uint8_t b : in) {
    switch (state_) {
      case State::data:
        if (b == iac)
          state_ = State::iac;
        else
          data += static_cast<char>(b);
        break;
      case State::iac:
        state_ = State::data;
        if (b == iac) {
          data += static_cast<char>(iac);
        } else if (b == will || b == wont || b == do_ || b == dont) {
          verb_ = b;
          state_ = State::option;
        } else if (b == sb) {
          state_ = State::sb;
        }
        // Any other command (NOP, GA, AYT, a stray SE ...) carries nothing.
        break;
      case State::option:
        negotiate(verb_, b, reply);
        state_ = State::data;
        break;
      case State::sb:
        if (b == iac) state_ = State::sb_iac;
        break;
      case State::sb_iac:
        if (b == se) {
          state_ = State::data;
        } else if (b == iac) {
          state_ = State::sb;  // a doubled 0xFF inside the subnegotiation
        } else {
          // A command without SE ends the subnegotiation; take it as one.
          state_ = State::iac;
          receive(std::span<const uint8_t>(&b, 1), data, reply);
        }
        break;
    }
  }
}

void TelnetFilter::negotiate(uint8_t verb, uint8_t option, std::string& reply) {
  if (verb == do_) {
    if (!supported_by_us(option)) {
      if (!refused_us_[option]) command(reply, wont, option);
      refused_us_[option] = true;
    } else {
      if (us_[option] == Opt::no) command(reply, will, option);
      us_[option] = Opt::yes;
    }
  } else if (verb == dont) {
    if (us_[option] == Opt::yes) command(reply, wont, option);
    us_[option] = Opt::no;
  } else if (verb == will) {
    if (!supported_by_him(option)) {
      if (!refused_him_[option]) command(reply, dont, option);
      refused_him_[option] = true;
    } else {
      if (him_[option] == Opt::no) command(reply, do_, option);
      him_[option] = Opt::yes;
    }
  } else if (verb == wont) {
    if (him_[option] == Opt::yes) command(reply, dont, option);
    him_[option] = Opt::no;
  }
}

void TelnetFilter::encode(std::span<const uint8_t> in, std::string& out) {
  for (uint8_t b : in) {
    out += static_cast<char>(b);
    if (b == iac) out += static_cast<char>(iac);
  }
}

}  // namespace valtren
