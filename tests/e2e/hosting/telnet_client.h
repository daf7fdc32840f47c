// A telnet client as a caller's would behave, for the door's hosting tests:
// it answers the server's offers, tracks echo, go-ahead and binary, types in
// line mode (echoing itself) until the server takes echo and go-ahead, and
// keeps what a screen would show. Never sleeps a fixed time.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>

namespace valtren::testing {

class TelnetClient {
public:
  static constexpr uint8_t iac = 255, dont = 254, do_ = 253, wont = 252, will = 251, sb = 250,
                           se = 240;
  static constexpr uint8_t binary = 0, echo = 1, sga = 3, ttype = 24, naws = 31;

  // Takes the connection; says first what common clients say first.
  explicit TelnetClient(int fd) : fd_(fd) {
    send_raw({iac, do_, sga, iac, will, ttype, iac, will, naws});
  }
  ~TelnetClient() {
    if (fd_ >= 0) close(fd_);
  }
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  // The server echoes and sends without go-ahead: keys leave one by one.
  bool character_mode() const { return server_[echo] && server_[sga]; }
  bool server_will(uint8_t option) const { return server_[option]; }
  bool client_will(uint8_t option) const { return client_[option]; }
  // Options the server was refused (the client's WILLs it answered DONT to).
  bool refused(uint8_t option) const { return refused_[option]; }

  // Types keys as a person would: Enter is CR (CR NUL outside binary).
  void type(std::string_view keys) {
    for (char c : keys) {
      if (!server_[echo]) screen_ += c == '\r' ? std::string("\r\n") : std::string(1, c);
      if (character_mode()) {
        send_key(c);
      } else {
        line_ += c;
        if (c == '\r') {
          for (char k : line_) send_key(k);
          line_.clear();
        }
      }
    }
  }

  // Waits until `text` shows after what earlier expects matched.
  bool expect(std::string_view text, int timeout_ms = 10000) {
    const auto deadline = now_ms() + timeout_ms;
    for (;;) {
      if (auto at = screen_.find(text, pos_); at != std::string::npos) {
        skipped_ = screen_.substr(pos_, at - pos_);
        pos_ = at + text.size();
        return true;
      }
      const long left = deadline - now_ms();
      if (left <= 0 || !pump(static_cast<int>(left))) return false;
    }
  }
  // What the last expect passed over before its text.
  const std::string& skipped() const { return skipped_; }
  // Everything shown so far: the server's data and the client's own echo.
  const std::string& screen() const { return screen_; }
  // Reads until the server closes, at most `timeout_ms`; true at its end.
  bool read_to_end(int timeout_ms = 10000) {
    const auto deadline = now_ms() + timeout_ms;
    while (!ended_) {
      const long left = deadline - now_ms();
      if (left <= 0) return false;
      pump(static_cast<int>(left));
    }
    return true;
  }

private:
  static long now_ms() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  void send_raw(std::initializer_list<uint8_t> bytes) {
    std::string s(bytes.begin(), bytes.end());
    send_raw(s);
  }
  void send_raw(const std::string& bytes) {
    ssize_t done = 0;
    while (done < static_cast<ssize_t>(bytes.size())) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - static_cast<size_t>(done),
                         MSG_NOSIGNAL);
      if (n <= 0) return;
      done += n;
    }
  }
  void send_key(char c) {
    if (c == '\r')
      send_raw(client_[binary] ? std::string("\r") : std::string("\r\0", 2));
    else if (static_cast<uint8_t>(c) == iac)
      send_raw(std::string("\xff\xff"));
    else
      send_raw(std::string(1, c));
  }

  // One read's worth; false when nothing came in `timeout_ms` or the line ended.
  bool pump(int timeout_ms) {
    if (ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    for (ssize_t i = 0; i < n; ++i) take(static_cast<uint8_t>(buffer[i]));
    return true;
  }

  void take(uint8_t b) {
    switch (state_) {
      case 0:
        if (b == iac)
          state_ = 1;
        else
          screen_ += static_cast<char>(b);
        return;
      case 1:
        state_ = 0;
        if (b == iac) screen_ += static_cast<char>(b);
        if (b == will || b == wont || b == do_ || b == dont) verb_ = b, state_ = 2;
        if (b == sb) state_ = 3;
        return;
      case 2:
        state_ = 0;
        negotiate(verb_, b);
        return;
      case 3:
        if (b == iac) state_ = 4;
        return;
      case 4:
        state_ = b == se ? 0 : 3;
        return;
    }
  }

  // Accepts echo, go-ahead and binary from the server and binary for itself;
  // answers only a change, as RFC 1143 asks.
  void negotiate(uint8_t verb, uint8_t option) {
    const bool wanted_from_server = option == echo || option == sga || option == binary;
    if (verb == will) {
      if (!wanted_from_server) return send_raw({iac, dont, option});
      if (!server_[option]) send_raw({iac, do_, option});
      server_[option] = true;
    } else if (verb == wont) {
      if (server_[option]) send_raw({iac, dont, option});
      server_[option] = false;
    } else if (verb == do_) {
      if (option != binary) return send_raw({iac, wont, option});
      if (!client_[option]) send_raw({iac, will, option});
      client_[option] = true;
    } else if (verb == dont) {
      if (client_[option]) send_raw({iac, wont, option});
      client_[option] = false;
      refused_[option] = true;
    }
  }

  int fd_;
  std::array<bool, 256> server_{}, client_{}, refused_{};
  int state_ = 0;
  uint8_t verb_ = 0;
  std::string screen_, line_, skipped_;
  size_t pos_ = 0;
  bool ended_ = false;
};

}  // namespace valtren::testing
