// Phone numbers compared by the number they stand for: (415)444-1234,
// 415-444-1234, 415 444 1234 and 1-415-444-1234 are one number, its ten
// digits. Used by the duplicate scan of the user file, which compares every
// record's phone field with the caller's, so the test of a field is a few
// word operations on its bytes, in this header to be inlined into the scan.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/user_record.h"

namespace vortane {

// The ten digits `text` stands for: its digits, when there are ten, or eleven
// of which the first is a 1 (the long-distance prefix, dropped). Empty when
// the text is no number ("1-800-FLOWERS", "555-0134", "call me later").
std::string TenDigits(std::string_view text);

namespace phone_digits {

// The bytes of a phone field.
constexpr size_t kFieldWidth = field::kPhone.width;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x80 * kOnes;
constexpr uint64_t kLow7 = 0x7F * kOnes;

// Eight bytes, the first in the lowest bits, whatever the machine's order.
inline uint64_t LoadLow8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The high bit of every byte that is 0.
inline uint64_t ZeroBytes(uint64_t x) { return ~(((x & kLow7) + kLow7) | x) & kHigh; }

// The high bit of every byte that is a digit "0" to "9". No sum carries into
// the next byte: the high bits are cleared first.
inline uint64_t DigitBytes(uint64_t x) {
  const uint64_t low = x & kLow7;
  const uint64_t at_least_0 = low + (0x80 - '0') * kOnes;
  const uint64_t above_9 = low + (0x80 - '9' - 1) * kOnes;
  return at_least_0 & ~above_9 & ~x & kHigh;
}

// The byte sums of the four 16-bit lanes of `x`: each lane holds the sum of
// its two bytes.
inline uint64_t PairSums(uint64_t x) { return (x & 0x00FF00FF00FF00FFull) + (x >> 8 & 0x00FF00FF00FF00FFull); }

// The exclusive or of the eight bytes of `x`.
inline uint64_t ByteXor(uint64_t x) {
  x ^= x >> 32;
  x ^= x >> 16;
  x ^= x >> 8;
  return x & 0xFF;
}

inline uint64_t Fingerprint(uint64_t count, uint64_t sum, uint64_t xr) { return count << 32 | sum << 8 | xr; }

// The fingerprint of the digits of a 15-byte field's text (up to its first
// NUL): how many there are, their sum and the exclusive or of their bytes.
inline uint64_t FieldFingerprint(const uint8_t* field) {
  // Bytes 0 to 7, and 8 to 14 read as the last eight and shifted down, so the
  // top byte is a 0 that ends the text.
  const uint64_t head = LoadLow8(field);
  const uint64_t tail = LoadLow8(field + kFieldWidth - 8) >> 8;
  // Only the bytes before the first NUL are the text: all of the head when it
  // holds no NUL, and then the tail up to its first.
  const uint64_t head_zeros = ZeroBytes(head), tail_zeros = ZeroBytes(tail);
  const uint64_t head_text = (head_zeros & (0 - head_zeros)) - 1;
  const uint64_t tail_text = ((tail_zeros & (0 - tail_zeros)) - 1) & (0 - static_cast<uint64_t>(head_zeros == 0));
  const uint64_t head_digits = DigitBytes(head) & head_text;
  const uint64_t tail_digits = DigitBytes(tail) & tail_text;
  // Every digit byte whole, every other byte 0.
  const uint64_t head_kept = head & (head_digits | (head_digits - (head_digits >> 7)));
  const uint64_t tail_kept = tail & (tail_digits | (tail_digits - (tail_digits >> 7)));
  const uint64_t count = ((head_digits >> 7) + (tail_digits >> 7)) * kOnes >> 56;
  const uint64_t sum = (PairSums(head_kept) + PairSums(tail_kept)) * 0x0001000100010001ull >> 48;
  return Fingerprint(count, sum, ByteXor(head_kept ^ tail_kept));
}

}  // namespace phone_digits

// Tests phone fields against one number's ten digits.
class TenDigitMatcher {
 public:
  // The number `text` stands for (TenDigits). When the text is no number,
  // no field matches.
  explicit TenDigitMatcher(std::string_view text);
  bool is_number() const { return !ten_.empty(); }
  // True when the text of the 15-byte field at `field` (up to its first NUL)
  // stands for the same ten digits.
  bool Matches(const uint8_t* field) const {
    // A field in the shape the run writes, (AAA)EEE-NNNN and a NUL, holds its
    // digits where the number written that way does, so its bytes decide.
    const uint64_t head = phone_digits::LoadLow8(field);
    const uint64_t tail = phone_digits::LoadLow8(field + 7);
    if ((head & shape_.head_mask) == shape_.head && (tail & shape_.tail_mask) == shape_.tail)
      return (head & written_.head_mask) == written_.head && (tail & written_.tail_mask) == written_.tail;
    const uint64_t print = phone_digits::FieldFingerprint(field);
    return (print == as_ten_ || print == as_eleven_) && SameDigits(field);
  }

 private:
  // The few fields with the number's fingerprint, digit by digit.
  bool SameDigits(const uint8_t* field) const;

  // Bytes 0 to 7 and 7 to 14 of a field, as LoadLow8 reads them, where the
  // masks are set.
  struct Words {
    uint64_t head = 0, head_mask = 0, tail = 0, tail_mask = 0;
  };
  std::string ten_;
  Words shape_;    // "(", ")", "-" and the NUL of (AAA)EEE-NNNN
  Words written_;  // the number written (AAA)EEE-NNNN, its NUL included
  // The fingerprint a field with the ten digits has, and one with a 1 in
  // front of them; a field with another fingerprint cannot match.
  uint64_t as_ten_ = 0;
  uint64_t as_eleven_ = 0;
};

}  // namespace vortane
