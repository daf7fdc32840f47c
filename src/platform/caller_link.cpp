// CallerLink: buffering, charset, telnet and Enter filtering, carrier and
// hang-up over a LinkDevice; plus the device's shared read and write loops.
#include "platform/caller_link.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/line_settings.h"
#include "platform/link_device.h"

namespace valtren {

namespace {
// About the old kit's receive buffer: beyond this, input waits in the kernel.
constexpr size_t max_buffered_input = 4096;
// Output is written once this much is queued, or earlier at a flush.
constexpr size_t output_batch = 4096;
// Most bytes a purge reads and throws away before it stops.
constexpr size_t max_purge = 65536;

std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
}  // namespace

// ---- LinkDevice ----

bool LinkDevice::readable_now() {
  pollfd p{in_fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && p.revents != 0;
}

size_t LinkDevice::read_some(uint8_t* buffer, size_t size) {
  if (gone_) return 0;
  for (;;) {
    ssize_t n;
    if (is_socket()) {
      n = recv(in_fd_, buffer, size, MSG_DONTWAIT);
    } else {
      // A tty in raw mode reads 0 both for "nothing yet" and for a hang-up;
      // asking poll() first tells them apart and keeps a blocking pipe from
      // blocking.
      if (!reads_without_blocking() && !readable_now()) return 0;
      n = read(in_fd_, buffer, size);
    }
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    gone_ = true;  // EOF, EIO after a hang-up, a reset connection
    return 0;
  }
}

size_t LinkDevice::write_some(const uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size && !gone_) {
    ssize_t n = is_socket() ? send(out_fd_, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                            : write(out_fd_, bytes + done, size - done);
    ++write_calls_;
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // full for now
    gone_ = true;  // EPIPE, ECONNRESET, EIO
  }
  return done;
}

std::optional<size_t> LinkDevice::kernel_queued() const {
  // TIOCOUTQ answers for terminals and (as SIOCOUTQ) for sockets.
  int queued = 0;
  if (out_fd_ < 0 || ioctl(out_fd_, TIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
  return static_cast<size_t>(queued);
}

// ---- CallerLink ----

CallerLink::CallerLink(std::unique_ptr<LinkDevice> device, bool telnet)
    : device_(std::move(device)),
      telnet_(telnet),
      output_batch_(output_batch),
      next_write_at_(output_batch) {
  if (telnet_) {
    output_ = telnet_filter_.start();
    write_out();
  }
}

CallerLink::~CallerLink() { close(); }

LinkKind CallerLink::kind() const { return device_->kind(); }

void CallerLink::use_charset(Charset charset) {
  utf8_ = charset == Charset::utf8;
  // A character can take three bytes in UTF-8: a batch counts the board's
  // bytes, so a screen still leaves in one write.
  output_batch_ = utf8_ ? 3 * output_batch : output_batch;
  if (output_.empty()) next_write_at_ = output_batch_;
}

void CallerLink::queue(std::string_view bytes) {
  if (device_->gone() || closed_) return;
  // The caller's charset first, then telnet's doubling of 0xFF over the
  // bytes that really leave.
  if (utf8_) {
    translated_.clear();
    charset_filter_.encode(bytes_of(bytes), translated_);
    bytes = translated_;
  }
  if (telnet_)
    TelnetFilter::encode(bytes_of(bytes), output_);
  else
    output_.append(bytes);
  // A batch is written as soon as it has gathered; when the kernel is full,
  // the next try waits for another batch, so a stalled caller costs one
  // system call per batch and not one per byte.
  if (output_.size() >= next_write_at_) {
    write_queued();
    next_write_at_ = output_.size() + output_batch_;
  }
}

void CallerLink::send(uint8_t byte) {
  char c = static_cast<char>(byte);
  queue(std::string_view(&c, 1));
}

void CallerLink::send(std::string_view bytes) { queue(bytes); }

bool CallerLink::write_queued() {
  // The line is looked at before output leaves, once per flush at most: a
  // caller gone since the last look shows before more is sent. A pending
  // purge is settled here in any case, since a wait for the answer follows.
  if (purge_pending_ || (!output_.empty() && look_before_write_)) look();
  write_out();
  if (output_.empty()) next_write_at_ = output_batch_;
  return output_.empty();
}

void CallerLink::write_out() {
  if (closed_ || device_->gone()) output_.clear();
  if (output_.empty()) return;
  size_t n = device_->write_some(bytes_of(output_).data(), output_.size());
  bytes_written_ += n;
  output_.erase(0, n);
  if (device_->gone()) output_.clear();
  if (n > 0) look_before_write_ = true;
}

uint64_t CallerLink::output_progress() {
  if (auto queued = device_->kernel_queued()) {
    if (*queued < kernel_queued_) bytes_left_machine_ += kernel_queued_ - *queued;
    kernel_queued_ = *queued;
  }
  return bytes_written_ + bytes_left_machine_;
}

int64_t CallerLink::output_still_ms(int64_t now_ms) {
  const uint64_t progress = output_progress();
  if (output_.empty() || progress != still_progress_ || still_since_ < 0) {
    still_progress_ = progress;
    still_since_ = now_ms;
  }
  return now_ms - still_since_;
}

void CallerLink::flush(int patience_ms) {
  if (write_queued()) return;
  WallClock clock;
  int64_t moved_at = clock.monotonic_ms();
  uint64_t progress = output_progress();
  while (!write_queued()) {
    if (uint64_t now = output_progress(); now != progress) {
      progress = now;
      moved_at = clock.monotonic_ms();
    }
    int64_t left = patience_ms - (clock.monotonic_ms() - moved_at);
    if (left <= 0 || device_->modem_carrier() == false) {
      drop_line();  // nothing leaves: the caller is not there to read it
      return;
    }
    pollfd p{device_->out_fd(), POLLOUT, 0};
    int slice = static_cast<int>(std::min<int64_t>(left, 200));  // the kernel queue may drain
    if (poll(&p, 1, slice) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) &&
        !(p.revents & POLLOUT))
      drop_line();
  }
}

void CallerLink::purge_transmit() {
  // Deliberately nothing to discard: every queued byte is the door's own
  // output, which the old kit would already have sent by now.
}

void CallerLink::take(const uint8_t* bytes, size_t n, bool keep_data) {
  std::string data;
  if (telnet_) {
    std::string reply;
    telnet_filter_.receive({bytes, n}, data, reply);
    if (!reply.empty()) {
      output_ += reply;  // already protocol bytes: not encoded again
      write_out();       // the line is being read: no look first
    }
  } else {
    data.assign(reinterpret_cast<const char*>(bytes), n);
  }
  if (utf8_) {
    std::string cp437;
    charset_filter_.decode(bytes_of(data), cp437);
    data = std::move(cp437);
  }
  std::string keys;
  for (char c : data) enter_filter_.feed(static_cast<uint8_t>(c), keys);
  if (keep_data) input_ += keys;
}

bool CallerLink::read_line_data(bool keep_data, size_t limit) {
  // A poll that saw data and no hang-up lets one short read stand for
  // reading to the end: what comes after it is news for the next look.
  const bool one_read = one_read_enough_;
  one_read_enough_ = false;
  uint8_t buffer[1024];
  size_t taken = 0;
  while (taken < limit) {
    size_t n = device_->read_some(buffer, sizeof buffer);
    if (n == 0) return true;
    take(buffer, n, keep_data);  // and read on: an EOF behind the data is news too
    taken += n;
    if (one_read && n < sizeof buffer) return true;
  }
  return device_->gone();
}

bool CallerLink::settle_purge() {
  if (!purge_pending_) return false;
  purge_pending_ = false;
  if (closed_) return false;
  // Read what the kernel holds and throw the keys away; telnet commands
  // among them are still answered, and a sequence cut at the end stays
  // understood when the rest arrives.
  bool to_end = read_line_data(false, max_purge);
  // Likewise a UTF-8 character cut by the purge gives no key later.
  if (utf8_) charset_filter_.forget_character();
  device_->discard_kernel_input();
  read_to_end(to_end);
  return to_end;
}

void CallerLink::read_to_end(bool to_end) {
  // Reading to the end is the whole look on a line whose carrier is its EOF.
  if (to_end && !device_->has_modem_status()) look_due_ = look_before_write_ = false;
}

bool CallerLink::fill() {
  if (closed_ || device_->gone()) return true;
  if (input_pos_ == input_.size()) {
    input_.clear();
    input_pos_ = 0;
  }
  bool to_end = settle_purge();
  if (!to_end && input_.size() - input_pos_ < max_buffered_input)
    to_end = read_line_data(true, max_buffered_input - (input_.size() - input_pos_));
  read_to_end(to_end);
  return to_end;
}

bool CallerLink::input_full() const { return input_.size() - input_pos_ >= max_buffered_input; }

bool CallerLink::input_waiting() {
  if (input_pos_ < input_.size()) return true;
  fill();
  return input_pos_ < input_.size();
}

uint8_t CallerLink::receive() {
  if (!input_waiting()) return 0;
  return static_cast<uint8_t>(input_[input_pos_++]);
}

void CallerLink::purge_receive() {
  purge_receive_at_next_look();
  settle_purge();
}

void CallerLink::purge_receive_at_next_look() {
  input_.clear();
  input_pos_ = 0;
  if (!closed_) purge_pending_ = true;
}

void CallerLink::look() {
  if (closed_ || device_->gone()) return;
  // Reading is how EOF and errors show; the bytes stay for receive().
  if (input_.size() - input_pos_ < max_buffered_input) fill();
  if (!device_->gone()) carrier_ = device_->modem_carrier().value_or(true);
  look_due_ = look_before_write_ = false;
}

bool CallerLink::carrier_present() {
  if (closed_) return false;
  look();
  return !device_->gone() && carrier_;
}

bool CallerLink::carrier_seen() {
  if (closed_) return false;
  if (look_due_) look();
  return !device_->gone() && carrier_;
}

void CallerLink::line_polled(bool input_polled, short revents) {
  if (!input_polled || revents != 0 || device_->has_modem_status()) look_due_ = true;
  one_read_enough_ =
      (revents & POLLIN) != 0 && (revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) == 0;
}

void CallerLink::set_dtr(bool up) {
  if (closed_) return;
  if (!up && !device_->gone()) {
    // What the door said last (a goodbye) must leave before the line drops.
    flush();
    device_->drain();
  }
  dtr_ = up;
  device_->set_dtr(up);
}

void CallerLink::hang_up(Clock& clock) {
  if (closed_) return;
  toggle_dtr();
  purge_transmit();
  purge_receive();
  const int64_t deadline = clock.monotonic_ms() + ticks_to_ms(5);
  for (;;) {
    if (!carrier_present()) {
      toggle_dtr();
      return;
    }
    int64_t left = deadline - clock.monotonic_ms();
    if (left <= 0) break;
    clock.sleep_ms(std::min<int64_t>(left, 10));
  }
  // A line without modem status cannot show the carrier going; after the
  // hang-up it counts as lost all the same.
  if (!device_->modem_carrier().has_value()) device_->mark_gone();
}

int CallerLink::wait_fd() const { return closed_ ? -1 : device_->fd(); }

int CallerLink::output_fd() const { return closed_ || device_->gone() ? -1 : device_->out_fd(); }

int CallerLink::carrier_poll_ms() const { return device_->carrier_poll_ms(); }

void CallerLink::drop_line() {
  output_.clear();
  device_->mark_gone();
}

void CallerLink::close() {
  if (closed_) return;
  if (!device_->gone()) {
    flush();
    device_->drain();
  }
  output_.clear();
  closed_ = true;
  device_->close();
}

uint64_t CallerLink::write_calls() const { return device_->write_calls(); }

LinkOpen open_caller_link(const LinkOptions& options, char port_digit,
                          std::string_view opening_rate_field) {
  LinkOpen opened;
  switch (options.mode) {
    case LinkOptions::Mode::socket:
      opened = open_socket_link(options.socket_fd, options.telnet);
      break;
    case LinkOptions::Mode::listen:
      opened = open_listen_link(options.listen);
      break;
    case LinkOptions::Mode::stdio:
      opened = open_stdio_link(0, 1, options.telnet);
      break;
    case LinkOptions::Mode::serial: {
      std::string device =
          options.device.empty() ? serial_device_for_port(port_digit) : options.device;
      opened = open_serial_link(device, line_settings_text(opening_rate_field));
      break;
    }
  }
  if (opened.link) opened.link->use_charset(options.charset);
  return opened;
}

}  // namespace valtren
