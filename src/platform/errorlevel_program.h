// The errorlevel program: a five-byte DOS program left in the BBS's folder
// whose only act is to end with the run's exit code (MOV AX,4Cnnh; INT 21h).
// A DOS emulator that starts vortane may lose the exit code on its way back
// to the batch file; the batch file runs this program right after vortane and
// branches on `if errorlevel` as before.
//
// The run writes it first, holding 255, and again with the real code on every
// way out (the exit routine, the I/O error stop, the stop signals), so a run
// killed with SIGKILL leaves 255 and never an earlier run's 0. Each write
// replaces the file whole, or rewrites it in place where its folder takes no
// new file, as the last-caller record is written.
#pragma once

#include <string>

#include "platform/process.h"

namespace vortane {

// The code the program holds while the run has not ended.
constexpr int kErrorlevelRunning = 255;

// The program's bytes for exit code `code` (taken mod 256).
std::string ErrorlevelProgramBytes(int code);

// The program a run keeps: its host path, empty for none. The run hands it
// to the end of the process (`ErrorlevelRecorder`), which writes the code.
struct ErrorlevelProgram {
  std::string path;
  friend bool operator==(const ErrorlevelProgram&, const ErrorlevelProgram&) = default;
};

// Starts keeping the program at host path `path`: writes it with
// kErrorlevelRunning and returns it in `*kept`. False when it cannot be
// written at all, with the reason in `*why` ("VORTEXIT.COM cannot be written:
// Permission denied"); none is kept then. An empty `path` keeps none (a run
// without /E).
bool KeepErrorlevelProgram(const std::string& path, ErrorlevelProgram* kept, std::string* why);

// The end of the process writing `program` (which must live until then) with
// its code; a program that cannot be written then is said on standard error
// ("... (it still holds 255)"). None is written for a program not kept.
CodeRecorder ErrorlevelRecorder(const ErrorlevelProgram& program);

}  // namespace vortane
