// The switches.
#include "vortane/command_line.h"

#include "config/reader.h"
#include "core/state.h"
#include "core/text.h"
#include "core/whole_number.h"

namespace vortane {

std::string HexByte(int16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint8_t low = static_cast<uint8_t>(value & 0xFF);
  return std::string{kDigits[low >> 4], kDigits[low & 0x0F]};
}

void ExamineCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string param = argv[i];
    std::string head = UpperCase(param.substr(0, 2));
    if (UpperCase(param) == "/D") {
      g_run.DebugMode = true;
    } else if (UpperCase(param) == "/E") {
      g_run.ErrorlevelProgram = true;
    } else if (UpperCase(param) == "/H") {
      g_run.HoldHost = true;
    } else if (head == "/P") {
      // Only the one character behind /P counts: /P12 is port 1.
      if (param.size() >= 3 && param[2] >= '0' && param[2] <= '9') {
        g_run.PortNumber = static_cast<uint16_t>(param[2] - '0');
        g_run.PortFromCommandLine = true;
      }
    } else if (head == "/T") {
      g_run.TaskTag = "er";
      int32_t n = 0;
      // The number is a signed 16-bit one; a number outside -32768..32767 is
      // as invalid as one that breaks the number rule.
      if (ParseNumber(param.substr(2), &n) && n >= INT16_MIN && n <= INT16_MAX) {
        g_run.TaskHex = HexByte(static_cast<int16_t>(n));
        if (g_run.TaskHex != "00") g_run.TaskTag = g_run.TaskHex;
      }
    }
  }
}

std::string ErrorlevelProgramName(const std::string& tag) {
  const std::string name = "VORTEXIT.COM";
  if (tag.empty() || UpperCase(tag) == "ER") return name;
  return ApplyTaskTag(name, tag);
}

}  // namespace vortane
