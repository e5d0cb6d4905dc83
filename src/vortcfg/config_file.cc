// Reading an existing configuration file into the values vortcfg shows.
#include "vortcfg/config_file.h"

#include "config/line_rules.h"

namespace vortane {
namespace {

// Every value is read as vortane reads it (ApplySettingLine): a number that is
// no number, or outside its keyword's range, leaves the earlier value, as
// vortane ignores such a line, and so does an AREA that is no area code; KEYS
// and KEY# lines in file order, the key number turned into its mask once the
// whole file is read. What the operator is shown is what vortane would use.
void ApplyConfigLine(const std::string& line, ConfigFile* config) {
  (void)ApplySettingLine(ParseConfigLine(line), &config->settings, &config->port);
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
