// Comparing phone fields by their ten digits.
#include "callers/phone_digits.h"

namespace vortane {

std::string TenDigits(std::string_view text) {
  std::string d;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (d.size() == 11) return {};
    d.push_back(c);
  }
  if (d.size() == 11 && d[0] == '1') return d.substr(1);
  return d.size() == 10 ? d : std::string();
}

namespace {

// The head and tail words of the 15-byte field `bytes`, and the masks of the
// bytes that `compared` marks with an "x" (the others are ignored, ".").
void SetWords(const std::string& bytes, const char* compared, uint64_t* head, uint64_t* head_mask, uint64_t* tail,
              uint64_t* tail_mask) {
  uint8_t field[phone_digits::kFieldWidth], mask[phone_digits::kFieldWidth];
  for (size_t i = 0; i < phone_digits::kFieldWidth; ++i) {
    mask[i] = compared[i] == 'x' ? 0xFF : 0;
    field[i] = static_cast<uint8_t>(bytes[i]) & mask[i];
  }
  *head = phone_digits::LoadLow8(field);
  *head_mask = phone_digits::LoadLow8(mask);
  *tail = phone_digits::LoadLow8(field + 7);
  *tail_mask = phone_digits::LoadLow8(mask + 7);
}

}  // namespace

TenDigitMatcher::TenDigitMatcher(std::string_view text) : ten_(TenDigits(text)) {
  if (!is_number()) {
    // No field has this shape or this fingerprint.
    shape_.head = 1;
    as_ten_ = as_eleven_ = ~0ull;
    return;
  }
  const std::string& ten = ten_;
  const std::string written =
      std::string("(") + ten.substr(0, 3) + ")" + ten.substr(3, 3) + "-" + ten.substr(6, 4) + std::string(2, '\0');
  // The punctuation and the NUL behind the text; then all but what stands
  // behind the NUL.
  SetWords(written, "x...x...x....x.", &shape_.head, &shape_.head_mask, &shape_.tail, &shape_.tail_mask);
  SetWords(written, "xxxxxxxxxxxxxx.", &written_.head, &written_.head_mask, &written_.tail, &written_.tail_mask);
  uint64_t sum = 0, xr = 0;
  for (char c : ten) {
    sum += static_cast<uint8_t>(c);
    xr ^= static_cast<uint8_t>(c);
  }
  as_ten_ = phone_digits::Fingerprint(10, sum, xr);
  as_eleven_ = phone_digits::Fingerprint(11, sum + '1', xr ^ '1');
}

bool TenDigitMatcher::SameDigits(const uint8_t* field) const {
  size_t length = 0;
  while (length < phone_digits::kFieldWidth && field[length] != 0) ++length;
  return TenDigits(std::string_view(reinterpret_cast<const char*>(field), length)) == ten_;
}

}  // namespace vortane
