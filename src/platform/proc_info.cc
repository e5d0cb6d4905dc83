// Reading /proc/PID.
#include "platform/proc_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vortane {
namespace {

std::string ProcPath(pid_t pid, const char* what) { return "/proc/" + std::to_string(pid) + "/" + what; }

// The fields of /proc/PID/stat behind the command: "PID (COMMAND) STATE PPID
// ...", where the command may hold blanks and brackets.
bool StateAndParent(pid_t pid, char* state, pid_t* parent) {
  // The last bracket is the one that ends the command, since only the state and numbers follow it.
  // For "7 (a) b) S 1" the scan starts at " S 1" and gives state S and parent 1; the first bracket
  // would have given "b" as the state.
  std::string stat;
  if (!ReadSmallFile(ProcPath(pid, "stat"), 1024, &stat)) return false;
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  int ppid = 0;
  if (sscanf(stat.c_str() + close + 1, " %c %d", state, &ppid) != 2) return false;
  *parent = ppid;
  return true;
}

// The pseudo-terminal slaves are majors 136 to 143; the master multiplexer
// (/dev/ptmx, and the ptmx of a devpts mount) is 5,2.
constexpr unsigned kPtySlaveMajor = 136;
constexpr unsigned kPtySlaveMajors = 8;
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;

bool IsPtmx(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == kPtmxMajor && minor(st.st_rdev) == kPtmxMinor;
}

// The "tty-index:" line of a master's /proc/PID/fdinfo/FD.
bool MasterNumber(pid_t pid, const char* fd, unsigned* number) {
  std::string info;
  if (!ReadSmallFile(ProcPath(pid, "fdinfo/") + fd, 1024, &info)) return false;
  size_t at = info.find("tty-index:");
  return at != std::string::npos && sscanf(info.c_str() + at + 10, " %u", number) == 1;
}

}  // namespace

bool ReadSmallFile(const std::string& path, size_t max, std::string* out) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  out->clear();
  char buf[256];
  while (out->size() < max) {
    // The smaller of the two sizes keeps the result within `max`: with 300 wanted and 256 read,
    // the next read asks for 44. A longer file is cut without notice.
    ssize_t n = read(fd, buf, std::min(sizeof buf, max - out->size()));
    if (n < 0 && errno == EINTR) continue;
    // An error here ends the reading as the end of the file does: the result is still true, with
    // the bytes that came before.
    if (n <= 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

pid_t ParentOf(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  return StateAndParent(pid, &state, &parent) ? parent : 0;
}

std::vector<pid_t> Ancestors() {
  std::vector<pid_t> ancestors;
  for (pid_t p = getppid(); p > 1 && ancestors.size() < 4096; p = ParentOf(p)) ancestors.push_back(p);
  return ancestors;
}

std::string CommandName(pid_t pid) {
  std::string name;
  if (!ReadSmallFile(ProcPath(pid, "comm"), 64, &name)) return "";
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  return name;
}

bool IsStopped(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  // T is a stop by a signal, t a stop by a tracer.
  return StateAndParent(pid, &state, &parent) && (state == 'T' || state == 't');
}

bool UsersOf(pid_t pid, uid_t* real, uid_t* effective) {
  std::string status;
  if (!ReadSmallFile(ProcPath(pid, "status"), 4096, &status)) return false;
  // The newline in front ties the match to the start of a line. The 5 added below is the length of
  // "\nUid:", which leaves the real and then the effective user to scan.
  size_t at = status.find("\nUid:");
  if (at == std::string::npos) return false;
  unsigned r = 0, e = 0;
  if (sscanf(status.c_str() + at + 5, " %u %u", &r, &e) != 2) return false;
  *real = r;
  *effective = e;
  return true;
}

bool TerminalInStat(const std::string& stat, dev_t* device) {
  // "PID (COMMAND) STATE PPID PGRP SESSION TTY_NR ...", the command holding
  // anything, brackets included.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  char state = 0;
  int ppid = 0, pgrp = 0, session = 0;
  long long tty = 0;
  if (sscanf(stat.c_str() + close + 1, " %c %d %d %d %lld", &state, &ppid, &pgrp, &session, &tty) != 5) return false;
  if (tty <= 0 || tty > 0xffffffffLL) return false;
  // The kernel's encoding: minor in bits 0-7 and 20-31, major in bits 8-19.
  const unsigned long long n = static_cast<unsigned long long>(tty);
  *device = makedev(static_cast<unsigned>((n >> 8) & 0xfff), static_cast<unsigned>((n & 0xff) | ((n >> 12) & 0xfff00)));
  return true;
}

bool ControllingTerminalOf(pid_t pid, dev_t* device) {
  std::string stat;
  return ReadSmallFile(ProcPath(pid, "stat"), 1024, &stat) && TerminalInStat(stat, device);
}

dev_t DevTtyNumber() { return makedev(5, 0); }

bool HasDeviceOpen(pid_t pid, dev_t device) {
  const std::string folder = ProcPath(pid, "fd");
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  // A descriptor opened as /dev/tty is the process's controlling terminal.
  dev_t terminal = 0;
  const bool has_terminal = ControllingTerminalOf(pid, &terminal);
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    // The link leads to the open file itself, whatever name opened it.
    struct stat st{};
    if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode)) continue;
    const dev_t open_on = st.st_rdev == DevTtyNumber() && has_terminal ? terminal : st.st_rdev;
    if (open_on == device) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool PtyNumberOf(int fd, unsigned* number) {
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned maj = major(st.st_rdev);
  if (maj < kPtySlaveMajor || maj >= kPtySlaveMajor + kPtySlaveMajors) return false;
  *number = (maj - kPtySlaveMajor) * 256 + minor(st.st_rdev);
  return true;
}

bool HasPtyMasterOpen(pid_t pid, unsigned number) {
  const std::string folder = ProcPath(pid, "fd");
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    struct stat st{};
    unsigned n = 0;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && IsPtmx(st) && MasterNumber(pid, e->d_name, &n) && n == number) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace vortane
