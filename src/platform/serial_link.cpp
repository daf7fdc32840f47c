// The caller on a serial port through termios: raw mode at the line
// settings' rate, DTR and RTS up, carrier from the modem status lines, and
// the port's settings and lines put back as found when it closes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/line_settings.h"
#include "platform/link_device.h"
#include "platform/serial_custom_rate.h"

namespace valtren {

namespace {

// A driver asked for a custom rate settles on what its clock can divide down
// to; a UART is good within a few per cent, so further off than 3% means the
// rate was not taken.
bool rate_held(long held, long rate) {
  return held > 0 && std::labs(held - rate) * 100 <= rate * 3;
}

void sleep_briefly() {
  timespec ts{0, 10 * 1000 * 1000};
  nanosleep(&ts, nullptr);
}

class SerialDevice : public LinkDevice {
public:
  SerialDevice(int fd, const termios& original, bool modem_lines, int original_lines, long rate)
      : LinkDevice(fd, fd),
        original_(original),
        modem_lines_(modem_lines),
        original_lines_(original_lines),
        rate_(rate) {}

  LinkKind kind() const override { return LinkKind::serial; }

  std::optional<bool> modem_carrier() override {
    if (!modem_lines_) return std::nullopt;
    int lines = 0;
    if (ioctl(in_fd_, TIOCMGET, &lines) != 0) {
      mark_gone();  // the port itself went away (a USB adapter pulled out)
      return false;
    }
    return (lines & TIOCM_CAR) != 0;
  }

  void set_dtr(bool up) override {
    int bit = TIOCM_DTR;
    ioctl(in_fd_, up ? TIOCMBIS : TIOCMBIC, &bit);  // fails harmlessly on a pty
  }

  void drain() override {
    // Bounded: the time the queued bytes need at the line rate, plus slack.
    int queued = 0;
    if (ioctl(in_fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    long limit_ms = queued * 10L * 1000 / rate_ + 500;
    if (limit_ms > 30000) limit_ms = 30000;
    for (long waited = 0; waited < limit_ms; waited += 10) {
      if (ioctl(in_fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
      sleep_briefly();
    }
  }

  void discard_kernel_input() override { tcflush(in_fd_, TCIFLUSH); }

  // DCD does not wake a poll (the port runs with CLOCAL), so it is asked.
  int carrier_poll_ms() const override { return modem_lines_ ? 200 : -1; }
  bool has_modem_status() const override { return modem_lines_; }

  void close() override {
    if (in_fd_ < 0) return;
    if (modem_lines_) ioctl(in_fd_, TIOCMSET, &original_lines_);
    tcsetattr(in_fd_, TCSANOW, &original_);
    ::close(in_fd_);
    in_fd_ = out_fd_ = -1;
    mark_gone();
  }

private:
  termios original_;
  bool modem_lines_;
  int original_lines_;
  long rate_;
};

OpenError error_for_open(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return OpenError::device_missing;
    case EACCES:
    case EPERM:
    case EROFS:
      return OpenError::permission;
    case EBUSY:
    case EAGAIN:
      return OpenError::device_busy;
    default:
      return OpenError::device_error;
  }
}

LinkOpen failure(OpenError error, std::string detail) {
  LinkOpen result;
  result.error = error;
  result.detail = std::move(detail);
  return result;
}

}  // namespace

LinkOpen open_serial_link(const std::string& path, std::string_view line_settings) {
  auto settings = parse_line_settings(line_settings);
  if (!settings)
    return failure(OpenError::bad_line_settings,
                   "line settings refused: \"" + std::string(line_settings) + "\"");
  // A fixed termios speed when the rate is one; otherwise the exact rate is
  // asked of the driver once the rest is set.
  std::optional<speed_t> speed = standard_speed_code(settings->rate);

  // Non-blocking, so that a modem without carrier does not hold up the open.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    return failure(error_for_open(err), path + ": " + std::strerror(err));
  }
  auto fail = [&](OpenError error, const char* what) {
    std::string detail = path + ": " + what;
    ::close(fd);
    return failure(error, detail);
  };
  termios original{};
  if (!isatty(fd) || tcgetattr(fd, &original) != 0) return fail(OpenError::not_a_tty, "not a tty");
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return fail(OpenError::device_busy, "in use by another program");
  }
  int original_lines = 0;
  bool modem_lines = ioctl(fd, TIOCMGET, &original_lines) == 0;

  termios raw = original;
  cfmakeraw(&raw);
  raw.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  raw.c_cflag |= CLOCAL | CREAD | (settings->data_bits == 7 ? CS7 : CS8);
  if (settings->parity != 'N') raw.c_cflag |= PARENB;
  if (settings->parity == 'O') raw.c_cflag |= PARODD;
  if (settings->stop_bits == 2) raw.c_cflag |= CSTOPB;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (speed) {
    cfsetispeed(&raw, *speed);
    cfsetospeed(&raw, *speed);
  }
  termios applied{};
  if (tcsetattr(fd, TCSANOW, &raw) != 0 || tcgetattr(fd, &applied) != 0 ||
      (speed && cfgetospeed(&applied) != *speed)) {
    tcsetattr(fd, TCSANOW, &original);
    return fail(OpenError::device_error, "settings refused");
  }
  if (!speed) {
    int err = set_custom_rate(fd, settings->rate);
    long held = err == 0 ? custom_rate_held(fd) : -1;
    if (!rate_held(held, settings->rate)) {
      std::string what = "rate " + std::to_string(settings->rate) + " refused by the driver";
      if (err != 0)
        what += std::string(" (") + std::strerror(err) + ")";
      else if (held > 0)
        what += " (it holds " + std::to_string(held) + ")";
      tcsetattr(fd, TCSANOW, &original);
      // The driver saying no to the rate, or settling elsewhere, is the rate;
      // any other failure is the device's.
      bool rate_refused = err == 0 || err == EINVAL || err == ENOTTY;
      return fail(rate_refused ? OpenError::unsupported_rate : OpenError::device_error,
                  what.c_str());
    }
  }
  if (modem_lines) {
    int up = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &up);
  }
  tcflush(fd, TCIFLUSH);  // nothing from before the call counts

  LinkOpen result;
  result.link = std::make_unique<CallerLink>(
      std::make_unique<SerialDevice>(fd, original, modem_lines, original_lines, settings->rate),
      false);
  return result;
}

}  // namespace valtren
