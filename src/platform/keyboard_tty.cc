// The keyboard on standard input: key settings on a terminal, escape sequences
// of function keys read as one key, lines read with the ordinary settings, and
// byte-by-byte reading of anything that is not a terminal.
#include "platform/keyboard_tty.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"

namespace vortane {
namespace {

// How long the bytes of an escape sequence may trail the one before. A terminal
// sends a function key's sequence in one go; an ESC with nothing behind it for
// this long is the Esc key.
constexpr int kEscapeGapMs = 50;
// The longest escape sequence taken apart; anything longer is read as keys.
constexpr int kEscapeMaxLength = 32;
// A blocking read waits in slices of this length so that a stop signal is
// acted on even when it arrives just before the wait.
constexpr int kReadSliceMs = 250;

constexpr uint8_t kEsc = 27;

// A keyboard in key mode puts its terminal's settings back before the process
// ends, unless it has done so itself.
void EndAtExit(void* keyboard) { static_cast<TtyKeyboard*>(keyboard)->End(); }

// Waits until `fd` can be read without blocking. False when the descriptor is
// unusable, when a stop is pending, or (with `quiet_ms` not negative) when
// nothing came for that long: then `*timed_out` is set.
bool WaitReadable(int fd, int quiet_ms = -1, bool* timed_out = nullptr) {
  const int64_t start = MonotonicMs();
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, kReadSliceMs);
    if (r > 0) return (p.revents & POLLNVAL) == 0;
    if (r < 0 && errno != EINTR) return false;
    if (StopPending()) return false;
    if (quiet_ms >= 0 && MonotonicMs() - start > quiet_ms) {
      *timed_out = true;
      return false;
    }
  }
}

}  // namespace

TtyKeyboard::TtyKeyboard(int fd) : fd_(fd), terminal_(isatty(fd) != 0) {}

TtyKeyboard::~TtyKeyboard() { End(); }

void TtyKeyboard::Begin() {
  if (begun_) return;
  begun_ = true;
  if (terminal_ && tcgetattr(fd_, &saved_) == 0) {
    keys_ = saved_;
    // Single keys without echo; Ctrl-C still raises SIGINT. Enter reads as CR,
    // the code a DOS program gets for it.
    keys_.c_lflag &= ~(ICANON | ECHO | ECHONL);
    keys_.c_iflag &= ~(ICRNL | INLCR | IGNCR);
    keys_.c_cc[VMIN] = 0;
    keys_.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &keys_) == 0) {
      key_mode_ = true;
      AddRestoreHook(EndAtExit, this);
    }
  }
  // The input is not watched by every idle wait. Most polling loops never read
  // keys, and input nobody reads (a key typed during the dial wait, the end of
  // a file or of /dev/null, a closed pipe) stays readable, so every idle wait
  // would return at once and the wait would burn a processor. The loops that
  // do read keys ask for the terminal in their idle wait (WaitFd); other input
  // is looked at on their passes.
}

int TtyKeyboard::WaitFd() { return terminal_ && key_mode_ && !at_end_ ? fd_ : -1; }

void TtyKeyboard::End() {
  if (!begun_) return;
  begun_ = false;
  if (key_mode_) {
    RemoveRestoreHook(EndAtExit, this);
    tcsetattr(fd_, TCSANOW, &saved_);
  }
  key_mode_ = false;
}

void TtyKeyboard::SeenEndOfInput() { at_end_ = true; }

