// Keyword matching and value reading for configuration lines.
#include "config/line_rules.h"

#include <cstring>
#include <iterator>

#include "console/helpers.h"
#include "console/number.h"

namespace vortane {
namespace {

struct KeywordEntry {
  Keyword keyword;
  const char* text;
};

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
    if (UpperCase(line.substr(0, n)) == k.text) {
      out.keyword = k.keyword;
      out.rest = line.substr(n);
      return out;
    }
  }
  return out;
}

std::string TextValue(const std::string& rest) { return TrimLeft(UpperCase(rest)); }

std::string AreaValue(const std::string& rest) { return TextValue(rest).substr(0, 3); }

NumberResult NumberValue(const std::string& rest, int32_t lo, int32_t hi, int32_t* value) {
  if (!ParseNumber(TrimLeft(rest), value)) {
    *value = 0;
    return NumberResult::kNotNumber;
  }
  return (*value < lo || *value > hi) ? NumberResult::kOutOfRange : NumberResult::kValue;
}

}  // namespace vortane
