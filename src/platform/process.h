// Ending the process. Everything that must be put back before the process ends
// (the terminal's settings and colours, the serial device, held hosts)
// registers a restore hook here while it needs one, and its owner takes it out
// once it has put the thing right; this registry and the stop signals' flags
// are all this unit keeps. The I/O error stop and the exit routine
// (`EndProcess`) both end the same way. This is the mechanism only: the units
// of the programs return what went wrong, and only the programs' main files
// call `EndProcess` and `IoErrorStop` (vortane's and vortsim's through
// `EndProcessAs`, vortane/exit.h).
//
// The termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are turned into a
// pending stop that the waits of the program return to their callers, up to
// the top of the program, so the exit routine runs normally and never from
// inside a signal handler. SIGQUIT
// (Ctrl-\) takes the same way out, and then ends the process by the signal
// itself. No core dump is made of a program that keeps its memory private
// (`KeepMemoryPrivate`).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/stream_write.h"

namespace vortane {

// Makes the process non-dumpable: a signal that would dump core (SIGQUIT, a
// crash) leaves no core file, and no other process of the same user can read
// its memory or its files in /proc. The programs call it first, since a run
// holds the callers' stored passwords.
void KeepMemoryPrivate();

// Exit code of the I/O error stop. The codes 0 to 7 tell the BBS what happened
// to the caller; an I/O failure must never be mistaken for one of them.
constexpr int kIoErrorExitCode = 100;

// The restore registry: what must be put right before the process ends, each
// thing owned by the run and registered by its owner while it needs it.
// `hook(context)` runs, most recent first, as the process ends, unless the
// owner has put the thing right itself and taken the hook out
// (RemoveRestoreHook). `context` must live until then. A pair registered
// twice runs once.
void AddRestoreHook(void (*hook)(void* context), void* context);
void RemoveRestoreHook(void (*hook)(void* context), void* context);
// Lines for standard error that say why the run ended (the device that could
// not be used and the system's reason), handed over by the program as it ends.
// They are written, in order, when the process ends through `EndProcess` or the
// I/O error stop, after the restore hooks have put the terminal back, so they
// stay readable below the screen; what the end itself has to say (the link
// that refused the I/O error stop's file, the code recorder's line) comes
// after them.
using EndNotes = std::vector<std::string>;

// What must know the code the process ends with (the errorlevel program):
// `record(code, context)` runs once, after the restore hooks and before the
// end notes are written, in the main flow, never in a signal handler. The line
// it returns (empty for none: the errorlevel program that could not be
// written) is written after the notes. `context` must live until then.
struct CodeRecorder {
  std::string (*record)(int code, const void* context) = nullptr;
  const void* context = nullptr;
};

// The end of the process writes its lines on standard error through the
// record of the standard streams it is handed (`streams`, the run's console
// keeps it): not on a stream that is the serial line, nor on one set aside or
// given up. With none (nullptr), standard error is written as a fresh process
// finds it, with a stall given up all the same.

// Runs the restore hooks (once), then ends the process with `code`, writing
// `notes` after the hooks.
[[noreturn]] void EndProcess(StandardStreams* streams, int code, const EndNotes& notes = {},
                             CodeRecorder recorder = {});
// All that EndProcess does before the process goes (the restore hooks, the exit
// code recorder, the end notes), for a program that has more to say after
// them (vortsim's report); returns `code`. The caller then ends the process.
int CloseProcess(StandardStreams* streams, int code, const EndNotes& notes = {}, CodeRecorder recorder = {});

// Writes `text` to standard error as `streams` records it, unless standard
// error is the serial line; nothing either while it is set aside or given up
// (platform/stream_write.h). A write that fails is given up: there is nowhere
// else to say it, and the run goes on.
void WriteStderr(StandardStreams& streams, const std::string& text);

// The I/O error stop: restores the terminal, writes `notes` and one line
// naming the file and the system's error text on standard error, and ends
// with kIoErrorExitCode. A file refused because another user's symbolic link
// stands in its place (EACCES) gets a line naming the link's owner after the
// notes (`IoStopLines` gives both lines).
[[noreturn]] void IoErrorStop(StandardStreams* streams, const std::string& file, int err,
                              const EndNotes& notes = {}, CodeRecorder recorder = {});
// All that the I/O error stop does before the process goes; returns
// kIoErrorExitCode. The caller then ends the process.
int CloseOnIoError(StandardStreams* streams, const std::string& file, int err, const EndNotes& notes = {},
                   CodeRecorder recorder = {});
// What the I/O error stop says of `file` and `err`, for the log too: the link
// and its owner when another user's link refused it (empty otherwise), and the
// line "I/O error on lastuser.bbs: Permission denied".
struct IoStopText {
  std::string link;
  std::string line;
};
IoStopText IoStopLines(const std::string& file, int err);
// Watches the child `pid` (the guard of held hosts): once it has ended,
// `on_end(watcher)` runs from the main flow, at the next wait (StopPending);
// the child's end cuts the wait short. One child at a time; 0 stops watching.
// A child that has ended already is seen at the next wait. `watcher` (the
// run's held hosts) must live while it is watched. Kept here beside the stop
// signals because every wait looks at both.
void WatchChild(pid_t pid, void (*on_end)(void* watcher), void* watcher);

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT.
void InstallStopSignals();
// Whether a stop is pending: a stop signal has come, or the program asked for
// one (RequestStop). The waits call it and return at once while it is true; it
// stays true until the top of the program takes the stop (TakeStop), so a wait
// whose caller does not look cannot lose it. It also runs the action of a
// watched child that has ended. Once the process has begun to end
// (`EndProcess`, the I/O error stop) it is false: what is left to do then
// (restore hooks, the exit code recorder) runs to its end.
bool StopPending();
// The pending stop signal's number, 0 for none (a program's own stop is none).
int PendingStopSignal();
// A stop the program asks for itself (vortsim's rehearsal limit), ending with
// `code` (not 0); it is pending as a stop signal's is.
void RequestStop(int code);
// The code of the program's own pending stop, 0 for none.
int RequestedStopCode();
// The top of the program takes the pending stop: it is pending no more, and a
// SIGQUIT's is remembered for `EndAsStopSignalAsks`. Returns the code the
// process ends with for it: 128 + the signal's number, or the program's own
// stop's code (0 when none was pending).
int TakeStop();
// The last step of a process that a stop signal ends: after SIGQUIT it raises
// the signal again with its default action and does not return; after any
// other stop, or none, it returns and the process ends with its exit code. The
// real terminator calls it; a terminator of its own calls it before _exit.
void EndAsStopSignalAsks();

}  // namespace vortane
