// The text of the new vortane.cfg, built from the operator's answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // Lines of the old file that no question asks about (MAXILOG,
  // REALNAME=NUMBER), written unchanged after the asked-for ones.
  std::vector<std::string> kept_lines;
};

// The bytes of the file: every line, the last empty one included, ends with
// CR LF, and no Ctrl-Z follows. Kept lines come in a block of their own after
// the long-distance block.
std::string ConfigFileText(const ConfigAnswers& answers);

}  // namespace vortane
