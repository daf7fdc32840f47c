// The caller's line: a serial port, a TCP socket or standard input and
// output (raw or telnet, CP437 or UTF-8), behind one interface in place of
// the old serial kit. Output is buffered and written in batches; input
// never blocks.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/charset_filter.h"
#include "platform/enter_filter.h"
#include "platform/telnet_filter.h"

namespace valtren {

class Clock;
class LinkDevice;

enum class LinkKind { serial, socket, stdio };

// Why a link could not be opened. The values are the door's exit status on a
// failed open ("Can't Open Com Port"); 1 and 99 are the door's own statuses.
enum class OpenError : int {
  none = 0,
  bad_line_settings = 2,  // the line-settings text is refused
  unsupported_rate = 3,   // a rate the serial driver cannot set
  device_missing = 4,     // no such device
  device_busy = 5,        // in use or locked by another program
  permission = 6,         // no access to the device
  not_a_tty = 7,          // the device is not a terminal line
  device_error = 8,       // the device refused the settings or failed
  bad_socket = 9,         // --socket FD is not an open socket
  bad_address = 10,       // --listen HOST:PORT cannot be understood
  listen_failed = 11,     // cannot bind or listen
  accept_failed = 12,     // no caller could be accepted
  stdio_failed = 13,      // standard input or output is not usable
  no_console = 14,        // a local call, and no terminal for the caller
};

class CallerLink {
public:
  CallerLink(std::unique_ptr<LinkDevice> device, bool telnet);
  ~CallerLink();  // closes
  CallerLink(const CallerLink&) = delete;
  CallerLink& operator=(const CallerLink&) = delete;

  LinkKind kind() const;

  // The caller's character set from now on: with utf8, output is
  // translated from CP437 before telnet's doubling and input back to CP437
  // after telnet's commands are taken out.
  void use_charset(Charset charset);

  // Output. Bytes are queued; once a batch has gathered, what the kernel
  // takes is written at once. Only flush() and close() ever wait, and only
  // while bytes keep leaving: a caller who stops reading cannot hold them.
  // Once the line is gone, output is dropped.
  void send(uint8_t byte);
  void send(std::string_view bytes);
  // Writes what the kernel takes now, without waiting; true when nothing is
  // left queued. Settles a pending purge first (every wait starts here).
  bool write_queued();
  // Bytes queued and not yet written.
  size_t queued_output() const { return output_.size(); }
  // Grows whenever output moves: bytes written, or bytes the kernel held
  // leaving the machine. The same figure twice means nothing moved between.
  uint64_t output_progress();
  // How long output has been queued without moving, as of `now_ms` (the
  // caller's own monotonic count): 0 when nothing is queued or output moved
  // since the last question. Several waits in a row add up.
  int64_t output_still_ms(int64_t now_ms);
  // Writes everything queued, waiting for room while bytes keep leaving;
  // when none has left for `patience_ms`, the rest is dropped and the line
  // counts as gone. For the way out; the door's own waits go through
  // write_queued() and a guarded wait.
  static constexpr int closing_patience_ms = 5000;
  void flush(int patience_ms = closing_patience_ms);
  // True when nothing is queued.
  bool transmit_empty() const { return output_.empty(); }
  // Discards nothing: every queued byte is the door's own output, which the
  // old kit had sent by the time the door purged; it goes out at the next
  // flush as usual.
  void purge_transmit();

  // Input. The next byte the caller typed (Enter as CR, Backspace as 8), or
  // 0 when none is waiting; never blocks.
  uint8_t receive();
  // True when receive() would return a byte now.
  bool input_waiting();
  // True when the link holds as much of the caller's input as it keeps; the
  // rest waits in the kernel.
  bool input_full() const;
  // True when receive() has a byte without looking at the line again.
  bool input_buffered() const { return input_pos_ < input_.size(); }
  // Discards everything the caller has typed so far, also what waits in the
  // kernel. Telnet commands among it are still answered, and the rest of a
  // key cut by the purge (the LF of a CR LF, the tail of a telnet command)
  // is dropped when it arrives instead of becoming a key.
  void purge_receive();
  // The same purge, with what waits in the kernel thrown away at the link's
  // next look at the line instead of now: the next read, write_queued() or
  // flush (so before any wait polls the line). Between now and then the
  // door neither waits nor reads, so the same keys go, and a purge per line
  // end costs no system call of its own.
  void purge_receive_at_next_look();

  // Carrier: lost once the line is gone (EOF, error, hang-up) or, on a
  // serial port with modem lines, while DCD is down. Asks the line now.
  bool carrier_present();
  bool carrier_lost() { return !carrier_present(); }
  // The carrier as the link last saw it. The line is looked at again (read
  // for an EOF, modem status asked) only where the answer can have changed:
  // before output leaves when output left since the last look (so once per
  // flush at most), and after a wait polled the line and found news on it
  // or could not tell. Cheap enough for a guard that runs per byte.
  bool carrier_seen();
  // What a wait tells the link: `revents` of the poll on the line's input
  // (0 when the input was not polled: `input_polled` false). News on the
  // line, or none that a poll can show (a modem's carrier), makes the next
  // carrier_seen() look again.
  void line_polled(bool input_polled, short revents);
  // Time passed without a poll that watched the line (a simulated wait).
  void line_may_have_changed() { look_due_ = true; }