bool TtyKeyboard::FetchByte(int wait_ms) {
  if (at_end_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return false;
  if (p.revents & POLLNVAL) {
    SeenEndOfInput();
    return false;
  }
  uint8_t ch = 0;
  ssize_t n = read(fd_, &ch, 1);
  if (n == 1) {
    pending_.push_back(static_cast<char>(ch));
    return true;
  }
  if (n == 0) {
    // In the key settings a terminal reads nothing when no key waits; only a
    // hang-up ends it. Anything else is at its end.
    if (!terminal_ || (p.revents & (POLLHUP | POLLERR))) SeenEndOfInput();
    return false;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) SeenEndOfInput();
  return false;
}

uint8_t TtyKeyboard::TakePending() {
  uint8_t ch = static_cast<uint8_t>(pending_.front());
  pending_.erase(0, 1);
  return ch;
}

bool TtyKeyboard::KeyPressed() { return !pending_.empty() || FetchByte(0); }

uint8_t TtyKeyboard::ReadKey() {
  if (pending_.empty() && !FetchByte(0)) return 0;
  uint8_t ch = TakePending();
  if (ch != kEsc || !terminal_) return ch;
  if (pending_.empty() && !FetchByte(kEscapeGapMs)) return kEsc;
  if (pending_.front() != '[' && pending_.front() != 'O') return kEsc;
  SkipEscapeSequence();
  return 0;
}

void TtyKeyboard::SkipEscapeSequence() {
  auto next = [this]() -> int {
    if (pending_.empty() && !FetchByte(kEscapeGapMs)) return -1;
    return static_cast<uint8_t>(pending_.front());
  };
  uint8_t intro = TakePending();
  if (intro == 'O') {  // ESC O and one final byte
    if (next() >= 0) TakePending();
    return;
  }
  // ESC [, parameter and intermediate bytes, one final byte. The Linux console
  // sends ESC [ [ and a letter for its first function keys.
  int c = next();
  if (c == '[') {
    TakePending();
    if (next() >= 0) TakePending();
    return;
  }
  for (int length = 0; length < kEscapeMaxLength && c >= 0; ++length, c = next()) {
    if (c >= 0x40 && c <= 0x7E) {
      TakePending();
      return;
    }
    if (c < 0x20 || c > 0x3F) return;  // not part of a sequence: left as a key
    TakePending();
  }
}

bool TtyKeyboard::ReadByteBlocking(uint8_t* ch) {
  for (;;) {
    if (!pending_.empty()) {
      *ch = TakePending();
      return true;
    }
    if (at_end_ || timed_out_) return false;
    if (!WaitReadable(fd_, quiet_ms_, &timed_out_)) {
      // A stop leaves the input as it is; the caller passes the stop up.
      if (!timed_out_ && !StopPending()) SeenEndOfInput();
      return false;
    }
    FetchByte(0);
  }
}

bool TtyKeyboard::ReadLine(std::string* line) {
  line->clear();
  return terminal_ ? ReadTerminalLine(line) : ReadStreamLine(line);
}

bool TtyKeyboard::ReadLineWithin(std::string* line, int quiet_ms, bool* timed_out) {
  quiet_ms_ = quiet_ms;
  timed_out_ = false;
  bool ok = ReadLine(line);
  quiet_ms_ = -1;
  *timed_out = timed_out_;
  if (timed_out_) {
    line->clear();
    return false;
  }
  return ok;
}

bool TtyKeyboard::ReadStreamLine(std::string* line) {
  bool got_any = false;
  uint8_t ch = 0;
  while (ReadByteBlocking(&ch)) {
    got_any = true;
    if (ch == '\n') return true;
    if (ch == '\r') {
      // CR, LF or CR LF end a line; an LF is taken with its CR only when it is
      // already there, so that reading never waits for a byte beyond the line.
      if (pending_.empty()) FetchByte(0);
      if (!pending_.empty() && pending_.front() == '\n') TakePending();
      return true;
    }
    line->push_back(static_cast<char>(ch));
  }
  return got_any;
}

bool TtyKeyboard::ReadTerminalLine(std::string* line) {
  if (at_end_) return false;
  bool switched = key_mode_;
  if (switched) {
    // Ordinary line editing with echo for the line. Keys typed before it was
    // asked for were not echoed; they are dropped rather than silently made
    // part of the line.
    termios ordinary = saved_;
    ordinary.c_lflag |= ICANON | ECHO;
    ordinary.c_iflag |= ICRNL;
    ordinary.c_iflag &= ~(INLCR | IGNCR);
    pending_.clear();
    tcflush(fd_, TCIFLUSH);
    tcsetattr(fd_, TCSANOW, &ordinary);
    key_mode_ = false;
  }
  bool ok = true;
  std::string got;
  for (;;) {
    if (!WaitReadable(fd_, quiet_ms_, &timed_out_)) {
      if (timed_out_) {
        // On a terminal the keys of a line come when Enter is pressed: the
        // time runs from the question, and an unfinished line is dropped.
        tcflush(fd_, TCIFLUSH);
      } else {
        SeenEndOfInput();
      }
      ok = !got.empty();
      break;
    }
    char buf[256];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
      if (got.back() == '\n') break;
      continue;  // Ctrl-D in the middle of a line, or a long line
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // Ctrl-D on an empty line ends this line's input; a hang-up or an error
    // ends the terminal's for good.
    pollfd p{fd_, POLLIN, 0};
    if (n < 0 || (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))) SeenEndOfInput();
    ok = !got.empty();
    break;
  }
  if (!got.empty() && got.back() == '\n') got.pop_back();
  if (!got.empty() && got.back() == '\r') got.pop_back();
  *line = got;
  if (switched) {
    tcsetattr(fd_, TCSANOW, &keys_);
    key_mode_ = true;
  }
  return ok;
}

}  // namespace vortane
