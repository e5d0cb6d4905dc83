// What ends a run, handed up from the step that found it to vortane/, which alone
// writes the last messages and ends the process. A unit below vortane/ never ends
// the process itself: it returns a Fault, and every caller passes a Fault it
// gets on up unchanged.
//
// Three kinds: a run that ends with one of the exit codes the BBS acts on (the
// messages to the caller, the status window and the log already written by
// the step), the input/output error stop (a file that could not be read or
// written, with the system's error number), which ends with its own code, and
// a stop (a signal's number, which ends with 128 + that number, or the
// program's own stop with its code).
//
// A fault may carry notes: lines for standard error that say why the run
// ended (the device or the file that could not be used and the system's
// reason). The run writes them at its end, after the terminal is put back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vortane {

struct [[nodiscard]] Fault {
  enum Kind : uint8_t { kNone, kExitCode, kIoError, kStopped };
  Kind kind = kNone;
  // kExitCode: the code the run ends with.
  uint8_t code = 0;
  // kIoError: the file, as the program named it, and the system's error number.
  std::string file;
  // kIoError: the system's error number; kStopped: the signal's number (0 for
  // the program's own stop, whose exit code is `code`).
  int err = 0;
  // Lines for standard error at the end of the run, in order.
  std::vector<std::string> notes;

  // True when the run must end.
  explicit operator bool() const { return kind != kNone; }
  friend bool operator==(const Fault&, const Fault&) = default;
};

// No fault: the step went through.
inline Fault NoFault() { return Fault{}; }
// The run ends with `code` (an ExitCode).
inline Fault EndsWithCode(uint8_t code) { return Fault{Fault::kExitCode, code, {}, 0, {}}; }
// The input/output error stop on `file` with the system's error number `err`.
inline Fault IoFault(std::string file, int err) { return Fault{Fault::kIoError, 0, std::move(file), err, {}}; }
// The stop by signal `signo`: the run ends with 128 + `signo`.
inline Fault StoppedBy(int signo) {
  return Fault{Fault::kStopped, static_cast<uint8_t>(128 + signo), {}, signo, {}};
}

// The program's own stop (vortsim's rehearsal limit): the run ends with `code`.
inline Fault StopAsked(uint8_t code) { return Fault{Fault::kStopped, code, {}, 0, {}}; }

// `fault` with `note` for standard error added after the notes it has.
inline Fault WithNote(Fault fault, std::string note) {
  fault.notes.push_back(std::move(note));
  return fault;
}

}  // namespace vortane
