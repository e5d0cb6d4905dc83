// Stamps and the two append-only text files.
#include "console/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.h"
#include "console/write_fault.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/file_owner.h"
#include "platform/process.h"
#include "platform/write_all.h"
#include "platform/write_path.h"

namespace vortane {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The lines held before the log opens are few (the configuration reader names
// a bounded number of lines itself); the bound only keeps a caller that holds
// lines without end from holding them all.
constexpr size_t kMaxHeld = 1000;

std::string TwoDigits(int n) {
  std::string s;
  s += static_cast<char>('0' + n / 10 % 10);
  s += static_cast<char>('0' + n % 10);
  return s;
}

// One line, one write: the text and CR LF together. A failure is kept as the
// console's write fault, and the line is given up; once one is kept, nothing
// more is written until the top of the program has taken it.
void WriteLine(Console& console, int fd, const std::string& path, const std::string& text) {
  if (KeptWriteFault(console)) return;
  if (!WriteAll(fd, text + "\r\n")) ReportWriteFault(console, IoFault(path, errno));
}

// Opens `path` for appending, without waiting, and only a regular file: a
// FIFO, a device or a link in its place is a failure at once, not a run that
// never starts or a write somewhere else. A new file gets 0666 less the umask,
// so nodes of a group sharing a folder all append to one log.
int OpenNow(const std::string& path, int flags) { return OpenForWrite(path, O_WRONLY | O_APPEND | flags, 0666); }

// A line is one write, but the system can still cut it where it crosses a
// page of the file if the process is killed right then (SIGKILL). When the
// file does not end with a line end, the cut line gets one now, so it stays a
// line of its own and the lines that follow are whole.
void EndCutLine(Console& console, int fd, const std::string& path, const std::string& name) {
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
  int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader < 0) return;
  char last = '\n';
  bool cut = pread(reader, &last, 1, st.st_size - 1) == 1 && last != '\n';
  close(reader);
  if (cut) WriteLine(console, fd, name, "");
}

// The I/O stop's fault for the log or the trace `name` that could not be
// opened; a device or a FIFO in its place is said in words of its own.
Fault NotOpened(const std::string& name, int err) {
  if (err == EINVAL)
    return WithNote(IoFault(name, err), name + " is not a regular file: the log and the trace are written only to files");
  return IoFault(name, err);
}

// Opens `name` for appending into `*fd`, creating it when missing. Reports
// whether it was created. With `end_cut_line`, a cut last line is ended first;
// not in a log shared with other programs, which may write a line in pieces.
Fault OpenAppend(Console& console, const std::string& name, bool end_cut_line, int* out, bool* created) {
  // Through this user's own link only; for another user's the run stops as
  // for a file it may not write (the stop names the link's owner).
  const WriteTarget target = ResolveForWrite(name);
  if (!target.refusal.empty()) return IoFault(name, EACCES);
  const std::string& path = target.path;
  int fd = OpenNow(path, 0);
  if (fd >= 0) {
    *created = false;
  } else {
    if (errno != ENOENT) return NotOpened(name, errno);
    fd = OpenNow(path, O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) {  // another node created it meanwhile
      fd = OpenNow(path, 0);
      *created = false;
    } else {
      *created = true;
    }
    if (fd < 0) return NotOpened(name, errno);
    // Made by root, the file is the folder owner's, as the BBS's other files.
    if (*created) TakeFolderOwner(fd, path);
  }
  *out = fd;
  if (!*created && end_cut_line) EndCutLine(console, fd, path, name);
  return NoFault();
}

// Every control character (00h to 1Fh, and 7Fh) becomes a blank, so the line
// keeps its length. Names and numbers from record fields carry NULs, and a
// caller's bytes or a table's line may carry anything: an escape sequence would
// drive the terminal of whoever reads the file, and a CR or LF would forge a
// line.
std::string Blanked(std::string text) {
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return text;
}

// The date part of a stamp for the moment `t`.
std::string DateOf(const LogSettings& settings, const DosDateTime& t) {
  if (!settings.maxi_log) {
    return std::to_string(t.year - 1900) + "/" + std::to_string(t.month) + "/" + std::to_string(t.day) + "  ";
  }
  int month = (t.month >= 1 && t.month <= 12) ? t.month : 1;
  return "+ " + TwoDigits(t.day) + " " + kMonths[month - 1] + " ";
}

}  // namespace

