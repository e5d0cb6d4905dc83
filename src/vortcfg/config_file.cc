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
      s.UserFile = TextValue(rest);
      break;
    case Keyword::kLevel:
      SetNumberField(rest, 65535, &s.ValidatedLevel);
      break;
    case Keyword::kPort:
      SetPortField(rest, &config->port);
      break;
    case Keyword::kHangUp:
      s.HangUpString = TextValue(rest);
      break;
    case Keyword::kDial:
      s.DialString = TextValue(rest);
      break;
    case Keyword::kInfo:
      s.InfoFile = TextValue(rest);
      break;
    case Keyword::kInit:
      s.InitString = TextValue(rest);
      break;
    case Keyword::kWait:
      SetNumberField(rest, 255, &s.CarrierWait);
      break;
    case Keyword::kTime:
      SetNumberField(rest, 65535, &s.SessionTime);
      break;
    case Keyword::kArea:
      SetAreaField(rest, &s.AreaCode);
      break;
    case Keyword::kRetry:
      SetNumberField(rest, 255, &s.RetryCount);
      break;
    case Keyword::kKeys:
    case Keyword::kKeyNumber: {
      KeySetting keys{s.ToggleKeys, s.KeyNumberMode};
      ApplyKeysLine(parsed.keyword, rest, &keys);
      s.ToggleKeys = keys.value;
      s.KeyNumberMode = keys.number_mode;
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
  s.ToggleKeys = KeyMask(KeySetting{s.ToggleKeys, s.KeyNumberMode});
  s.KeyNumberMode = false;
  if (!read) return false;
  // A file without bytes reads as one empty line, which is no line to keep
  // (nor is the one empty line of a file that holds nothing else).
  if (config->old_lines.size() == 1 && config->old_lines[0].empty()) config->old_lines.clear();
  return file->err == 0;
}

}  // namespace vortane
