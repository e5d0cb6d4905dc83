// What the number's way takes of the settings and the command line: the home
// area (AREA), whether long-distance numbers are called back (LD), the user
// file the duplicates are looked for in (USERFILE), and the two hexadecimal
// digits of /T that the read-back writes to the log.
#pragma once

#include <string>

#include "config/settings.h"

namespace vortane {

struct NumberRules {
  std::string home_area = "514";
  bool call_ld = false;
  std::string user_file = "user.bbs";
  std::string task_hex;
};

inline NumberRules NumberRulesOf(const Settings& settings, const std::string& task_hex) {
  return {settings.area_code, settings.call_long_distance, settings.user_file, task_hex};
}

}  // namespace vortane
