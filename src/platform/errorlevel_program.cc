// Writing the errorlevel program at the start and at the end of the process.
#include "platform/errorlevel_program.h"

#include <cerrno>
#include <cstring>

#include "platform/process.h"
#include "platform/record_io.h"
#include "platform/write_path.h"

namespace vortane {
namespace {

bool WriteProgram(const std::string& path, int code, std::string* why) {
  int err = 0;
  bool in_place = false;
  if (WriteWholeFile(path, ErrorlevelProgramBytes(code), &err, &in_place)) return true;
  // Another user's link in its place is named with its owner.
  const std::string link = err == EACCES ? ForeignLinkNote(path) : "";
  *why = link.empty() ? path + " cannot be written: " + strerror(err) : link;
  return false;
}

// On the way out. The note reaches standard error; the log is closed by now.
std::string WriteFinalCode(int code, const void* context) {
  const auto* program = static_cast<const ErrorlevelProgram*>(context);
  std::string why;
  if (program->path.empty() || WriteProgram(program->path, code, &why)) return "";
  return why + " (it still holds 255)";
}

}  // namespace

std::string ErrorlevelProgramBytes(int code) {
  return std::string{'\xB8', static_cast<char>(code & 0xFF), '\x4C', '\xCD', '\x21'};
}

bool KeepErrorlevelProgram(const std::string& path, ErrorlevelProgram* kept, std::string* why) {
  *kept = ErrorlevelProgram{};
  if (path.empty()) return true;
  if (!WriteProgram(path, kErrorlevelRunning, why)) return false;
  kept->path = path;
  return true;
}

CodeRecorder ErrorlevelRecorder(const ErrorlevelProgram& program) { return CodeRecorder{WriteFinalCode, &program}; }

}  // namespace vortane
