// The options every program of the package answers before it does anything
// else: --help (and /?, the DOS way of asking), --version, and a parameter
// that looks like an option the program does not know. A BBS never passes any
// of them, so they change nothing for it: the program ends before it touches
// anything (no port, no log, no trace, no file, no screen). A mistyped option
// therefore never starts a run that would drop the line and ring a caller.
#pragma once

#include <optional>
#include <string>

namespace vortane {

// The version every program of the package reports.
constexpr const char* kProgramVersion = "2.01";

// Exit code of a command line with an option the program does not know.
constexpr int kExitUsage = 64;

enum class InfoRequest { kNone, kHelp, kVersion, kUnknownOption };

// What the parameters (after the program name) ask for. `options` lists the
// program's long options, ended by nullptr; --help and --version are always
// among them. A parameter that begins with "-" and is not one of them is an
// unknown option, whatever else is there (its text goes to `*unknown`). Else
// the first --help, /? or --version counts. Switches such as /D are none of
// these.
InfoRequest FindInfoRequest(int argc, const char* const* argv, const char* const* options,
                            std::string* unknown = nullptr);

// Whether one of the parameters (after the program name) is `option`, as
// written.
bool HasOption(int argc, const char* const* argv, const char* option);

// When the parameters ask for it, writes `usage` or the line "PROGRAM 2.01" to
// standard output and returns the code the program then ends with (0; 1 when
// standard output cannot be written); for an unknown option, "PROGRAM: unknown
// option X" and `usage` go to standard error and the code is kExitUsage. None
// when the parameters ask for none of these.
std::optional<int> AnswerInfoRequest(int argc, const char* const* argv, const char* program, const char* usage,
                                     const char* const* options);

}  // namespace vortane
