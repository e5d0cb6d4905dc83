// The lock file of a serial device.
#include "platform/device_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_owner.h"
#include "platform/proc_info.h"
#include "platform/write_all.h"

namespace vortane {
namespace {

// What stands at a lock's name.
struct Found {
  enum class What {
    kNothing,     // no entry
    kLock,        // a regular file: `text` holds its first bytes
    kOther,       // anything else: `other` says what
    kUnreadable,  // an entry that cannot be read: `err`
    kHidden,      // the folder does not let us look: `err`
  };
  What what = What::kNothing;
  std::string text;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string other;
  int err = 0;
  bool Same(const Found& f) const { return what == What::kLock && f.what == What::kLock && dev == f.dev && ino == f.ino; }
};

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

// Looks at `path` without following a link and without opening anything but a
// regular file: opening a device can raise and drop its DTR, or make it the
// controlling terminal.
Found LookAt(const std::string& path) {
  Found f;
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      f.what = Found::What::kHidden;
      f.err = errno;
    }
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    f.what = Found::What::kOther;
    f.other = KindOf(st.st_mode);
    return f;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return f;  // gone since
    if (errno == ELOOP) {
      f.what = Found::What::kOther;
      f.other = KindOf(S_IFLNK);
    } else {
      f.what = Found::What::kUnreadable;
      f.err = errno;
    }
    return f;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    f.what = Found::What::kOther;
    f.other = KindOf(st.st_mode);
    close(fd);
    return f;
  }
  f.what = Found::What::kLock;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  char buf[128];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf - f.text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) f.text.append(buf, static_cast<size_t>(n));
    if (n <= 0 || f.text.size() >= sizeof buf) break;
  }
  close(fd);
  return f;
}

// The process id a lock file holds: its leading blanks and digits (ASCII),
// whatever follows them ("      1234\nmgetty", "00000001234", "1234 modem
// root", as other programs write them); or, for a file of exactly four bytes
// that is no such text, the binary id of the older programs. 0 when it holds
// none.
pid_t HolderOf(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long long pid = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Beyond any process id: the text names none.
    if (pid <= 0x7fffffff) pid = pid * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  // Four bytes are the binary form unless they are the plain text form
  // (digits, then blanks or a line end only), as "123\n".
  if (text.size() == sizeof(int32_t)) {
    size_t end = i;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\n' || text[end] == '\r')) ++end;
    if (digits == 0 || end != text.size()) {
      int32_t binary = 0;
      memcpy(&binary, text.data(), sizeof binary);
      return binary > 0 ? static_cast<pid_t>(binary) : 0;
    }
  }
  if (digits > 0 && pid > 0 && pid <= 0x7fffffff) return static_cast<pid_t>(pid);
  return 0;
}

// What the sysop does about a stale lock this run cannot take over.
std::string ByHand(const std::string& path) { return "; remove it by hand: rm " + path; }

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

std::string PidText(pid_t pid) {
  char buf[16];
  snprintf(buf, sizeof buf, "%10d\n", static_cast<int>(pid));
  return buf;
}

DeviceLock NoLock(DeviceLock lock, int err) {
  lock.kind = DeviceLock::Kind::kNone;
  lock.err = err;
  lock.notes.push_back(FolderOf(lock.path) + ": " + strerror(err) + ": the line is used without a lock");
  return lock;
}

DeviceLock InDoubt(DeviceLock lock, const std::string& why) {
  lock.kind = DeviceLock::Kind::kInDoubt;
  lock.doubt = why;
  lock.notes.push_back(why);
  return lock;
}

// This run's lock before it is in place: a file of its own in the lock folder,
// under a name nobody else can choose, holding this process's id. Removed at
// the end unless it went into place.
class OwnLock {
 public:
  explicit OwnLock(std::string folder) : folder_(std::move(folder)) {}
  ~OwnLock() {
    if (!name_.empty()) unlink(name_.c_str());
  }
  OwnLock(const OwnLock&) = delete;
  OwnLock& operator=(const OwnLock&) = delete;

  // Makes the file once; false with `err()` when no file can be made.
  bool Make() {
    if (!name_.empty()) return true;
    std::string name = folder_ + "/LTMP.XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      err_ = errno;
      return false;
    }
    struct stat st{};
    bool made = fchmod(fd, 0644) == 0 && WriteAll(fd, PidText(getpid())) && fstat(fd, &st) == 0;
    if (!made) err_ = errno ? errno : EIO;
    close(fd);
    if (!made) {
      unlink(name.c_str());
      return false;
    }
    name_ = name;
    ino_ = st.st_ino;
    dev_ = st.st_dev;
    return true;
  }
  const std::string& name() const { return name_; }
  int err() const { return err_; }
  bool IsMine(const Found& f) const { return f.what == Found::What::kLock && f.dev == dev_ && f.ino == ino_; }
  // The file went into place (or is not ours any more): it is not removed.
  void Forget() { name_.clear(); }

 private:
  std::string folder_;
  std::string name_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  int err_ = 0;
};

enum class Claim {
  kTaken,    // this run's lock stands where the stale one stood
  kChanged,  // something else stood there by then; it is back in its place
  kGone,     // the stale lock went meanwhile
  kFailed,   // it cannot be taken over: `*err`
  kLost,     // what came back is not this run's own file: nothing more is touched
};

