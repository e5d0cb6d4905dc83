// Writing the new vortane.cfg: the text of the file built from the operator's
// answers, and the replacement of the old file on disk.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

// What goes into the file. The text answers are written exactly as answered or
// kept; the port is the port answer as typed.
struct ConfigAnswers {
  std::string port;
  uint16_t level = 0;
  uint8_t keys = 0;  // key mask
  uint8_t wait = 0;
  uint8_t retry = 0;
  uint16_t minutes = 0;
  std::string init;
  std::string hangup;
  std::string dial;
  std::string user_file;
  std::string info_file;
  bool long_distance = false;
  std::string area;
};

// The bytes of the file: every line, the last empty one included, ends with
// CR LF, and no Ctrl-Z follows.
std::string ConfigFileText(const ConfigAnswers& answers);

// Replaces the file at host path `path` with `bytes` so that the file is at all
// times either the old one or the complete new one: a temporary file in the
// same directory is written, flushed to disk and renamed over it. The new file
// keeps the old one's permission bits (a new file gets 0644 less the umask).
// A symbolic link is kept and the file it points to replaced. False on
// failure, with the system's error number in `*err`; the old file is then
// untouched and no temporary file is left behind.
bool ReplaceFile(const std::string& path, const std::string& bytes, int* err);

}  // namespace vortane
