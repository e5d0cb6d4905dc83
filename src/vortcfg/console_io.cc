// Console input and output of the configuration creator.
#include "vortcfg/console_io.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"
#include "platform/write_all.h"

namespace vortane {
namespace {

constexpr int kEndOfInput = -1;
constexpr char kCtrlZ = 0x1A;

// The terminal's settings while the Y/N key is read: put back when the key
// has been read, and by the end of the process should it come in the middle
// of it.
struct SavedTerminal {
  int fd = -1;
  bool changed = false;
  termios settings{};
};

void RestoreAtExit(void* saved);

void RestoreTerminal(SavedTerminal* saved) {
  if (!saved->changed) return;
  tcsetattr(saved->fd, TCSANOW, &saved->settings);
  saved->changed = false;
  RemoveRestoreHook(RestoreAtExit, saved);
}

void RestoreAtExit(void* saved) { RestoreTerminal(static_cast<SavedTerminal*>(saved)); }

// Waits until `fd` has input; true when a stop is pending instead. The stop
// signals are held back until the wait itself lets them in, so none can slip
// in between the look and the wait.
bool WaitForInput(int fd) {
  sigset_t stops, old;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  sigaddset(&stops, SIGQUIT);
  for (;;) {
    sigprocmask(SIG_BLOCK, &stops, &old);
    if (StopPending()) {
      sigprocmask(SIG_SETMASK, &old, nullptr);
      return true;
    }
    pollfd p{fd, POLLIN, 0};
    int n = ppoll(&p, 1, nullptr, &old);
    int poll_errno = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (n < 0 && poll_errno == EINTR) continue;
    return false;  // input, its end, an error: the read tells which
  }
}

// One byte, or kEndOfInput at the end of input, on a read error (a terminal
// that has gone away) or when a stop is pending (the caller looks which).
int RawByte(const ConsoleInput& in) {
  for (;;) {
    if (WaitForInput(in.fd)) return kEndOfInput;
    unsigned char c;
    ssize_t n = read(in.fd, &c, 1);
    if (n == 1) return c;
    // Interrupted, or a descriptor left non-blocking: wait again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kEndOfInput;
  }
}

// The next byte after the line-end bytes that belong to what was read before.
int NextByte(ConsoleInput* in) {
  for (;;) {
    int c = RawByte(*in);
    if (c == kEndOfInput) return c;
    if (in->skip_lf) {
      in->skip_lf = false;
      if (c == '\n') continue;
    }
    if (in->skip_line_end) {
      in->skip_line_end = false;
      if (c == '\n') continue;
      if (c == '\r') {
        in->skip_lf = true;
        continue;
      }
    }
    return c;
  }
}

bool IsYesNo(int c, bool* yes) {
  if (c == 'Y' || c == 'y') {
    *yes = true;
    return true;
  }
  if (c == 'N' || c == 'n') {
    *yes = false;
    return true;
  }
  return false;
}

bool ReadKeyFromTerminal(ConsoleInput* in, SavedTerminal* saved, bool* yes) {
  termios keys = saved->settings;
  keys.c_lflag &= ~(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  AddRestoreHook(RestoreAtExit, saved);
  saved->fd = in->fd;
  saved->changed = true;
  // TCSANOW keeps keys typed ahead, as a key press that came early still counts.
  tcsetattr(in->fd, TCSANOW, &keys);
  bool got = false;
  for (;;) {
    int c = RawByte(*in);
    if (c == kEndOfInput) break;
    if (IsYesNo(c, yes)) {
      got = true;
      break;
    }
  }
  RestoreTerminal(saved);
  return got;
}

}  // namespace

ConsoleInput OpenConsoleInput(int fd) {
  ConsoleInput in;
  in.fd = fd;
  in.is_terminal = isatty(fd) == 1;
  return in;
}

void ConsoleWrite(int fd, const std::string& text) { WriteAll(fd, text); }

void ClearScreen(int fd) {
  if (isatty(fd) == 1) ConsoleWrite(fd, "\x1b[H\x1b[2J");
}

bool ReadAnswerLine(ConsoleInput* in, std::string* line) {
  line->clear();
  bool any = false;
  for (;;) {
    int c = NextByte(in);
    if (c == kEndOfInput) return any;
    any = true;
    if (c == '\n') return true;
    // A CR ends the line too, on a terminal as well: kept in an answer it would
    // split that line of the file in two when vortane reads it.
    if (c == '\r') {
      in->skip_lf = true;
      return true;
    }
    // A Ctrl-Z would end vortane's reading of the file at that point, so it
    // never gets into an answer.
    if (c == kCtrlZ) continue;
    if (line->size() < kMaxAnswerLength) line->push_back(static_cast<char>(c));
  }
}

bool ReadYesNoKey(ConsoleInput* in, bool* yes) {
  SavedTerminal saved;
  if (in->is_terminal && tcgetattr(in->fd, &saved.settings) == 0) return ReadKeyFromTerminal(in, &saved, yes);
  // From a pipe or a file: the letter may stand on a line of its own, so one
  // line end right behind it is taken with it.
  for (;;) {
    int c = NextByte(in);
    if (c == kEndOfInput) return false;
    if (IsYesNo(c, yes)) {
      in->skip_line_end = true;
      return true;
    }
  }
}

}  // namespace vortane
