// The lock file of a serial device.
#include "platform/device_lock.h"
#include "platform/write_all.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vortane {
namespace {

// Reads at most `max` bytes of a small file; false when it cannot be opened.
bool ReadSmall(const std::string& path, size_t max, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char buf[256];
  while (out->size() < max) {
    ssize_t n = read(fd, buf, std::min(sizeof buf, max - out->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// The process id a lock file holds: blanks, digits, then blanks or a line end
// only. 0 when it holds none.
pid_t HolderOf(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long long pid = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10) {
    pid = pid * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')) ++i;
  if (digits == 0 || i != text.size() || pid <= 0 || pid > 0x7fffffff) return 0;
  return static_cast<pid_t>(pid);
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

std::string CommandName(pid_t pid) {
  std::string name;
  if (!ReadSmall("/proc/" + std::to_string(pid) + "/comm", 64, &name)) return "";
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  return name;
}

// The parent of `pid` from /proc, or 0 when it cannot be read.
pid_t ParentOf(pid_t pid) {
  std::string stat;
  if (!ReadSmall("/proc/" + std::to_string(pid) + "/stat", 1024, &stat)) return 0;
  // "PID (COMMAND) STATE PPID ...": the command may hold blanks and brackets.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  int ppid = 0;
  char state = 0;
  if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return 0;
  return ppid;
}

std::string PidText(pid_t pid) {
  char buf[16];
  snprintf(buf, sizeof buf, "%10d\n", static_cast<int>(pid));
  return buf;
}


DeviceLock NoLock(DeviceLock lock, int err, const std::string& what) {
  lock.kind = DeviceLock::Kind::kNone;
  lock.err = err;
  lock.notes.push_back(what + ": " + strerror(err) + ": the line is used without a lock");
  return lock;
}

// Makes the lock file in one step: a temporary file holding the process id,
// linked to the lock's name. 0, EEXIST when the lock is there already, or the
// error that kept it from being made.
int LinkLock(const std::string& folder, const std::string& path) {
  const std::string temp = folder + "/LTMP." + std::to_string(getpid());
  unlink(temp.c_str());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  bool written = WriteAll(fd, PidText(getpid()));
  int err = written ? 0 : (errno ? errno : EIO);
  close(fd);
  if (written && link(temp.c_str(), path.c_str()) != 0) err = errno;
  unlink(temp.c_str());
  return err;
}

}  // namespace

std::string LockFileName(const std::string& device) {
  std::string name = device;
  if (name.starts_with("/dev/")) {
    name = name.substr(5);
  } else if (name.starts_with("/")) {
    name = name.substr(1);
  }
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

bool IsAncestor(pid_t pid) {
  pid_t p = getppid();
  for (int depth = 0; p > 0 && depth < 4096; ++depth) {
    // init is everybody's ancestor: a lock that names it is no BBS's.
    if (p == 1) break;
    if (p == pid) return true;
    p = ParentOf(p);
  }
  return false;
}

std::string HeldReason(const DeviceLock& lock) {
  std::string reason = "in use by process " + std::to_string(lock.holder);
  if (!lock.holder_name.empty()) reason += " (" + lock.holder_name + ")";
  return reason;
}

DeviceLock TakeDeviceLock(const std::string& folder, const std::string& device) {
  DeviceLock lock;
  lock.path = folder + "/" + LockFileName(device);
  // A few rounds: a stale lock removed here may be taken by another program
  // before this one links its own.
  for (int round = 0; round < 4; ++round) {
    std::string text;
    if (ReadSmall(lock.path, 128, &text)) {
      const pid_t pid = HolderOf(text);
      if (pid == getpid()) {
        lock.kind = DeviceLock::Kind::kTaken;
        lock.notes.push_back("lock " + lock.path + " is this run's own");
        return lock;
      }
      if (pid != 0 && Alive(pid)) {
        lock.holder = pid;
        lock.holder_name = CommandName(pid);
        if (IsAncestor(pid)) {
          lock.kind = DeviceLock::Kind::kAncestor;
          lock.notes.push_back("lock " + lock.path + " held by process " + std::to_string(pid) +
                               (lock.holder_name.empty() ? "" : " (" + lock.holder_name + ")") +
                               ", which started this run: the line is used as it is");
        } else {
          lock.kind = DeviceLock::Kind::kHeld;
          lock.notes.push_back("lock " + lock.path + ": " + HeldReason(lock));
        }
        return lock;
      }
      // Stale: its process is gone, or it names none.
      if (unlink(lock.path.c_str()) != 0 && errno != ENOENT) return NoLock(lock, errno, "stale lock " + lock.path);
      lock.notes.push_back("stale lock " + lock.path + " removed (" +
                           (pid ? "process " + std::to_string(pid) + " is gone" : std::string("no process id")) +
                           ")");
    } else if (errno != ENOENT) {
      return NoLock(lock, errno, lock.path);
    }
    const int err = LinkLock(folder, lock.path);
    if (err == 0) {
      lock.kind = DeviceLock::Kind::kTaken;
      lock.notes.push_back("lock " + lock.path + " taken");
      return lock;
    }
    if (err != EEXIST) return NoLock(lock, err, folder);
  }
  return NoLock(lock, EEXIST, lock.path);
}

void RemoveDeviceLock(const std::string& path) {
  std::string text;
  if (ReadSmall(path, 128, &text) && HolderOf(text) == getpid()) unlink(path.c_str());
}

}  // namespace vortane
