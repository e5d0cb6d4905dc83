// Sharing a serial device with the other programs of the machine: the lock file
// that dial-in programs, terminal programs and dial-out tools agree on. The
// device /dev/ttyUSB0 is locked by the file LCK..ttyUSB0 in the lock folder
// (/var/lock), holding the owner's process id as ten characters, right-aligned,
// and a line feed.
//
// The lock is made whole in a temporary file and linked into place, so two
// programs can never both believe they hold it. A lock that names no live
// process is stale and taken over; one held by an ancestor of this process (the
// BBS that started the run, or the emulator it runs in) means the line is
// already ours and is left alone.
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
    kNone,      // no lock could be made (the folder cannot be written)
  };
  Kind kind = Kind::kNone;
  std::string path;       // the lock file
  pid_t holder = 0;       // kAncestor, kHeld: the process that holds it
  std::string holder_name;  // its command name, when it can be read
  int err = 0;            // kNone: why
  // What happened on the way, for the trace: a stale lock removed, the lock
  // taken or left to an ancestor, a folder that cannot be written.
  std::vector<std::string> notes;
};

// Locks `device` (the real device, links already followed) in `folder` for
// this process.
DeviceLock TakeDeviceLock(const std::string& folder, const std::string& device);

// Removes the lock at `path` if it still names this process.
void RemoveDeviceLock(const std::string& path);

// "in use by process 1234 (mgetty)": why a held lock keeps the device from use.
std::string HeldReason(const DeviceLock& lock);

// True when `pid` is this process's parent, its parent's parent, and so on.
bool IsAncestor(pid_t pid);

}  // namespace vortane
