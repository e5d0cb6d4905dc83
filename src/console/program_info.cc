// Answering --help and --version.
#include "console/program_info.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/process.h"

namespace vortane {

InfoRequest FindInfoRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return InfoRequest::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

void AnswerInfoRequest(int argc, const char* const* argv, const char* program, const char* usage) {
  InfoRequest request = FindInfoRequest(argc, argv);
  if (request == InfoRequest::kNone) return;
  std::string text = request == InfoRequest::kHelp ? usage : std::string(program) + " " + kProgramVersion + "\n";
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) EndProcess(1);
    done += static_cast<size_t>(n);
  }
  EndProcess(0);
}

}  // namespace vortane
