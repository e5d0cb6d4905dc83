// Holding the host off the serial line. A DOS emulator that starts the run
// keeps the line's device open while the run goes on, and its own serial code
// goes on reading it: it takes the modem's replies and the caller's keys before
// the run sees them. So, when asked, every ancestor of this process that has
// the device open is stopped with SIGSTOP for the run and continued with
// SIGCONT when it ends.
//
// Never process 1, never a process of another user (whose real or effective
// user is not this process's real user), and never one that was stopped
// already, which is not this run's to continue. A guard process, started
// before the first stop, continues the held processes when this process dies
// without doing so itself (SIGKILL); it keeps no file of the run open and ends
// as soon as it is no longer needed. It leaves the run's process group and
// session at once and ignores every signal it can, so that a kill of the run's
// whole process group (a supervisor, a shell's `kill %1`) or a hang-up of its
// terminal does not take it along.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vortane {

struct HeldHost {
  pid_t pid = 0;
  std::string name;  // its command name, when it can be read
};

// "process 1234 (dosemu2.bin)".
std::string DescribeHost(const HeldHost& host);

// The ancestors of this process, nearest first, that have the character device
// `device` open and may be held.
std::vector<HeldHost> HostsOnDevice(dev_t device);

// The hosts a run holds and their guard: owned by the run, living until the
// process ends or the hosts are continued. While hosts are held their
// continuation is registered to run before the process ends; a hold that is
// destroyed continues them first.
struct HostHold {
  std::vector<HeldHost> held;
  int guard_fd = -1;  // the write end of the guard's pipe, held by this process only
  pid_t guard = 0;
  HostHold() = default;
  HostHold(const HostHold&) = delete;
  HostHold& operator=(const HostHold&) = delete;
  ~HostHold();
};

// Stops `hosts` (a guard first) and returns those that are stopped; `*failure`
// says why none could be held when the guard could not be started. Those held
// already by `hold` stay the only ones.
std::vector<HeldHost> HoldHosts(HostHold* hold, const std::vector<HeldHost>& hosts, std::string* failure);

// Processes are held now.
bool HostsHeld(const HostHold& hold);

// The guard process while processes are held, else 0.
pid_t GuardProcess(const HostHold& hold);

// Continues the held processes and lets the guard go; returns those
// continued (none when none are held).
std::vector<HeldHost> ContinueHosts(HostHold* hold);

}  // namespace vortane
