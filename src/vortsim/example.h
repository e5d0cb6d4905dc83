// `vortsim --example DIR`: the example BBS folder written into a new folder, so
// that a packaged vortsim can show a call-back without any other file.
#pragma once

#include <string>

namespace vortane {

// Why writing the example failed.
enum class ExampleFailure { kNone, kExists, kCannotCreate, kCannotWrite };

// Creates `dir` (it must not exist yet) and writes the example into it: the
// commented vortane.cfg, the message files, the tables, the scenario, the
// last-caller record and the user file. On a failure `*error` says what and
// why, and what was written is taken away again.
ExampleFailure WriteExample(const std::string& dir, std::string* error);

// Answers `vortsim --example DIR` (or --example=DIR) given as the first
// argument: writes the folder and says how to rehearse in it. Returns the
// exit code, or -1 when the command line asks for something else.
int AnswerExampleRequest(int argc, const char* const* argv);

}  // namespace vortane
