// The text of the new vortane.cfg, built from the operator's answers.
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

}  // namespace vortane
