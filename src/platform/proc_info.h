// What the system's process table (/proc) tells about another process of the
// machine: its parent, its command name, whether it is stopped, its users,
// its controlling terminal and the files it has open. A process that is gone, or that this one may not look
// at, answers with nothing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vortane {

// Reads at most `max` bytes of a small file; false when it cannot be opened.
bool ReadSmallFile(const std::string& path, size_t max, std::string* out);

// The parent of `pid`, or 0 when it cannot be read.
pid_t ParentOf(pid_t pid);

// The ancestors of this process, its parent first, up to the first that is
// init (pid 1) or whose parent cannot be read, and at most 4096 of them. Init
// is everybody's ancestor and is never one of them.
std::vector<pid_t> Ancestors();

// The command name of `pid` ("dosemu2.bin"), or empty.
std::string CommandName(pid_t pid);

// `pid` is stopped (by a signal or a debugger).
bool IsStopped(pid_t pid);

// The real and effective user of `pid`; false when they cannot be read.
bool UsersOf(pid_t pid, uid_t* real, uid_t* effective);

// The controlling terminal named by the text of a /proc/PID/stat (its
// seventh field, the device number in the kernel's encoding); false when it
// names none or cannot be read.
bool TerminalInStat(const std::string& stat, dev_t* device);

// The controlling terminal of `pid`; false when it has none.
bool ControllingTerminalOf(pid_t pid, dev_t* device);

// The device number an open of /dev/tty reports (5,0): it stands for the
// controlling terminal of whoever opened it.
dev_t DevTtyNumber();

// `pid` has a descriptor open on the character device `device`, whatever
// path it was opened by (/dev/tty included, which is its controlling
// terminal). False when its descriptors cannot be looked at.
bool HasDeviceOpen(pid_t pid, dev_t device);

// The number of the pseudo-terminal whose slave end this process's descriptor
// `fd` is (5 for /dev/pts/5); false when it is none.
bool PtyNumberOf(int fd, unsigned* number);

// `pid` has the master end of pseudo-terminal `number` open (its reader and
// writer, as an emulator is of the terminal it gives the program it starts).
bool HasPtyMasterOpen(pid_t pid, unsigned number);

}  // namespace vortane
