// Test support, built only for the tests and never installed: a library
// preloaded into the built vortane that gives a pseudo-terminal modem-control
// lines. It answers TIOCMGET, TIOCMSET, TIOCMBIS and TIOCMBIC for the
// pseudo-terminals the program opens from the shared file named by
// VORTANE_TEST_MODEM_LINES (modem_lines_test_support.h); every other request, and every
// request when the variable is not set, goes to the system unchanged.
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/modem_lines_test_support.h"

namespace {

using IoctlFn = int (*)(int, unsigned long, ...);

IoctlFn RealIoctl() {
  static IoctlFn real = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
  return real;
}

vortane::testenv::ModemLineState* State() {
  static vortane::testenv::ModemLines lines;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const char* path = getenv(vortane::testenv::kModemLinesVariable);
    if (path) lines.Attach(path);
  }
  return lines.state();
}

bool IsPseudoTerminalMajor(unsigned m) { return m >= 136 && m <= 143; }

// /dev/tty stands for the controlling terminal: the major number of that, from
// the seventh field of /proc/self/stat.
bool ControllingTerminalIsPseudo() {
  FILE* f = fopen("/proc/self/stat", "re");
  if (!f) return false;
  char text[1024];
  const size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = 0;
  const char* close = strrchr(text, ')');
  long long tty = 0;
  if (!close || sscanf(close + 1, " %*c %*d %*d %*d %lld", &tty) != 1 || tty <= 0) return false;
  return IsPseudoTerminalMajor(static_cast<unsigned>((tty >> 8) & 0xfff));
}

// The slave side of a pseudo-terminal (/dev/pts/N), as itself or as /dev/tty.
bool IsPseudoTerminal(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  if (st.st_rdev == makedev(5, 0)) return ControllingTerminalIsPseudo();
  return IsPseudoTerminalMajor(major(st.st_rdev));
}

// The lines the program drives; the others are the modem's.
constexpr int kOutputs = TIOCM_DTR | TIOCM_RTS;

void SetOutputs(vortane::testenv::ModemLineState* s, int outputs) {
  int old = s->lines.load();
  int now;
  do {
    now = (old & ~kOutputs) | (outputs & kOutputs);
    if ((old & TIOCM_DTR) && !(now & TIOCM_DTR) && s->hang_up_on_dtr.load()) now &= ~TIOCM_CAR;
  } while (!s->lines.compare_exchange_weak(old, now));
  if ((old & TIOCM_DTR) && !(now & TIOCM_DTR)) ++s->dtr_drops;
  if (!(old & TIOCM_DTR) && (now & TIOCM_DTR)) ++s->dtr_raises;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  const bool modem_request = request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
  vortane::testenv::ModemLineState* s = modem_request ? State() : nullptr;
  if (!s || !arg || !IsPseudoTerminal(fd)) return RealIoctl()(fd, request, arg);
  int* bits = static_cast<int*>(arg);
  const int lines = s->lines.load();
  switch (request) {
    case TIOCMGET: *bits = lines; break;
    case TIOCMSET: SetOutputs(s, *bits); break;
    case TIOCMBIS: SetOutputs(s, (lines | *bits) & kOutputs); break;
    case TIOCMBIC: SetOutputs(s, (lines & ~*bits) & kOutputs); break;
  }
  return 0;
}
