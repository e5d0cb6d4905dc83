// --help and --version, the Linux convention for every program of the package.
// A BBS never passes either, so they change nothing for it: the answer goes to
// standard output and the program ends with code 0 before it touches anything
// (no port, no log, no trace, no file, no screen).
#pragma once

namespace vortane {

// The version every program of the package reports.
constexpr const char* kProgramVersion = "2.01";

enum class InfoRequest { kNone, kHelp, kVersion };

// The first --help or --version among the parameters (after the program name).
InfoRequest FindInfoRequest(int argc, const char* const* argv);

// When the parameters ask for it, writes `usage` or the line "PROGRAM 2.01" to
// standard output and ends the process (code 0; 1 when standard output cannot
// be written). Returns when they do not.
void AnswerInfoRequest(int argc, const char* const* argv, const char* program, const char* usage);

}  // namespace vortane
