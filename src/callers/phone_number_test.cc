#include "callers/phone_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/notes_test_support.h"
#include "modem/env_test_support.h"

namespace vortane {
namespace {

// The repair as the run takes it: what it notes is written.
RepairedNumber Repaired(Console& console, const std::string& stored, const std::string& home_area) {
  return testenv::Written(console, [&](Notes* notes) { return RepairPhoneFormat(stored, home_area, notes); });
}

using testenv::ModemTestEnv;
using testenv::ReadFile;

TEST(IsWellFormedNumberTest, DigitsInTheTenPlacesAreaAndExchangeFromTwo) {
  for (const char* n : {"(201)555-0134", "(999)200-0000", "(415)555-1212"}) EXPECT_TRUE(IsWellFormedNumber(n)) << n;
  for (const char* n : {
           "(abc)d f-ghij",    // the punctuation alone is not enough
           "1-800-FLOWERS",    // thirteen characters are not enough
           "(415)555-013456",  // nor the punctuation in place, whatever the length
           "(415)555-013", "(415)555-01345", "(121)255-5013",  // an area code beginning with 1
           "(015)555-0134", "(415)155-0134", "(415)055-0134",  // an exchange beginning with 1 or 0
           "(415)555-01a4", "(415)555 0134", "[415]555-0134", "(41)5555-0134", "((41)555-0134", "", "call me later"})
    EXPECT_FALSE(IsWellFormedNumber(n)) << n;
  EXPECT_FALSE(IsWellFormedNumber(std::string_view("(415)555-01\0" "4", 13)));
}

TEST(RepairPhoneFormatTest, RebuildsFromTheDigitsWhereTheyTellEnough) {
  struct Case {
    const char* in;
    const char* area;
    const char* out;
    bool rebuilt;
  };
  const Case cases[] = {
      {"(201)555-0134", "201", "(201)555-0134", false},
      {"(abc)d f-ghij", "201", "", false},  // shaped like a number, but no digits
      {"(415)555-013456", "201", "415555013456", false},
      {"1-800-FLOWERS", "201", "1800", false},
      {"call me later", "201", "", false},
      {"201 555 0134", "201", "(201)555-0134", true},
      {"(415) 555-0134", "201", "(415)555-0134", true},
      {"1-201-555-0134", "514", "(201)555-0134", true},
      {"555-0134", "201", "(201)555-0134", true},
      {"1-555-0134", "201", "(201)555-0134", true},
      {"415-0134", "201", "(201)415-0134", true},  // seven digits are always in the home area
      // Only what then makes a well-formed number is a repair: an area code or
      // an exchange beginning with 0 or 1 is none, nor is a home area that is
      // no area code.
      {"555-0134", "51", "5550134", false},
      {"1 (212) 555-013", "201", "1212555013", false},  // cut by the field: (121)255-5013
      {"015-555-0134", "201", "0155550134", false},
      {"1-415-155-0134", "201", "14151550134", false},
      {"155-0134", "201", "1550134", false},
      {"1-055-0134", "201", "10550134", false},
      {"(415)555-01344", "201", "41555501344", false},  // eleven, not starting with 1
      {"201-555-013", "201", "201555013", false},  // nine digits
      {"2-201-555-0134", "201", "22015550134", false},  // eleven, not starting with 1
      {"1234567890123456789", "201", "1234567890123456", false},  // at most 16 digits
      {"1234567890123456", "201", "1234567890123456", false},
      {"", "201", "", false},
      {"no digits", "201", "", false},
  };
  for (const Case& c : cases) {
    ModemTestEnv env;
    EXPECT_FALSE(OpenLog(env.console()));
    const RepairedNumber repaired = Repaired(env.console(), c.in, c.area);
    EXPECT_EQ(repaired.rebuilt, c.rebuilt) << c.in;
    EXPECT_EQ(repaired.number, c.out) << c.in;
    const std::string log = ReadFile("vortane.log");
    if (c.rebuilt) {
      EXPECT_EQ(log, "91/3/5  12:00:00 Bad Format `" + std::string(c.in) + "' changed to " + c.out + ".\r\n");
    } else {
      EXPECT_EQ(log, "") << c.in;
    }
  }
}

}  // namespace
}  // namespace vortane
