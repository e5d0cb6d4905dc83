// The port check.
#include "vortane/check_port.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <cstdio>

#include "config/settings.h"
#include "console/console.h"
#include "console/log.h"
#include "console/program_info.h"
#include "modem/dial_back.h"
#include "platform/clock.h"
#include "platform/line_streams.h"
#include "platform/process.h"
#include "platform/serial_device.h"
#include "vortane/fresh_state.h"
#include "vortane/exit.h"
#include "platform/write_all.h"

namespace vortane {
namespace {

constexpr int kAnswerWaitMs = 3000;
// Before INIT goes out, what the line holds is thrown away until it has been
// quiet this long (a late answer to an earlier command included), but for no
// longer than the bound.
constexpr int kQuietMs = 200;
constexpr int kFlushLimitMs = 1000;

// The report goes to standard output, or to standard error when standard
// output is the line; when both are, nowhere: nothing but INIT may reach a
// line.
void Print(const LineStreams& streams, const std::string& line) {
  const int fd = !StreamIsLine(streams, STDOUT_FILENO)   ? STDOUT_FILENO
                 : !StreamIsLine(streams, STDERR_FILENO) ? STDERR_FILENO
                                                         : -1;
  if (fd >= 0) WriteAll(fd, line + "\n");
}

// The received bytes cut into lines at CR and LF, empty ones left out.
std::vector<std::string> Lines(const std::string& received) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : received) {
    if (c == '\r' || c == '\n') {
      if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  return lines;
}

std::string LockText(const DeviceLock& lock) {
  switch (lock.kind) {
    case DeviceLock::Kind::kTaken:
      return "taken (" + lock.path + ")" + (lock.stale.empty() ? "" : ", a stale lock removed (" + lock.stale + ")");
    case DeviceLock::Kind::kAncestor:
      return "held by process " + std::to_string(lock.holder) +
             (lock.holder_name.empty() ? "" : " (" + lock.holder_name + ")") + ", which started this check (" +
             lock.path + ")";
    case DeviceLock::Kind::kHeld: return lock.path + ": " + HeldReason(lock);
    case DeviceLock::Kind::kInDoubt: return lock.doubt;
    case DeviceLock::Kind::kNone: break;
  }
  return lock.err ? "none (" + NoLockWarning(lock) + ")" : "none";
}

// Waits on the line until `until_ms` (monotonic) or a byte arrives on the
// device made with `clock`. True when a stop is pending: the check ends with
// it.
bool WaitOnLineUntil(Clock& clock, int64_t until_ms) {
  const int64_t left = until_ms - MonotonicMs();
  if (left > 0 && clock.IdleUntil(clock.NowMs() + (left < 50 ? left : 50), nullptr)) return true;
  return StopPending();
}

// Throws away what the line holds before INIT is sent, so that only lines
// that come after it are taken for the modem's answer. True when a stop is
// pending.
bool FlushInput(Clock& clock, SerialDevice& device) {
  const int64_t start = MonotonicMs();
  int64_t quiet_since = start;
  for (;;) {
    while (device.DataReady()) {
      device.Receive();
      quiet_since = MonotonicMs();
    }
    const int64_t now = MonotonicMs();
    if (now - quiet_since >= kQuietMs || now - start >= kFlushLimitMs) return false;
    if (WaitOnLineUntil(clock, quiet_since + kQuietMs)) return true;
  }
}

// The check's outcome `code`, with the notes of the configuration's lines.
RunOutcome EndsNoted(int code, EndNotes notes) {
  RunOutcome outcome = EndsWith(code);
  outcome.notes = std::move(notes);
  return outcome;
}

// The check ends with kExitNoPort; `reason`, when there is one, goes after
// the notes of the configuration's lines.
RunOutcome PortUnusable(EndNotes notes, const std::string& reason) {
  fflush(nullptr);
  if (!reason.empty()) notes.push_back(reason);
  return EndsNoted(kExitNoPort, std::move(notes));
}

}  // namespace

bool WantsPortCheck(int argc, const char* const* argv) { return HasOption(argc, argv, "--check-port"); }

std::string AnswerText(const std::string& received) {
  std::string text;
  for (const std::string& line : Lines(received)) {
    if (!text.empty()) text += " / ";
    for (unsigned char c : line) {
      if (c < 0x20 || c >= 0x7f) {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", c);
        text += hex;
      } else {
        text += static_cast<char>(c);
      }
    }
  }
  return text.empty() ? "no answer" : text;
}

bool AnsweredOk(const std::string& received) {
  for (const std::string& line : Lines(received)) {
    size_t end = line.find_last_not_of(' ');
    size_t start = line.find_first_not_of(' ');
    if (line.substr(start, end - start + 1) == "OK") return true;
  }
  return false;
}

std::string ModemLinesText(int lines) {
  auto on = [&](int bit) { return (lines & bit) ? "on" : "off"; };
  return std::string("DCD ") + on(TIOCM_CAR) + ", DSR " + on(TIOCM_DSR) + ", CTS " + on(TIOCM_CTS) + ", DTR " +
         on(TIOCM_DTR);
}

RunOutcome CheckPort(Console& console, Clock& clock, int argc, const char* const* argv, WayOut* way_out) {
  InstallStopSignals();
  // Nothing is written: no trace, whatever the switches say, and no log.
  Options options;
  Configuration config;
  // The lines of vortane.cfg the reader named are said again at the end.
  const Fault read = FreshSettings(console, argc, argv, &options, &config);
  const EndNotes& notes = config.notes;
  if (read) return EndRun(console, read, notes);
  if (!config.port.supported()) return PortUnusable(notes, "Sorry but only Com1 and Com2 are supported.");
  const std::string& init = config.settings.init_string;

  way_out->device = std::make_unique<SerialDevice>(config.port.index, clock);
  SerialDevice& device = *way_out->device;
  dev_t line = 0;
  const LineStreams streams =
      FindLineStreams(CharDeviceOf(device.path(), &line) ? std::vector<dev_t>{line} : std::vector<dev_t>{});
  console.streams.line = streams;
  const bool opened = device.Open();
  Print(streams, "device: " + DescribeDevice(device.path()));
  Print(streams, "lock: " + LockText(device.lock()));
  if (!opened) return PortUnusable(notes, device.OpenFailure());
  // A caller on line (or the check started from the BBS behind a getty)
  // would get the INIT string, and the modem would not answer it.
  if (device.Carrier()) {
    device.Release();
    return PortUnusable(notes, DescribeDevice(device.path()) + ": " + kCarrierUp);
  }

  // A stop ends the check with 128 + the signal's number; the restore hooks
  // put the device back.
  if (FlushInput(clock, device)) return EndsNoted(TakeStop(), notes);
  const std::string command = init + "\r";
  for (unsigned char c : command) device.Send(c);
  std::string received;
  const int64_t start = MonotonicMs();
  for (;;) {
    while (device.DataReady()) received += static_cast<char>(device.Receive());
    if (AnsweredOk(received) || received.find("ERROR") != std::string::npos) break;
    if (MonotonicMs() - start >= kAnswerWaitMs) break;
    if (WaitOnLineUntil(clock, start + kAnswerWaitMs)) return EndsNoted(TakeStop(), notes);
  }
  Print(streams, "answer to " + AnswerText(init) + ": " + AnswerText(received));
  int lines = 0;
  const bool has_lines = device.ModemLines(&lines);
  if (has_lines) {
    Print(streams, "modem lines: " + ModemLinesText(lines));
  } else {
    Print(streams, "modem lines: none (the device has no modem-control lines)");
  }
  device.Release();
  // Without DCD and DTR a call-back can neither hang up nor see the caller
  // answer, whatever the modem says.
  if (!has_lines) return PortUnusable(notes, DescribeDevice(device.path()) + ": " + kNoModemLines);
  fflush(nullptr);
  return EndsNoted(AnsweredOk(received) ? 0 : kExitNoModemAnswer, notes);
}

}  // namespace vortane
