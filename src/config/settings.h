// The operator's settings, read once at start-up from "vortane.cfg" and only
// read afterwards. The defaults here are the values a run uses for every keyword
// the file leaves out; vortcfg shows them for keywords missing from the file.
//
// The port and the log's style and name are read with them (config/reader.h)
// but kept apart: the port is combined with the command line's /P, and the log
// takes its own settings.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

struct Settings {
  std::string user_file = "user.bbs";
  uint16_t validated_level = 3;
  std::string hang_up_string = "ATH0";
  std::string dial_string = "ATDT";
  std::string info_file = "lastuser.bbs";
  std::string init_string = "ATZ";
  // WAIT: the seconds the modem waits for a carrier after dialling (S7), and
  // the caller's time limit for the name and for the password.
  uint8_t wait_seconds = 30;
  uint16_t session_time = 30;
  std::string area_code = "514";
  uint8_t retry_count = 3;
  bool call_long_distance = false;
  uint8_t toggle_keys = 0;
  bool key_number_mode = false;
  bool real_name_is_number = false;
};

// The default port, 1-based (COM1).
constexpr uint16_t kDefaultPort = 1;

}  // namespace vortane
