// Keyword matching and value reading for configuration lines.
#include "config/line_rules.h"

#include <cstring>
#include <iterator>

#include "config/settings.h"
#include "core/number_plan.h"
#include "core/text.h"
#include "core/whole_number.h"

namespace vortane {
namespace {

// Splits a configuration line into a keyword and the text behind it, and turns that text into an
// upper-cased string, an area code, a ranged number or a key setting. The caller picks the value
// function that suits the keyword. No state is kept between calls; results go out through return
// values and pointers.
struct KeywordEntry {
  Keyword keyword;
  const char* text;
};

// Texts must be upper case, since only the line is upper-cased before comparing. The first match
// wins, so a keyword that begins another must stand after the longer one.
constexpr KeywordEntry kKeywords[] = {
    {Keyword::kMaxiLog, "MAXILOG"}, {Keyword::kRealNameIsNumber, "REALNAME=NUMBER"},
    {Keyword::kUserFile, "USERFILE"}, {Keyword::kLevel, "LEVEL"},
    {Keyword::kPort, "PORT"},        {Keyword::kHangUp, "HANGUP"},
    {Keyword::kDial, "DIAL"},        {Keyword::kInfo, "INFO"},
    {Keyword::kInit, "INIT"},        {Keyword::kWait, "WAIT"},
    {Keyword::kTime, "TIME"},        {Keyword::kArea, "AREA"},
    {Keyword::kRetry, "RETRY"},      {Keyword::kLongDistance, "LD"},
    {Keyword::kKeys, "KEYS"},        {Keyword::kKeyNumber, "KEY#"},
};

}  // namespace

ConfigLine ParseConfigLine(const std::string& raw) {
  ConfigLine out;
  std::string line = TrimLeft(raw);
  if (!line.empty() && line[0] == ';') {
    out.keyword = Keyword::kComment;
    return out;
  }
  for (const KeywordEntry& k : kKeywords) {
    size_t n = strlen(k.text);
    // A line shorter than the keyword gives a shorter substring and cannot match.
    if (UpperCase(line.substr(0, n)) == k.text) {
      out.keyword = k.keyword;
      out.rest = line.substr(n);
      return out;
    }
  }
  return out;
}

std::string TextValue(const std::string& rest) { return TrimLeft(UpperCase(rest)); }

bool SetAreaField(const std::string& rest, std::string* area) {
  const std::string value = TextValue(rest).substr(0, 3);
  if (!IsPlanCode(value)) return false;
  *area = value;
  return true;
}

NumberResult NumberValue(const std::string& rest, int32_t lo, int32_t hi, int32_t* value) {
  // "WAIT 30 " is 30: blanks or tabs behind a value are easily left there and
  // cannot be seen.
  std::string text = TrimLeft(rest);
  size_t end = text.find_last_not_of(" \t");
  // "30 " has its last kept character at index 1, so erasing starts at 2; a text of blanks only
  // becomes empty.
  text.erase(end == std::string::npos ? 0 : end + 1);
  if (!ParseNumber(text, value)) {
    *value = 0;
    return NumberResult::kNotNumber;
  }
  return (*value < lo || *value > hi) ? NumberResult::kOutOfRange : NumberResult::kValue;
}

NumberResult ApplyKeysLine(Keyword keyword, const std::string& rest, KeySetting* keys) {
  const bool key_number = keyword == Keyword::kKeyNumber;
  int32_t v = 0;
  NumberResult r = key_number ? NumberValue(rest, 1, 8, &v) : NumberValue(rest, 0, 255, &v);
  // Value and mode change together, so a rejected line leaves the earlier pair intact.
  if (r == NumberResult::kValue) {
    keys->value = static_cast<uint8_t>(v);
    keys->number_mode = key_number;
  }
  return r;
}

uint8_t KeyMask(const KeySetting& keys) {
  // Key 3 gives 1 << 2 = 4. A key number outside 1 to 8, such as the initial 0, is returned
  // unshifted.
  if (keys.number_mode && keys.value >= 1 && keys.value <= 8) return static_cast<uint8_t>(1u << (keys.value - 1));
  return keys.value;
}

NumberResult ApplySettingLine(const ConfigLine& line, Settings* settings, uint16_t* port) {
  Settings& s = *settings;
  const std::string& rest = line.rest;
  switch (line.keyword) {
    case Keyword::kUserFile:
      s.user_file = TextValue(rest);
      break;
    case Keyword::kLevel:
      return SetNumberField(rest, 65535, &s.validated_level);
    case Keyword::kPort:
      if (port) return SetPortField(rest, port);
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
      return SetNumberField(rest, 255, &s.wait_seconds);
    case Keyword::kTime:
      return SetNumberField(rest, 65535, &s.session_time);
    case Keyword::kArea:
      // Any other value would be put in front of every seven-digit number.
      return SetAreaField(rest, &s.area_code) ? NumberResult::kValue : NumberResult::kNotNumber;
    case Keyword::kRetry:
      return SetNumberField(rest, 255, &s.retry_count);
    case Keyword::kKeys:
    case Keyword::kKeyNumber: {
      KeySetting keys{s.toggle_keys, s.key_number_mode};
      const NumberResult r = ApplyKeysLine(line.keyword, rest, &keys);
      s.toggle_keys = keys.value;
      s.key_number_mode = keys.number_mode;
      return r;
    }
    case Keyword::kNone:
    case Keyword::kComment:
    case Keyword::kMaxiLog:
    case Keyword::kRealNameIsNumber:
    case Keyword::kLongDistance:
      break;
  }
  return NumberResult::kValue;
}

}  // namespace vortane
