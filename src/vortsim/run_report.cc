// Gathering and printing the rehearsal report.
#include "vortsim/run_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/log.h"
#include "platform/dos_names.h"
#include "sim/sim_modem.h"
#include "sim/sim_transcript.h"
#include "vortsim/record_diff.h"

namespace vortane {
namespace {

// The report shows at most this much of the log.
constexpr size_t kMaxLogBytes = 1024 * 1024;

void KeepLogLine(void* context, const std::string& line) {
  WatchedLines& w = *static_cast<WatchedLines*>(context);
  const size_t bytes = line.size() + 2;  // with its CR LF
  if (w.left_out == 0 && w.bytes + bytes <= kMaxLogBytes) {
    w.lines.push_back(line);
    w.bytes += bytes;
  } else {
    w.left_out += bytes;
  }
}

// The remainder is padded to three digits: 12050 ms gives "12.050 s", not "12.50 s".
std::string Seconds(int64_t ms) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%" PRId64 ".%03" PRId64 " s", ms / 1000, ms % 1000);
  return buf;
}

// Reads up to `max` bytes of `path` from `offset` on; false with the reason when
// the file cannot be read.
bool ReadPart(const std::string& path, off_t offset, size_t max, std::string* out, size_t* left_out,
              std::string* error) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOCTTY keeps a
  // terminal device from becoming the controlling terminal.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = strerror(errno);
    return false;
  }
  off_t size = lseek(fd, 0, SEEK_END);
  // A pipe cannot seek and ends here with an error instead of being read.
  if (size < 0 || lseek(fd, offset, SEEK_SET) < 0) {
    *error = strerror(errno);
    close(fd);
    return false;
  }
  // An offset at or behind the end is no error: the result is empty and the call succeeds.
  size_t want = size > offset ? static_cast<size_t>(size - offset) : 0;
  if (left_out) *left_out = want > max ? want - max : 0;
  if (want > max) want = max;
  out->resize(want);
  size_t done = 0;
  // read may deliver less than asked for, so the loop goes on until all is there. A signal only
  // repeats the call, and a result of 0 means the file has become shorter since its size was
  // taken.
  while (done < want) {
    ssize_t n = read(fd, out->data() + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  // Cuts off the zero bytes that the first resize put in place of data that never came.
  out->resize(done);
  close(fd);
  return true;
}

}  // namespace

void WatchLogLines(Console& console, WatchedLines* watched) {
  *watched = WatchedLines{};
  console.log_observer = LogLineObserver{KeepLogLine, watched};
}

std::string ExitMeaning(int code) {
  switch (code) {
    case 0: return "normal end: validated, hung up while asked for the number, or not connected";
    case 1: return "the last-caller file cannot be opened";
    case 2: return "vortane.cfg not found in the current directory";
    case 3: return "the caller's number is listed as bad";
    case 4: return "another user already has the number";
    case 5: return "long distance, and LD is not set";
    case 6: return "wrong password after the call-back";
    case 7: return "the port is not COM1 or COM2, the serial driver is missing, or the carrier never dropped";
    case 100: return "an input/output error";
    case kRehearsalLimitExitCode:
      return "the rehearsal was stopped: the run was still going after " +
             std::to_string(kRehearsalLimitMs / 3600000) + " hours of simulated time";
    default: break;
  }
  // A code of 129 to 159 is 128 plus the signal's number: 143 gives 15, SIGTERM. A signal without
  // a name in the list is shown by its number alone, as 137 gives "signal 9".
  if (code > 128 && code < 160) {
    int signo = code - 128;
    const char* name = signo == 1 ? " (SIGHUP)" : signo == 2 ? " (SIGINT)" : signo == 3 ? " (SIGQUIT)" : signo == 15 ? " (SIGTERM)" : "";
    return "stopped by signal " + std::to_string(signo) + name;
  }
  return "not an exit code of vortane";
}

RunFacts GatherRunFacts(int exit_code, const Console& console, const WatchedLines& watched,
                        const std::string& info_file, const std::optional<UserRecord>& first_read,
                        const SimModem& modem, int64_t elapsed_ms) {
  RunFacts f;
  f.exit_code = exit_code;
  f.elapsed_ms = elapsed_ms;
  f.dial_commands = modem.dial_commands();
  f.dial_times = modem.dial_times();

  f.log_path = console.log.log_path;
  f.log_opened = !console.log.log_path.empty();
  if (f.log_opened) {
    f.log_lines = watched.lines;
    f.log_bytes_left_out = watched.left_out;
  }

  f.info_file = info_file;
  f.record_read = first_read.has_value();
  if (f.record_read) {
    f.record_before = *first_read;
    std::string bytes;
    if (!ReadPart(HostPath(info_file), 0, kRecordSize, &bytes, nullptr, &f.record_error)) {
      // the reason is in record_error
    } else if (bytes.size() < kRecordSize) {
      f.record_error = "it holds no whole record";
    } else {
      f.record_now_read = true;
      for (size_t i = 0; i < kRecordSize; ++i) f.record_now.bytes[i] = static_cast<uint8_t>(bytes[i]);
    }
  }
  return f;
}

std::string RunReport(const RunFacts& f) {
  std::string out;
  out += "Exit code " + std::to_string(f.exit_code) + ": " + ExitMeaning(f.exit_code) + ".\n";
  out += "Simulated time: " + Seconds(f.elapsed_ms) + ".\n";

  out += "Dial commands:";
  if (f.dial_commands.empty()) out += " none";
  out += "\n";
  for (size_t i = 0; i < f.dial_commands.size(); ++i) {
    // Times belong to commands by index; a command without a time is shown at 0.000 s.
    int64_t at = i < f.dial_times.size() ? f.dial_times[i] : 0;
    out += "  at " + Seconds(at) + "  " + EscapeBytes(f.dial_commands[i]) + "\n";
  }

  if (!f.log_opened) {
    out += "Log: not opened by this run.\n";
  } else {
    out += "Log lines written by this run (" + f.log_path + "):";
    if (f.log_lines.empty()) out += " none";
    out += "\n";
    for (const std::string& line : f.log_lines) out += "  " + Cp437Text(line) + "\n";
    if (f.log_bytes_left_out > 0) out += "  ... and " + std::to_string(f.log_bytes_left_out) + " more bytes\n";
  }

  out += "Last-caller record (" + Cp437Text(f.info_file) + "):";
  // The order matters: record_now and record_error mean something only when the run had read a
  // record to compare with.
  if (!f.record_read) {
    out += " record not read.\n";
  } else if (!f.record_now_read) {
    out += " cannot be read back: " + f.record_error + ".\n";
  } else {
    std::vector<std::string> changes = RecordChanges(f.record_before, f.record_now);
    out += changes.empty() ? " unchanged.\n" : "\n";
    for (const std::string& c : changes) out += "  " + c + "\n";
  }

  // A rule that never fired is most often a typing mistake in its text.
  if (!f.unused_lines.empty()) {
    out += "Scenario lines never used:\n";
    for (const std::string& line : f.unused_lines) out += "  " + line + "\n";
  }
  return out;
}

}  // namespace vortane
