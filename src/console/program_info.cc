// Answering --help, /?, --version and an unknown option.
#include "console/program_info.h"

#include <unistd.h>

#include <cstring>

#include "platform/write_all.h"

namespace vortane {
namespace {

// Sorts the command line in two passes and turns the result into output and an exit code. The
// first pass looks for a dash parameter that is not in the list, the second for the earliest
// request for help or version, so AnswerInfoRequest has a single value to act on. An empty result
// tells its caller to carry on.
bool Known(const char* param, const char* const* options) {
  if (std::strcmp(param, "--help") == 0 || std::strcmp(param, "--version") == 0) return true;
  // A null list counts as an empty one, which leaves just the two built-in words.
  for (const char* const* o = options; o && *o; ++o)
    if (std::strcmp(param, *o) == 0) return true;
  return false;
}

}  // namespace

bool HasOption(int argc, const char* const* argv, const char* option) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return true;
  return false;
}

InfoRequest FindInfoRequest(int argc, const char* const* argv, const char* const* options, std::string* unknown) {
  // This pass must finish before the next begins: in "--help -" the lone dash at index 2 outranks
  // the help at index 1.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && !Known(argv[i], options)) {
      if (unknown) *unknown = argv[i];
      return InfoRequest::kUnknownOption;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "/?") == 0) return InfoRequest::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

std::optional<int> AnswerInfoRequest(int argc, const char* const* argv, const char* program, const char* usage,
                                     const char* const* options) {
  std::string unknown;
  switch (FindInfoRequest(argc, argv, options, &unknown)) {
    case InfoRequest::kNone: return std::nullopt;
    case InfoRequest::kUnknownOption:
      // The result of this write is ignored, so the exit code is the same when standard error
      // cannot be written.
      WriteAll(STDERR_FILENO, std::string(program) + ": unknown option " + unknown + "\n" + usage);
      return kExitUsage;
    case InfoRequest::kHelp: return WriteAll(STDOUT_FILENO, usage) ? 0 : 1;
    case InfoRequest::kVersion:
      return WriteAll(STDOUT_FILENO, std::string(program) + " " + kProgramVersion + "\n") ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace vortane