// Takes over the stale lock `judged` at `path`: this run's lock and whatever
// stands at `path` change places in one step, so the name never stands empty
// for another program to take, and what came out is looked at again. Only
// when it is still the stale lock that was judged is it removed; a lock that
// another program put there in the meantime goes back in one step.
Claim TakeOver(OwnLock& own, const std::string& path, const Found& judged, int* err) {
  if (renameat2(AT_FDCWD, own.name().c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
    *err = errno;
    return errno == ENOENT ? Claim::kGone : Claim::kFailed;
  }
  const Found out = LookAt(own.name());
  if (out.Same(judged) && out.text == judged.text) {
    unlink(own.name().c_str());
    own.Forget();
    return Claim::kTaken;
  }
  if (renameat2(AT_FDCWD, own.name().c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
    rename(own.name().c_str(), path.c_str());  // over this run's own lock, in one step too
    own.Forget();
    return Claim::kLost;
  }
  if (!own.IsMine(LookAt(own.name()))) {
    own.Forget();
    return Claim::kLost;
  }
  return Claim::kChanged;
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
  // init is everybody's ancestor and none of these: a lock that names it is no
  // BBS's.
  const std::vector<pid_t> ancestors = Ancestors();
  return std::find(ancestors.begin(), ancestors.end(), pid) != ancestors.end();
}

std::string HeldReason(const DeviceLock& lock) {
  std::string reason = "in use by process " + std::to_string(lock.holder);
  if (!lock.holder_name.empty()) reason += " (" + lock.holder_name + ")";
  return reason;
}

std::string LockRefusal(const DeviceLock& lock) {
  if (lock.kind == DeviceLock::Kind::kHeld) return HeldReason(lock);
  if (lock.kind == DeviceLock::Kind::kInDoubt) return lock.doubt;
  return {};
}

std::string NoLockWarning(const DeviceLock& lock) {
  if (lock.kind != DeviceLock::Kind::kNone || lock.err == 0) return {};
  return "no lock can be made in " + FolderOf(lock.path) + " (" + strerror(lock.err) +
         "): the line is used without one";
}


DeviceLock TakeDeviceLock(const std::string& folder, const std::string& device, void (*stale_pause)()) {
  DeviceLock lock;
  lock.path = folder + "/" + LockFileName(device);
  OwnLock own(folder);
  // A few rounds: the lock may change between a look and what is done about it.
  for (int round = 0; round < 4; ++round) {
    const Found found = LookAt(lock.path);
    if (found.what == Found::What::kOther) return InDoubt(lock, lock.path + " is " + found.other + ", not a lock file");
    if (found.what == Found::What::kUnreadable) {
      return InDoubt(lock, "lock " + lock.path + " cannot be read: " + strerror(found.err));
    }
    if (found.what == Found::What::kHidden) {
      // A folder that cannot even be searched takes no file either.
      if (!own.Make()) return NoLock(lock, own.err());
      return InDoubt(lock, "lock " + lock.path + " cannot be looked at: " + strerror(found.err));
    }
    if (found.what == Found::What::kNothing) {
      if (!own.Make()) return NoLock(lock, own.err());
      if (link(own.name().c_str(), lock.path.c_str()) == 0) {
        lock.kind = DeviceLock::Kind::kTaken;
        lock.notes.push_back("lock " + lock.path + " taken");
        return lock;
      }
      if (errno == EEXIST) continue;  // another program was quicker
      return InDoubt(lock, "lock " + lock.path + " cannot be made: " + strerror(errno));
    }

    const pid_t pid = HolderOf(found.text);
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
    const std::string why = pid ? "process " + std::to_string(pid) + " is gone" : "no process id";
    const std::string stale = "stale lock " + lock.path + " (" + why + ")";
    if (!own.Make()) return InDoubt(lock, stale + " cannot be removed: " + strerror(own.err()) + ByHand(lock.path));
    if (stale_pause) stale_pause();
    int err = 0;
    switch (TakeOver(own, lock.path, found, &err)) {
      case Claim::kTaken:
        lock.kind = DeviceLock::Kind::kTaken;
        lock.stale = why;
        lock.notes.push_back(stale + " removed");
        lock.notes.push_back("lock " + lock.path + " taken");
        return lock;
      case Claim::kChanged:
      case Claim::kGone: continue;
      case Claim::kFailed:
        // A file system that cannot swap two names in one step: taking the
        // lock over by removing it first could remove another program's.
        if (err == EINVAL) return InDoubt(lock, stale + " cannot be taken over safely here" + ByHand(lock.path));
        return InDoubt(lock, stale + " cannot be removed: " + strerror(err) + ByHand(lock.path));
      case Claim::kLost: return InDoubt(lock, "lock " + lock.path + " changed while the stale one was taken over");
    }
  }
  return InDoubt(lock, "lock " + lock.path + " keeps changing");
}

void RemoveDeviceLock(const std::string& path) {
  const Found found = LookAt(path);
  if (found.what == Found::What::kLock && HolderOf(found.text) == getpid()) unlink(path.c_str());
}

}  // namespace vortane
