// Reading an existing configuration file into the values vortcfg shows.
#include "vortcfg/config_file.h"

#include "config/line_rules.h"

namespace vortane {
namespace {

// Numbers are read as vortane reads them (SetNumberField): a value that is no
// number, or one outside the keyword's range, leaves the earlier value, as
// vortane ignores such a line, and so does an AREA that is no area code; KEYS
// and KEY# lines as vortane reads them (ApplyKeysLine), the key number turned
// into its mask once the whole file is read. What the operator is shown is
// what vortane would use.
void ApplyConfigLine(const std::string& line, ConfigFile* config) {
  Settings& s = config->settings;
  ConfigLine parsed = ParseConfigLine(line);
  const std::string& rest = parsed.rest;
  switch (parsed.keyword) {
    case Keyword::kUserFile:
      s.user_file = TextValue(rest);
      break;
    case Keyword::kLevel:
      SetNumberField(rest, 65535, &s.validated_level);
      break;
    case Keyword::kPort:
      SetPortField(rest, &config->port);
      break;
    case Keyword::kHangUp:
      s.hang_up_string = TextValue(rest);
      break;
    case Keyword::kDial:
      s.dial_string = TextValue(rest);
      break;
    case Keyword::kInfo:
      s.info_file = TextValue(rest);
      break;
    case Keyword::kInit:
      s.init_string = TextValue(rest);
      break;
    case Keyword::kWait:
      SetNumberField(rest, 255, &s.wait_seconds);
      break;
    case Keyword::kTime:
      SetNumberField(rest, 65535, &s.session_time);
      break;
    case Keyword::kArea:
      SetAreaField(rest, &s.area_code);
      break;
    case Keyword::kRetry:
      SetNumberField(rest, 255, &s.retry_count);
      break;
    case Keyword::kKeys:
    case Keyword::kKeyNumber: {
      KeySetting keys{s.toggle_keys, s.key_number_mode};
      ApplyKeysLine(parsed.keyword, rest, &keys);
      s.toggle_keys = keys.value;
      s.key_number_mode = keys.number_mode;
      break;
    }
    default:
      break;
  }
}

}  // namespace

bool ReadConfigFile(DosTextFile* file, ConfigFile* config) {
  // The first read happens even for an empty file; it gives one empty line.
  std::string line;
  bool read = true;
  do {
    if (!DosTextGetLine(file, &line)) {
      read = false;
      break;
    }
    ApplyConfigLine(line, config);
    config->old_lines.push_back(line);
  } while (!DosTextAtEnd(file));
  // From here on the keys are the mask, however the file gave them.
  Settings& s = config->settings;
  s.toggle_keys = KeyMask(KeySetting{s.toggle_keys, s.key_number_mode});
  s.key_number_mode = false;
  if (!read) return false;
  // A file without bytes reads as one empty line, which is no line to keep
  // (nor is the one empty line of a file that holds nothing else).
  if (config->old_lines.size() == 1 && config->old_lines[0].empty()) config->old_lines.clear();
  return file->err == 0;
}

}  // namespace vortane
