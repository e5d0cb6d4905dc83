#include "callers/phone_digits.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace vortane {
namespace {

TEST(TenDigitsTest, TenDigitsOrElevenWithALeadingOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"(415)444-1234", "4154441234"},
      {"415-444-1234", "4154441234"},
      {"415 444 1234", "4154441234"},
      {"1-415-444-1234", "4154441234"},
      {"+1 (415) 444.1234", "4154441234"},
      {"4154441234", "4154441234"},
      {"(121)255-5013", "1212555013"},  // ten digits, whatever the plan says
      // No number: too few or too many digits, or eleven not starting with 1.
      {"2-415-444-1234", ""},
      {"1-415-444-12345", ""},
      {"555-0134", ""},
      {"1-800-FLOWERS", ""},
      {"call me later", ""},
      {"", ""},
  };
  for (const auto& [text, ten] : cases) EXPECT_EQ(TenDigits(text), ten) << text;
}

// The field's 15 bytes, its text followed by NULs.
std::array<uint8_t, 15> Field(const std::string& bytes) {
  std::array<uint8_t, 15> f{};
  for (size_t i = 0; i < bytes.size() && i < f.size(); ++i) f[i] = static_cast<uint8_t>(bytes[i]);
  return f;
}

TEST(TenDigitMatcherTest, SameNumberHoweverWritten) {
  const TenDigitMatcher m("(415)444-1234");
  const std::vector<std::string> same = {
      "(415)444-1234", "415-444-1234", "1-415-444-1234", "14154441234", "4154441234", "415 444 1234 ho",
      std::string("415-444-1234\0" "99", 15),  // what stands behind the NUL is not the text
      "\x80" "415\xb0" "444\xff" "1234"};      // bytes above 7Fh between the digits
  for (const std::string& f : same) EXPECT_TRUE(m.Matches(Field(f).data())) << f;
  const std::vector<std::string> other = {
      "(415)444-1235", "(415)444-123", "(514)444-1234", "2-415-444-1234", "(415)444-12345", "1415444123 4 5", "",
      std::string("(415)444-\0" "1234", 14),  // digits behind the NUL are not the text
      "(415)444-123\xb4"};                     // 0xB4 is no digit, though its low bits are "4"
  for (const std::string& f : other) EXPECT_FALSE(m.Matches(Field(f).data())) << f;
  // Digits that add up to the same sum, with the same exclusive or, are
  // still another number.
  EXPECT_FALSE(m.Matches(Field("(415)444-2134").data()));
  EXPECT_FALSE(m.Matches(Field("415-444-2134").data()));
  EXPECT_FALSE(m.Matches(Field("(451)444-1234").data()));
  // Made from any writing of the number; a text that is no number matches
  // nothing, not even itself.
  EXPECT_TRUE(TenDigitMatcher("1 415 444 1234").Matches(Field("(415)444-1234").data()));
  for (const char* none : {"1-800-FLOWERS", "555-0134", ""}) {
    const TenDigitMatcher no(none);
    EXPECT_FALSE(no.is_number());
    for (const char* f : {none, "(415)444-1234", "", "1800"}) EXPECT_FALSE(no.Matches(Field(f).data())) << none;
  }
}

// The word operations against the plain reading of the text, on fields made
// of digits, punctuation, NULs and bytes above 7Fh, many of them writings of
// the number itself.
TEST(TenDigitMatcherTest, AgreesWithThePlainReading) {
  std::mt19937 random(20261221);
  const std::string alphabet = std::string("0123456789()- .") + '\0' + "\x80\xb0\xb9\xff" "1A/:";
  for (const std::string ten : {"2015550134", "9990000999", "1111111111"}) {
    const TenDigitMatcher m(ten);
    ASSERT_TRUE(m.is_number());
    int matches = 0;
    for (int i = 0; i < 100000; ++i) {
      std::array<uint8_t, 15> f{};
      if (i % 3 == 0) {
        // The number written with random separators, perhaps with a 1 in front.
        std::string text = random() % 2 ? "1" : "";
        for (char c : ten) {
          if (random() % 4 == 0) text += alphabet[10 + random() % 5];
          text += random() % 50 == 0 ? alphabet[random() % alphabet.size()] : c;
        }
        f = Field(text);
        for (size_t k = text.size(); k < f.size(); ++k)
          if (random() % 3 == 0) f[k] = static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
      } else if (i % 3 == 1) {
        // Written (AAA)EEE-NNNN, as the run writes it, with a byte or two
        // changed, and whatever behind its NUL.
        f = Field("(" + ten.substr(0, 3) + ")" + ten.substr(3, 3) + "-" + ten.substr(6));
        for (int k = random() % 3; k > 0; --k) f[random() % 14] = static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
        f[14] = static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
      } else {
        for (uint8_t& b : f) b = static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
      }
      size_t length = 0;
      while (length < f.size() && f[length] != 0) ++length;
      const bool want = TenDigits(std::string_view(reinterpret_cast<const char*>(f.data()), length)) == ten;
      ASSERT_EQ(m.Matches(f.data()), want) << std::string(reinterpret_cast<const char*>(f.data()), f.size());
      matches += want;
    }
    EXPECT_GT(matches, 1000) << "the generator must make matching fields too";
  }
}

}  // namespace
}  // namespace vortane
