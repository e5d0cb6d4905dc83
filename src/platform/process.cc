// Restore hooks, the end of the process, the I/O error stop and the stop signals.
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vortane {
namespace {

std::vector<void (*)()>& Hooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

std::vector<std::string>& EndNotes() {
  static std::vector<std::string> notes;
  return notes;
}

void WriteStderr(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to say it
    done += static_cast<size_t>(n);
  }
}

// Taken out first, so they are written once.
void WriteEndNotes() {
  std::vector<std::string> notes;
  notes.swap(EndNotes());
  std::string text;
  for (const std::string& line : notes) text += line + "\n";
  WriteStderr(text);
}

void RealTerminate(int code) {
  fflush(nullptr);
  _exit(code);
}

void (*g_terminate)(int) = RealTerminate;
void (*g_stop_handler)(int) = nullptr;
volatile sig_atomic_t g_pending_signal = 0;

void OnStopSignal(int signo) { g_pending_signal = signo; }

void RunRestoreHooks() {
  // Taken out first so that a hook that fails and stops again cannot loop.
  std::vector<void (*)()> hooks;
  hooks.swap(Hooks());
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace

void AddRestoreHook(void (*hook)()) {
  for (auto h : Hooks())
    if (h == hook) return;
  Hooks().push_back(hook);
}

void AddEndNote(const std::string& line) { EndNotes().push_back(line); }

void AddEndNotesFirst(const std::vector<std::string>& lines) {
  std::vector<std::string>& notes = EndNotes();
  std::erase_if(notes, [&](const std::string& note) { return std::find(lines.begin(), lines.end(), note) != lines.end(); });
  notes.insert(notes.begin(), lines.begin(), lines.end());
}

void ClearEndNotes() { EndNotes().clear(); }

void EndProcess(int code) {
  RunRestoreHooks();
  WriteEndNotes();
  g_terminate(code);
  _exit(code);  // a terminator must not return
}

void SetProcessTerminator(void (*terminate)(int code)) { g_terminate = terminate ? terminate : RealTerminate; }

void IoErrorStop(const std::string& file, int err) {
  RunRestoreHooks();
  WriteEndNotes();
  WriteStderr("Run-time error: I/O error on " + file + ": " + strerror(err) + "\n");
  g_terminate(kIoErrorExitCode);
  _exit(kIoErrorExitCode);
}

void InstallStopSignals() {
  struct sigaction sa{};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns so the stop is seen
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

void SetStopHandler(void (*handler)(int signo)) { g_stop_handler = handler; }

void CheckStopSignal() {
  int signo = g_pending_signal;
  if (signo == 0) return;
  g_pending_signal = 0;
  if (g_stop_handler) g_stop_handler(signo);
  EndProcess(128 + signo);
}

}  // namespace vortane
