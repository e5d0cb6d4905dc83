// Filling the current values from an existing configuration file.
#include "configtool/current_values.h"

#include "config/line_rules.h"
#include "config/settings.h"

namespace vortane {
namespace {

// A number that is no number by the number rule reads as 0, as in vortane. One
// outside the keyword's range is a line vortane ignores, keeping the value it
// had, so the field keeps its earlier value here too: what the operator is shown
// is what vortane would use.
template <typename T>
void SetNumber(const std::string& rest, int32_t hi, T* field) {
  int32_t v = 0;
  switch (NumberValue(rest, 0, hi, &v)) {
    case NumberResult::kValue:
      *field = static_cast<T>(v);
      break;
    case NumberResult::kNotNumber:
      *field = 0;
      break;
    case NumberResult::kOutOfRange:
      break;
  }
}

}  // namespace

// Without a file, or for a keyword missing from it, the creator shows and keeps
// vortane's own defaults. Enter at every question then writes a file that makes
// vortane behave just as it did before (a missing RETRY goes on meaning 3), and
// what was shown is what vortane reads.
CurrentValues DefaultCurrentValues() {
  const Settings defaults;
  CurrentValues v;
  v.port = kDefaultPort;
  v.level = defaults.ValidatedLevel;
  v.keys = defaults.ToggleKeys;
  v.wait = defaults.CarrierWait;
  v.retry = defaults.RetryCount;
  v.minutes = defaults.SessionTime;
  v.user_file = defaults.UserFile;
  v.info_file = defaults.InfoFile;
  v.init = defaults.InitString;
  v.hangup = defaults.HangUpString;
  v.dial = defaults.DialString;
  v.area = defaults.AreaCode;
  return v;
}

void ApplyConfigLine(const std::string& line, CurrentValues* values) {
  ConfigLine parsed = ParseConfigLine(line);
  const std::string& rest = parsed.rest;
  switch (parsed.keyword) {
    case Keyword::kUserFile:
      values->user_file = TextValue(rest);
      break;
    case Keyword::kLevel:
      SetNumber(rest, 65535, &values->level);
      break;
    case Keyword::kPort:
      SetNumber(rest, 65535, &values->port);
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
      SetNumber(rest, 255, &values->wait);
      break;
    case Keyword::kTime:
      SetNumber(rest, 65535, &values->minutes);
      break;
    case Keyword::kArea:
      values->area = AreaValue(rest);
      break;
    case Keyword::kRetry:
      SetNumber(rest, 255, &values->retry);
      break;
    case Keyword::kKeys:
      SetNumber(rest, 255, &values->keys);
      break;
    default:
      break;
  }
}

void ReadCurrentValues(DosTextFile* file, CurrentValues* values) {
  // The first read happens even for an empty file; it gives one empty line.
  std::string line;
  do {
    DosTextReadLine(file, &line);
    ApplyConfigLine(line, values);
  } while (!DosTextEof(file));
}

}  // namespace vortane
