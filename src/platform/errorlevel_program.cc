// Writing the errorlevel program at the start and at the end of the process.
#include "platform/errorlevel_program.h"

#include <cerrno>
#include <cstring>

#include "platform/process.h"
#include "platform/record_io.h"
#include "platform/write_path.h"

namespace vortane {
namespace {

std::string g_path;

bool WriteProgram(int code, std::string* why) {
  int err = 0;
  bool in_place = false;
  if (WriteWholeFile(g_path, ErrorlevelProgramBytes(code), &err, &in_place)) return true;
  // Another user's link in its place is named with its owner.
  const std::string link = err == EACCES ? ForeignLinkNote(g_path) : "";
  *why = link.empty() ? g_path + " cannot be written: " + strerror(err) : link;
  return false;
}

// On the way out. The note reaches standard error; the log is closed by now.
void WriteFinalCode(int code) {
  std::string why;
  if (!WriteProgram(code, &why)) AddPlatformNote(why + " (it still holds 255)");
}

}  // namespace

std::string ErrorlevelProgramBytes(int code) {
  return std::string{'\xB8', static_cast<char>(code & 0xFF), '\x4C', '\xCD', '\x21'};
}

bool KeepErrorlevelProgram(const std::string& path, std::string* why) {
  g_path = path;
  SetExitCodeRecorder(nullptr);
  if (path.empty()) return true;
  if (!WriteProgram(kErrorlevelRunning, why)) return false;
  SetExitCodeRecorder(WriteFinalCode);
  return true;
}

}  // namespace vortane
