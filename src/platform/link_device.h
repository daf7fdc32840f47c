// The descriptor under a CallerLink: one small class per kind of line. Only
// caller_link.cpp and the open functions use it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/caller_link.h"

namespace valtren {

class LinkDevice {
public:
  virtual ~LinkDevice() = default;
  virtual LinkKind kind() const = 0;
  int fd() const { return in_fd_; }
  // Where output goes (the same descriptor but for stdio).
  int out_fd() const { return out_fd_; }
  bool gone() const { return gone_; }
  uint64_t write_calls() const { return write_calls_; }

  // Reads what is waiting without blocking: bytes read, 0 when none. Marks
  // the line gone on EOF or error.
  size_t read_some(uint8_t* buffer, size_t size);
  // Writes what the kernel takes now, never waiting: the bytes written, 0
  // when it is full. Marks the line gone when it cannot be written.
  size_t write_some(const uint8_t* bytes, size_t size);
  // Bytes written but not yet gone out of the machine (sent on a serial
  // line, read by a socket's peer), where the kernel tells; nullopt else.
  std::optional<size_t> kernel_queued() const;
  // True when the descriptor reports data, hang-up or error right now.
  bool readable_now();

  // DCD when the line has modem status, nullopt otherwise.
  virtual std::optional<bool> modem_carrier() { return std::nullopt; }
  // True when the carrier is a modem line that only modem_carrier() shows:
  // neither reading nor poll() tells when it drops.
  virtual bool has_modem_status() const { return false; }
  virtual void set_dtr(bool up) = 0;
  // Waits (boundedly) until written bytes have left the machine.
  virtual void drain() {}
  // Kernel-level discard of received bytes not yet read.
  virtual void discard_kernel_input() {}
  virtual int carrier_poll_ms() const { return -1; }
  // Restores what the open changed and closes what the link owns.
  virtual void close() = 0;

  // The line counts as gone from now on (after a hang-up it cannot see).
  void mark_gone() { gone_ = true; }

protected:
  LinkDevice(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  // Sockets are read and written with recv/send flags instead of poll first.
  virtual bool is_socket() const { return false; }
  // True when a read with nothing waiting fails with EAGAIN rather than
  // blocking or reading 0 (non-blocking, and no raw tty with VMIN 0), so
  // reading needs no poll() first.
  virtual bool reads_without_blocking() const { return false; }

  int in_fd_;
  int out_fd_;
  bool gone_ = false;
  uint64_t write_calls_ = 0;
};

}  // namespace valtren