std::string LogStamp(const Console& console) {
  // The clock is read once, so a stamp taken at midnight never pairs one
  // day's date with the next day's time.
  const DosDateTime t = console.clock->Now();
  const LogSettings& settings = console.log.settings;
  std::string stamp = DateOf(settings, t) + TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
  if (settings.maxi_log && settings.shared_log) stamp += " VTN ";
  return stamp;
}

void LogWrite(Console& console, const std::string& text) {
  LogState& log = console.log;
  if (log.log_fd < 0) return;
  const std::string line = Blanked(text.substr(0, 255));
  WriteLine(console, log.log_fd, log.log_path, line);
  const LogLineObserver& observer = console.log_observer;
  if (observer.see) observer.see(observer.context, line);
}

void LogLine(Console& console, const std::string& message) { LogWrite(console, LogStamp(console) + message); }

void LogLater(Console& console, const std::string& message) {
  LogState& log = console.log;
  if (log.log_fd >= 0) {
    LogWrite(console, LogStamp(console) + message);
  } else if (log.held.size() < kMaxHeld) {
    log.held.push_back(message);
  }
}

void LogHeldLines(Console& console) {
  std::vector<std::string> held;
  held.swap(console.log.held);
  for (const std::string& message : held) LogWrite(console, LogStamp(console) + message);
}

void TraceWrite(Console& console, const std::string& text) {
  LogState& log = console.log;
  if (log.trace_fd < 0) return;
  WriteLine(console, log.trace_fd, log.trace_path, Blanked(text));
}

void LogStreamLoss(Console& console, const std::string& line) {
  LogLater(console, " " + line + ".");
  TraceWrite(console, line);
}

void LogIoStop(Console& console, const std::string& file, const std::string& line) {
  const LogState& log = console.log;
  if (log.log_fd < 0 || file == log.log_path) return;
  const std::string copy = Blanked(line.substr(0, 255));
  const std::string text = LogStamp(console) + " " + copy + "\r\n";
  ssize_t n;
  do {
    n = write(log.log_fd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
}

Fault OpenTrace(Console& console) {
  LogState& log = console.log;
  bool created = false;
  log.trace_path = HostPath(kTraceFileName);
  if (Fault fault = OpenAppend(console, log.trace_path, true, &log.trace_fd, &created)) return fault;
  // The configuration is not read yet, so this stamp is always the plain one.
  bool maxi = log.settings.maxi_log;
  log.settings.maxi_log = false;
  std::string stamp = LogStamp(console);
  log.settings.maxi_log = maxi;
  if (created) {
    std::string rule(47, '=');
    TraceWrite(console, rule);
    TraceWrite(console, stamp + "  Creating debug file.");
    TraceWrite(console, rule);
  } else {
    std::string rule(46, '=');
    TraceWrite(console, rule);
    TraceWrite(console, stamp + "  Appending existing debug file.");
    TraceWrite(console, rule);
  }
  return NoFault();
}

void UseLogSettings(Console& console, const LogSettings& settings) { console.log.settings = settings; }

void FreshLog(Console& console) { console.log = LogState{}; }

Fault OpenLog(Console& console) {
  LogState& log = console.log;
  bool created = false;
  log.log_path = HostPath(log.settings.file_name);
  return OpenAppend(console, log.log_path, !log.settings.shared_log, &log.log_fd, &created);
}

void CloseTrace(Console& console) {
  LogState& log = console.log;
  if (log.trace_fd >= 0) close(log.trace_fd);
  log.trace_fd = -1;
}

const char* TruthText(bool value) { return value ? "TRUE" : "FALSE"; }

void CloseLog(Console& console) {
  LogState& log = console.log;
  if (log.log_fd >= 0) close(log.log_fd);
  log.log_fd = -1;
}

}  // namespace vortane
