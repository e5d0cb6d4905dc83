// Sharing a serial device with the other programs of the machine: the lock file
// that dial-in programs, terminal programs and dial-out tools agree on. The
// device /dev/ttyUSB0 is locked by the file LCK..ttyUSB0 in the lock folder
// (/var/lock), holding the owner's process id as ten characters, right-aligned,
// and a line feed (older programs write the id as 4 binary bytes instead).
//
// The lock folder is writable by every user, so nothing found there is taken
// on trust. The lock is made whole in a file of our own and linked into place,
// so two programs can never both believe they hold it. Only regular files are
// read as locks, and never through a link; anything else in the lock's place
// means the line is in doubt. A lock that names no live process is stale: it
// is swapped for ours in one step and only then looked at again, so a lock
// another program has just taken in its place is never removed. A lock held by
// an ancestor of this process (the BBS that started the run, or the emulator it
// runs in) means the line is already ours and is left alone.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vortane {

constexpr const char* kLockFolder = "/var/lock";

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3: the path after
// /dev/ (or after the first / elsewhere) with every / turned into _.
std::string LockFileName(const std::string& device);

struct DeviceLock {
  enum class Kind {
    kTaken,     // this process holds the lock: `path` is removed at the end
    kAncestor,  // an ancestor holds it: the line is ours, the lock stays as it is
    kHeld,      // another live process holds it: the device must not be used
    kInDoubt,   // something that cannot be judged or taken over stands in the
                // lock's place: the device must not be used (`doubt` says why)
    kNone,      // no lock could be made: the lock folder takes no file at all
  };
  Kind kind = Kind::kNone;
  std::string path;       // the lock file
  pid_t holder = 0;       // kAncestor, kHeld: the process that holds it
  std::string holder_name;  // its command name, when it can be read
  int err = 0;            // kNone: why
  std::string doubt;      // kInDoubt: why, naming the file
  std::string stale;      // kTaken over a stale lock: "process 1234 is gone", "no process id"
  // What happened on the way, for the trace: a stale lock removed, the lock
  // taken or left to an ancestor, a folder that cannot be written.
  std::vector<std::string> notes;
};

// Locks `device` (the real device, links already followed) in `folder` for
// this process. `stale_pause`, when given (tests), is called between judging a
// lock stale and taking it over, the moment where another program may act on
// the same lock.
DeviceLock TakeDeviceLock(const std::string& folder, const std::string& device,
                          void (*stale_pause)() = nullptr);

// Removes the lock at `path` if it still names this process.
void RemoveDeviceLock(const std::string& path);

// Why the lock keeps the device from use ("in use by process 1234 (mgetty)",
// "/var/lock/LCK..ttyS0 is a symbolic link, not a lock file"); empty when it
// does not.
std::string LockRefusal(const DeviceLock& lock);

// "in use by process 1234 (mgetty)": why a held lock keeps the device from use.
std::string HeldReason(const DeviceLock& lock);

// For the log and standard error when the device is used without a lock
// ("no lock can be made in /var/lock (Permission denied): the line is used
// without one"); empty otherwise.
std::string NoLockWarning(const DeviceLock& lock);

// True when `pid` is this process's parent, its parent's parent, and so on.
bool IsAncestor(pid_t pid);

}  // namespace vortane
