// Restore hooks, the end of the process, the I/O error stop and the stop signals.
#include "platform/process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/line_streams.h"
#include "platform/stream_write.h"
#include "platform/write_path.h"

namespace vortane {
namespace {

// A restore hook and the thing it puts right.
struct RestoreHook {
  void (*hook)(void*) = nullptr;
  void* context = nullptr;
  bool operator==(const RestoreHook&) const = default;
};

std::vector<RestoreHook>& Hooks() {
  static std::vector<RestoreHook> hooks;
  return hooks;
}

// The program's notes, then what the end itself has to say.
void WriteEndNotes(StandardStreams& streams, const EndNotes& notes, const EndNotes& own) {
  std::string text;
  for (const std::string& line : notes) text += line + "\n";
  for (const std::string& line : own) text += line + "\n";
  WriteStderr(streams, text);
}

// The process has begun to end: a stop signal changes nothing any more, so
// what the end does (the restore hooks, a file replaced for the code) runs to
// its end. Read by every wait (StopPending).
bool g_ending = false;

volatile sig_atomic_t g_pending_signal = 0;
// The program's own pending stop: its exit code.
int g_requested_stop = 0;
// The stop signal being acted on that asks for more than an exit code.
int g_raise_at_end = 0;

void OnStopSignal(int signo) { g_pending_signal = signo; }

// The watched child, and whether a child may have ended since the last look.
pid_t g_watched_child = 0;
void (*g_on_child_end)(void*) = nullptr;
void* g_child_watcher = nullptr;
volatile sig_atomic_t g_child_news = 0;

void OnChildSignal(int) { g_child_news = 1; }

// Runs the watcher's action once the watched child has ended.
void LookAtChild() {
  if (!g_child_news || g_watched_child <= 0) return;
  g_child_news = 0;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(g_watched_child, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return;  // still there
  auto on_end = g_on_child_end;
  void* watcher = g_child_watcher;
  g_watched_child = 0;
  g_on_child_end = nullptr;
  g_child_watcher = nullptr;
  if (on_end) on_end(watcher);
}

void RunRestoreHooks() {
  // Taken out first so that a hook that fails and stops again cannot loop.
  std::vector<RestoreHook> hooks;
  hooks.swap(Hooks());
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) it->hook(it->context);
}

// What every end does before the process goes: the restore hooks, the exit
// code recorder, the end notes and `own` (the end's own lines, the
// recorder's after them), then `last` (the ending's own text, "" for none)
// below them, all through `given` (a fresh record of its own for this end when
// there is none). A stop signal meanwhile changes nothing.
int CloseWith(StandardStreams* given, int code, const EndNotes& notes, EndNotes own, CodeRecorder recorder,
              const std::string& last) {
  StandardStreams fresh;
  StandardStreams& streams = given ? *given : fresh;
  g_ending = true;
  RunRestoreHooks();
  if (recorder.record) {
    const std::string said = recorder.record(code, recorder.context);
    if (!said.empty()) own.push_back(said);
  }
  WriteEndNotes(streams, notes, own);
  if (!last.empty()) WriteStderr(streams, last);
  g_ending = false;
  return code;
}

// The final step, after everything else: stdio flushed, then the process
// ends (by the signal itself after SIGQUIT).
[[noreturn]] void Terminate(int code) {
  fflush(nullptr);
  EndAsStopSignalAsks();
  _exit(code);
}

}  // namespace

void KeepMemoryPrivate() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void AddRestoreHook(void (*hook)(void* context), void* context) {
  const RestoreHook entry{hook, context};
  for (const RestoreHook& h : Hooks())
    if (h == entry) return;
  Hooks().push_back(entry);
}

void RemoveRestoreHook(void (*hook)(void* context), void* context) {
  std::erase(Hooks(), RestoreHook{hook, context});
}

void WriteStderr(StandardStreams& streams, const std::string& text) {
  // Standard error on the serial line would put the text in front of the
  // caller; what matters of it is in the log and the trace.
  // One set aside (the terminal of a held host) takes nothing either, and one
  // that takes nothing for long is given up.
  if (StreamIsLine(streams.line, STDERR_FILENO)) return;
  // Only the stall of a full standard error is waited on, in real time: a
  // clock of its own, which watches no line, serves.
  RealClock clock;
  (void)WriteStream(streams, STDERR_FILENO, text, clock);  // nowhere left to say it otherwise
}

int CloseProcess(StandardStreams* streams, int code, const EndNotes& notes, CodeRecorder recorder) {
  return CloseWith(streams, code, notes, {}, recorder, "");
}

void EndProcess(StandardStreams* streams, int code, const EndNotes& notes, CodeRecorder recorder) {
  Terminate(CloseProcess(streams, code, notes, recorder));
}

IoStopText IoStopLines(const std::string& file, int err) {
  // A file refused because another user's link stands in its place: the link
  // and its owner are named too.
  return IoStopText{err == EACCES ? ForeignLinkNote(file) : "", "I/O error on " + file + ": " + strerror(err)};
}

int CloseOnIoError(StandardStreams* streams, const std::string& file, int err, const EndNotes& notes,
                   CodeRecorder recorder) {
  const IoStopText text = IoStopLines(file, err);
  EndNotes own;
  if (!text.link.empty()) own.push_back(text.link);
  return CloseWith(streams, kIoErrorExitCode, notes, own, recorder, "Run-time error: " + text.line + "\n");
}

void IoErrorStop(StandardStreams* streams, const std::string& file, int err, const EndNotes& notes,
                 CodeRecorder recorder) {
  Terminate(CloseOnIoError(streams, file, err, notes, recorder));
}

void InstallStopSignals() {
  struct sigaction sa{};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns so the stop is seen
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGQUIT, &sa, nullptr);
}

void WatchChild(pid_t pid, void (*on_end)(void* watcher), void* watcher) {
  g_watched_child = pid;
  g_on_child_end = on_end;
  g_child_watcher = watcher;
  if (pid <= 0) return;
  // Restarted where a call can be; the waits are cut short all the same.
  struct sigaction sa{};
  sa.sa_handler = OnChildSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
  g_child_news = 1;  // it may have ended before the handler was there
}

bool StopPending() {
  if (g_ending) return false;
  LookAtChild();
  return g_pending_signal != 0 || g_requested_stop != 0;
}

int PendingStopSignal() { return g_pending_signal; }

void RequestStop(int code) { g_requested_stop = code; }

int RequestedStopCode() { return g_requested_stop; }

int TakeStop() {
  const int signo = g_pending_signal;
  const int asked = g_requested_stop;
  g_pending_signal = 0;
  g_requested_stop = 0;
  if (signo == SIGQUIT) g_raise_at_end = signo;
  return signo != 0 ? 128 + signo : asked;
}

void EndAsStopSignalAsks() {
  int signo = g_raise_at_end;
  if (signo == 0) return;
  // The default action this time: the process ends by the signal (with no
  // core dump when the memory is kept private).
  struct sigaction sa{};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(signo, &sa, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
}

}  // namespace vortane
