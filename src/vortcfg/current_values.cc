// Filling the current values from an existing configuration file.
#include "vortcfg/current_values.h"

#include "config/line_rules.h"
#include "config/settings.h"

namespace vortane {

// Without a file, or for a keyword missing from it, the creator shows and keeps
// vortane's own defaults. Enter at every question then writes a file that makes
// vortane behave just as it did before (a missing RETRY goes on meaning 3), and
// what was shown is what vortane reads.
CurrentValues DefaultCurrentValues() {
  const Settings defaults;
  CurrentValues v;
  v.port = kDefaultPort;
  v.level = defaults.validated_level;
  v.keys = defaults.toggle_keys;
  v.key_lines.value = v.keys;
  v.wait = defaults.wait_seconds;
  v.retry = defaults.retry_count;
  v.minutes = defaults.session_time;
  v.user_file = defaults.user_file;
  v.info_file = defaults.info_file;
  v.init = defaults.init_string;
  v.hangup = defaults.hang_up_string;
  v.dial = defaults.dial_string;
  v.area = defaults.area_code;
  return v;
}

// Numbers are read as vortane reads them (SetNumberField): a value that is no
// number, or one outside the keyword's range, leaves the earlier value, as
// vortane ignores such a line, and so does an AREA that is no area code; KEYS and KEY# lines as vortane reads them
// (ApplyKeysLine). What the operator is shown is what vortane would use.
void ApplyConfigLine(const std::string& line, CurrentValues* values) {
  ConfigLine parsed = ParseConfigLine(line);
  const std::string& rest = parsed.rest;
  switch (parsed.keyword) {
    case Keyword::kUserFile:
      values->user_file = TextValue(rest);
      break;
    case Keyword::kLevel:
      SetNumberField(rest, 65535, &values->level);
      break;
    case Keyword::kPort:
      SetPortField(rest, &values->port);
      break;
    case Keyword::kHangUp:
      values->hangup = TextValue(rest);
      break;
    case Keyword::kDial:
      values->dial = TextValue(rest);
      break;
    case Keyword::kInfo:
      values->info_file = TextValue(rest);
      break;
    case Keyword::kInit:
      values->init = TextValue(rest);
      break;
    case Keyword::kWait:
      SetNumberField(rest, 255, &values->wait);
      break;
    case Keyword::kTime:
      SetNumberField(rest, 65535, &values->minutes);
      break;
    case Keyword::kArea:
      SetAreaField(rest, &values->area);
      break;
    case Keyword::kRetry:
      SetNumberField(rest, 255, &values->retry);
      break;
    case Keyword::kKeys:
    case Keyword::kKeyNumber:
      ApplyKeysLine(parsed.keyword, rest, &values->key_lines);
      values->keys = KeyMask(values->key_lines);
      break;
    default:
      break;
  }
}

bool ReadCurrentValues(DosTextFile* file, CurrentValues* values) {
  // The first read happens even for an empty file; it gives one empty line.
  std::string line;
  do {
    if (!DosTextGetLine(file, &line)) return false;
    ApplyConfigLine(line, values);
    values->old_lines.push_back(line);
  } while (!DosTextAtEnd(file));
  // A file without bytes reads as one empty line, which is no line to keep
  // (nor is the one empty line of a file that holds nothing else).
  if (values->old_lines.size() == 1 && values->old_lines[0].empty()) values->old_lines.clear();
  return file->err == 0;
}

}  // namespace vortane
