// The switches.
#include "vortane/command_line.h"

#include "config/reader.h"
#include "core/text.h"
#include "core/whole_number.h"

namespace vortane {

std::string HexByte(int16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint8_t low = static_cast<uint8_t>(value & 0xFF);
  return std::string{kDigits[low >> 4], kDigits[low & 0x0F]};
}

Options ParseCommandLine(int argc, const char* const* argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string param = argv[i];
    std::string head = UpperCase(param.substr(0, 2));
    if (UpperCase(param) == "/D") {
      o.debug = true;
    } else if (UpperCase(param) == "/E") {
      o.errorlevel_program = true;
    } else if (UpperCase(param) == "/H") {
      o.hold_host = true;
    } else if (head == "/P") {
      // Only the one character behind /P counts: /P12 is port 1.
      if (param.size() >= 3 && param[2] >= '0' && param[2] <= '9') {
        o.port_number = static_cast<uint16_t>(param[2] - '0');
        o.port_given = true;
      }
    } else if (head == "/T") {
      o.task_tag = "er";
      int32_t n = 0;
      // The number is a signed 16-bit one; a number outside -32768..32767 is
      // as invalid as one that breaks the number rule.
      if (ParseNumber(param.substr(2), &n) && n >= INT16_MIN && n <= INT16_MAX) {
        o.task_hex = HexByte(static_cast<int16_t>(n));
        if (o.task_hex != "00") o.task_tag = o.task_hex;
      }
    }
  }
  return o;
}

std::string ErrorlevelProgramName(const std::string& tag) {
  const std::string name = "VORTEXIT.COM";
  if (tag.empty() || UpperCase(tag) == "ER") return name;
  return ApplyTaskTag(name, tag);
}

}  // namespace vortane
