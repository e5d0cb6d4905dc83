// Fuzzing the number rule: any bytes as a text, read by ParseNumber and by a
// plain reference reading of the rule, which must agree on whether the text is
// a number and on its value; and the configuration's field rule on top of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/line_rules.h"
#include "core/whole_number.h"
#include "console/sandbox_fuzz_support.h"
#include "console/console_test_support.h"

using namespace vortane;

namespace {

int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

// The rule read the long way: the digits are checked first, leading zeros
// dropped, and a magnitude of more digits than the 32-bit range can hold is out.
bool ReferenceNumber(const std::string& text, int64_t* value) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  std::string digits = text.substr(i);
  if (digits.empty()) return false;
  for (char c : digits)
    if (DigitValue(c, base) < 0) return false;
  digits.erase(0, digits.find_first_not_of('0') == std::string::npos ? digits.size() - 1
                                                                     : digits.find_first_not_of('0'));
  if (digits.size() > (base == 16 ? 8u : 10u)) return false;
  uint64_t magnitude = 0;
  for (char c : digits) magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(c, base));
  int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = v;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int32_t got = 0;
  int64_t want = 0;
  const bool is_number = ParseNumber(text, &got);
  const bool reference = ReferenceNumber(text, &want);
  fuzz::Require(is_number == reference, "ParseNumber and the reference disagree");
  if (is_number) fuzz::Require(got == want, "ParseNumber read another value");

  // A configuration field of 0..255 that held 77 (the field rule skips the
  // leading blanks, as the reference does, and the blanks and tabs behind the
  // digits): a number in range is taken, a text that is no number and an
  // out-of-range number leave the 77.
  std::string field_text = text;
  field_text.erase(field_text.find_last_not_of(" \t") == std::string::npos ? 0
                                                                            : field_text.find_last_not_of(" \t") + 1);
  const bool field_reference = ReferenceNumber(field_text, &want);
  uint8_t field = 77;
  NumberResult r = SetNumberField(text, 255, &field);
  if (!field_reference) {
    fuzz::Require(r == NumberResult::kNotNumber && field == 77, "a field changed by a non-number");
  } else if (want < 0 || want > 255) {
    fuzz::Require(r == NumberResult::kOutOfRange && field == 77, "a field changed by an out-of-range number");
  } else {
    fuzz::Require(r == NumberResult::kValue && field == want, "a field not set to its number");
  }
  return 0;
}