  // DTR. Raised at open. Dropping it on a socket or stdio link ends the
  // connection (there is no way to raise it again).
  bool dtr() const { return dtr_; }
  void set_dtr(bool up);
  void toggle_dtr() { set_dtr(!dtr_); }

  // Drops the caller's line: DTR down, purge transmit then receive, then up
  // to 5 ticks for the carrier to go; DTR back up if it went. Sleeps on
  // `clock` between checks. On a line without modem status (a pty) the
  // carrier cannot be seen to go: it waits the 5 ticks and then counts the
  // carrier as lost.
  void hang_up(Clock& clock);

  // Descriptor that becomes readable when input may be waiting.
  int wait_fd() const;
  // Descriptor that becomes writable when output has room (-1 once gone).
  int output_fd() const;
  // Longest wait before carrier_present() must be asked again (the modem's
  // carrier does not wake a poll), or -1 when the descriptor reports it.
  int carrier_poll_ms() const;

  // The line counts as gone from now on, as after a hang-up, and what is
  // queued is dropped: for a line the host says is gone (SIGHUP) and for a
  // caller whose output has stopped draining.
  void drop_line();

  // Writes what is queued (flush), restores the line as found at open and
  // closes it. Safe to call twice; the destructor calls it.
  void close();

  // Diagnostics: write system calls made so far.
  uint64_t write_calls() const;

private:
  // Reads what the kernel holds, without blocking (a pending purge first).
  // True when the line was read to its end: nothing more waits, or it is
  // gone.
  bool fill();
  // Reads until the kernel is empty, the line gone or `limit` bytes taken;
  // true when one of the first two ended it.
  bool read_line_data(bool keep_data, size_t limit);
  // Throws away what waits in the kernel when a purge is pending; true when
  // it read the line to its end.
  bool settle_purge();
  // Reads the line (EOF and errors show so) and asks the modem status.
  void look();
  // After a read: one that reached the end is a look on a line without
  // modem status.
  void read_to_end(bool to_end);
  // Writes what the kernel takes now, without looking first.
  void write_out();
  void take(const uint8_t* bytes, size_t n, bool keep_data);
  void queue(std::string_view bytes);

  std::unique_ptr<LinkDevice> device_;
  bool telnet_ = false;
  TelnetFilter telnet_filter_;
  bool utf8_ = false;
  CharsetFilter charset_filter_;
  std::string translated_;  // one send's output in the caller's charset
  size_t output_batch_;     // queued bytes that make a batch
  EnterFilter enter_filter_;
  std::string input_;  // filtered bytes not yet received
  size_t input_pos_ = 0;
  std::string output_;  // encoded bytes not yet written
  size_t next_write_at_;  // queue size at which send() next tries to write
  uint64_t bytes_written_ = 0;
  uint64_t bytes_left_machine_ = 0;  // drops of the kernel's queue seen
  size_t kernel_queued_ = 0;         // the kernel's queue when last asked
  uint64_t still_progress_ = 0;      // output_progress() when last asked...
  int64_t still_since_ = -1;         // ...and since when it has not changed
  bool dtr_ = true;
  bool closed_ = false;
  bool purge_pending_ = false;     // keys in the kernel go at the next look
  bool look_due_ = true;           // carrier_seen() must look first
  bool look_before_write_ = false; // output left since the last look
  bool carrier_ = true;            // the modem's carrier at the last look
  bool one_read_enough_ = false;   // the last poll saw data and no hang-up
};

struct LinkOpen {
  std::unique_ptr<CallerLink> link;  // null when the open failed
  OpenError error = OpenError::none;
  std::string detail;  // the system's reason, for a log line
  explicit operator bool() const { return link != nullptr; }
  int exit_status() const { return static_cast<int>(error); }
};

// Serial port at `device` (see serial_device_for_port) with a line-settings
// text such as "2400N81": raw mode, DTR and RTS up.
LinkOpen open_serial_link(const std::string& device, std::string_view line_settings);
// A connected socket handed over by the host; the link owns it from now on.
LinkOpen open_socket_link(int fd, bool telnet);
// Listens on HOST:PORT ("127.0.0.1:2323", "[::1]:2323"), accepts one caller,
// closes the listening socket; always telnet.
LinkOpen open_listen_link(std::string_view host_port);
// The caller on standard input and output (raw mode when input is a tty);
// with `telnet`, the TCP connection an inetd-style host hands over there.
LinkOpen open_stdio_link(int in_fd = 0, int out_fd = 1, bool telnet = false);

// How the door was told to reach the caller.
struct LinkOptions {
  enum class Mode { serial, socket, listen, stdio } mode = Mode::serial;
  std::string device;      // --device PATH; empty: chosen by the port digit
  int socket_fd = -1;      // --socket FD
  bool telnet = false;     // --telnet
  Charset charset = Charset::cp437;  // --charset or VALTREN_CHARSET
  std::string listen;      // --listen HOST:PORT
  // --stall-minutes N: how long output to the caller may stand still
  // before the call ends as a carrier loss.
  int stall_minutes = 2;
};

// Opens the link the options name; for a serial port, the device comes from
// the port digit unless --device gave one, and the line settings from the
// 5-character opening-rate field of PCBOARD.SYS.
LinkOpen open_caller_link(const LinkOptions& options, char port_digit,
                          std::string_view opening_rate_field);

}  // namespace valtren
