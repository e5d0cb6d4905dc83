// The line rules of the configuration file "vortane.cfg", shared by the reader in
// vortane and by the configuration creator vortcfg.
//
// A line is stripped of its leading blanks; a ";" then makes it a comment.
// Otherwise it is compared with each keyword in the table's order: the keyword
// matches when the line's first characters, upper-cased, equal it. No separator
// is needed ("PORT2" and "port 2" mean the same) and whatever follows the
// keyword's characters is its value. A line that matches nothing is ignored.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

struct Settings;

// The configuration file's own name, found in the current directory in any
// letter case.
constexpr const char* kConfigFileName = "vortane.cfg";

// The keywords, in the order lines are compared with them.
enum class Keyword {
  kNone,  // blank line, misspelt keyword, any other text
  kComment,
  kMaxiLog,
  kRealNameIsNumber,
  kUserFile,
  kLevel,
  kPort,
  kHangUp,
  kDial,
  kInfo,
  kInit,
  kWait,
  kTime,
  kArea,
  kRetry,
  kLongDistance,
  kKeys,
  kKeyNumber,
};

struct ConfigLine {
  Keyword keyword = Keyword::kNone;
  std::string rest;  // the characters behind the keyword, as written
};

ConfigLine ParseConfigLine(const std::string& line);

// A text value: the rest upper-cased and without its leading blanks; trailing
// blanks stay.
std::string TextValue(const std::string& rest);

// Sets the area code from an AREA line's rest: the first 3 characters of its
// text value, taken only when they are an area code (three digits, the first 2 to 9: "AREA 514", and
// "AREA 5145" as 514). Any other value ("AREA (415)", "AREA 51", AREA alone)
// leaves the area code as it was, and the reader names the line. True when
// taken.
bool SetAreaField(const std::string& rest, std::string* area);

enum class NumberResult { kValue, kNotNumber, kOutOfRange };

// A number value: the rest without its leading blanks, and without the blanks
// and tabs after the digits, read by the number rule. kNotNumber leaves
// `*value` 0; kOutOfRange leaves it the number as read, which lies outside
// [lo, hi].
NumberResult NumberValue(const std::string& rest, int32_t lo, int32_t hi, int32_t* value);

// Sets a number field from a rest by the reader's rule: a number in 0..hi is
// taken; a rest that is no number, or a number outside the range, leaves the
// field as it was (the line is ignored, and the reader names it). Returns
// which it was.
template <typename T>
NumberResult SetNumberField(const std::string& rest, int32_t hi, T* field) {
  int32_t v = 0;
  NumberResult r = NumberValue(rest, 0, hi, &v);
  if (r == NumberResult::kValue) *field = static_cast<T>(v);
  return r;
}

// Sets the port from a PORT line's rest: as SetNumberField, except that a rest
// that is no number (PORT COM2) sets no port at all (0), so the run stops on it
// as on any port that is neither COM1 nor COM2, rather than run on the
// default COM1, which may be another node's line.
template <typename T>
NumberResult SetPortField(const std::string& rest, T* port) {
  NumberResult r = SetNumberField(rest, 65535, port);
  if (r == NumberResult::kNotNumber) *port = 0;
  return r;
}

// The keys to toggle, as the KEYS and KEY# lines set them in file order. A
// KEYS line gives the mask (0 to 255) and switches the key-number mode off, so
// the later line wins; a KEY# line gives one key number (1 to 8) and switches
// it on. A line whose value is no number or out of its range is ignored.
struct KeySetting {
  uint8_t value = 0;  // the mask, or in the key-number mode the key number
  bool number_mode = false;
};

NumberResult ApplyKeysLine(Keyword keyword, const std::string& rest, KeySetting* keys);

// The mask the setting stands for: bit n-1 for key n.
uint8_t KeyMask(const KeySetting& keys);

// What one parsed line does to the values that vortane and vortcfg both read
// from vortane.cfg: USERFILE, HANGUP, DIAL, INFO and INIT take their text;
// LEVEL, WAIT, TIME and RETRY their number in its range; AREA its area code;
// KEYS and KEY# the keys (in file order, as ApplyKeysLine); PORT sets `*port`
// (1-based) when `port` is given. Any other line (the flags LD,
// REALNAME=NUMBER and MAXILOG, a comment, no keyword) changes nothing here.
// Returns kValue when the value was taken (and for a text or any other line);
// otherwise the line is ignored and the setting keeps its value, and the
// result says why: kNotNumber or kOutOfRange, and kNotNumber for an AREA that
// is no area code. (A PORT that is no number sets no port: SetPortField.)
NumberResult ApplySettingLine(const ConfigLine& line, Settings* settings, uint16_t* port);

}  // namespace vortane
