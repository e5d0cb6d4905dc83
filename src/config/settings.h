// The operator's settings, filled once at start-up from "vortane.cfg" and only
// read afterwards. The defaults here are the values a run uses for every keyword
// the file leaves out; vortcfg shows them for keywords missing from the file.
//
// The port lives with the run state (it is turned zero-based after reading), and
// the log's style and name with the log; the reader fills those too.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

struct Settings {
  std::string UserFile = "user.bbs";
  uint16_t ValidatedLevel = 3;
  std::string HangUpString = "ATH0";
  std::string DialString = "ATDT";
  std::string InfoFile = "lastuser.bbs";
  std::string InitString = "ATZ";
  uint8_t CarrierWait = 30;
  uint16_t SessionTime = 30;
  std::string AreaCode = "514";
  uint8_t RetryCount = 3;
  bool CallLongDistance = false;
  uint8_t ToggleKeys = 0;
  bool KeyNumberMode = false;
  bool RealNameIsNumber = false;
};

// The default port, 1-based (COM1).
constexpr uint16_t kDefaultPort = 1;

// The process-wide settings.
extern Settings g_settings;

}  // namespace vortane
