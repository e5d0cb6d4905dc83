#include "callers/long_distance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "callers/fault_test_support.h"
#include "console/notes_test_support.h"
#include "modem/env_test_support.h"

namespace vortane {
namespace {


using testenv::ModemTestEnv;
using testenv::WriteFile;

// The trace shows a field's NULs as blanks.
std::string Blanks(size_t n) { return std::string(n, ' '); }

struct Env : ModemTestEnv {
  NumberRules rules{.home_area = "201", .call_ld = false, .user_file = "user.bbs", .task_hex = ""};

  // The decisions as the run takes them: what they note is written.
  AreaCodeDial AreaCode(const PhoneField& n) {
    return testenv::Written(console(), [&](Notes* notes) { return CheckAreaCode(n, rules, notes); });
  }
  DistanceVerdict Decided(const PhoneField& n) {
    return testenv::Written(console(), [&](Notes* notes) { return DecideLongDistance(n, rules.home_area, notes); });
  }
};

struct DialCase {
  const char* what;
  const char* area;
  bool ld;
  const char* call_ld;  // nullptr: no CALL_LD.LST
  const char* number;
  std::string dial;
  bool long_distance;
};

TEST(LongDistanceTest, DialFormsThatAreNotRefused) {
  const DialCase cases[] = {
      {"home area, no list", "201", false, nullptr, "(201)555-0134", "555-0134", false},
      {"home area, empty list", "201", false, "", "(201)555-0134", "555-0134", false},
      {"exchange not listed", "201", false, "55\r\n556\r\n\r\n 555\r\n", "(201)555-0134", "555-0134", false},
      {"listed exchange, LD on", "201", true, "555\r\n", "(201)555-0134", "1-555-0134", true},
      {"listed with a comment", "201", true, "123 other\r\n555 comment\r\n", "(201)555-0134", "1-555-0134", true},
      {"listed on a last line without CR", "201", true, "123\r\n555", "(201)555-0134", "1-555-0134", true},
      {"listed in a list of LF lines", "201", true, "123\n555\n", "(201)555-0134", "1-555-0134", true},
      {"other area, LD on", "201", true, nullptr, "(415)555-0134", "1-(415)555-0134", true},
      {"short AREA never matches", "20", true, nullptr, "(201)555-0134", "1-(201)555-0134", true},
      {"empty AREA never matches", "", true, nullptr, "(201)555-0134", "1-(201)555-0134", true},
  };
  for (const DialCase& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    env.rules.home_area = c.area;
    env.rules.call_ld = c.ld;
    if (c.call_ld) WriteFile("CALL_LD.LST", c.call_ld);
    const AreaCodeDial got = env.AreaCode(MakePhoneField(c.number));
    EXPECT_EQ(got.dial, c.dial);
    EXPECT_EQ(got.distance.long_distance, c.long_distance);
    // Nothing reaches the line on these paths.
    EXPECT_EQ(env.modem().SentText(), "");
    EXPECT_EQ(env.modem().dtr_drops(), 0);
  }
}

// Found by fuzzing the translation: a field with bytes behind the NUL of its
// text (a record's leftovers) carried them into the long-distance dial form.
TEST(LongDistanceTest, LongDistanceFormTakesOnlyTheText) {
  Env env;
  env.rules.call_ld = true;
  PhoneField number;
  const std::string bytes("(415)55\0\0(201)5", 15);
  std::copy(bytes.begin(), bytes.end(), number.begin());
  const AreaCodeDial got = env.AreaCode(number);
  EXPECT_EQ(got.dial, "1-(415)55");
  EXPECT_TRUE(got.distance.long_distance);
}

// Found by fuzzing the translation again once the dial string was no longer a
// field: the local form EEE-NNNN of a short number took the bytes behind its
// NUL as well.
TEST(LongDistanceTest, LocalFormTakesOnlyTheText) {
  Env env;
  env.rules.home_area = "201";
  for (bool ld : {false, true}) {
    env.rules.call_ld = ld;
    PhoneField number;
    const std::string bytes("(201)555-01\0" "3\0\0", 15);
    std::copy(bytes.begin(), bytes.end(), number.begin());
    EXPECT_EQ(env.AreaCode(number).dial, "555-01");
  }
}

TEST(LongDistanceTest, TraceOfALocalNumber) {
  {
    Env env;
    env.AreaCode(MakePhoneField("(201)555-0134"));
    EXPECT_EQ(env.Trace(),
              "areacode 201\r\nld_same_area (201)555-0134" + Blanks(2) + "\r\nCALL_LD.LST not found\r\n");
  }
  {
    Env env;
    WriteFile("call_ld.lst", "999\r\n");
    env.AreaCode(MakePhoneField("(201)555-0134"));
    EXPECT_EQ(env.Trace(), "areacode 201\r\nld_same_area (201)555-0134" + Blanks(2) + "\r\n");
  }
}

TEST(LongDistanceTest, TraceOfAListedExchangeWithLdOn) {
  Env env;
  env.rules.call_ld = true;
  WriteFile("call_ld.lst", "555\r\n");
  env.AreaCode(MakePhoneField("(201)555-0134"));
  EXPECT_EQ(env.Trace(), "areacode 201\r\nld_same_area (201)555-0134" + Blanks(2) +
                             "\r\nTRUE  1-555-0134" + Blanks(5) + "  this is ld\r\nfin ld_same_area 1-555-0134" +
                             Blanks(5) + "\r\n");
}

// A refused number comes back empty; the caller is told and the line cut by
// the callback run, once, whichever table decided, so nothing reaches the
// line here.
TEST(LongDistanceTest, RefusedNumbersComeBackEmpty) {
  struct Case {
    const char* what;
    const char* call_ld;
    const char* number;
    const char* status;
    const char* why;
  } cases[] = {
      {"other area", nullptr, "(415)555-0134", "Long Distance number or area code not specified.|Aborting dialout!|",
       "long distance: area code 415 is not the home area (AREA 201)"},
      {"listed exchange", "123\r\n555 the far side of the lake\r\n", "(201)555-0134", "",
       "long distance: exchange 555 of the home area is listed in CALL_LD.LST, line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    if (c.call_ld) WriteFile("call_ld.lst", c.call_ld);
    env.modem().set_carrier(true);
    const AreaCodeDial got = env.AreaCode(MakePhoneField(c.number));
    EXPECT_EQ(got.dial, "");
    EXPECT_TRUE(got.distance.long_distance);
    EXPECT_EQ(got.distance.why, c.why);
    EXPECT_EQ(env.modem().SentText(), "");
    EXPECT_TRUE(env.modem().carrier());
    EXPECT_EQ(env.StatusWindowText(), c.status);
  }
}

// The decision alone, for a number TRANSLAT.TXT has already given its dial
// form: the same verdicts, and nothing else changes.
TEST(LongDistanceTest, DecisionAlone) {
  Env env;
  WriteFile("call_ld.lst", "556\r\n");
  const DistanceVerdict local = env.Decided(MakePhoneField("(201)555-0134"));
  EXPECT_FALSE(local.long_distance);
  EXPECT_EQ(local.why, "local: home area 201, exchange 555 not listed in CALL_LD.LST");
  EXPECT_TRUE(env.Decided(MakePhoneField("(201)556-0134")).long_distance);
  EXPECT_TRUE(env.Decided(MakePhoneField("(415)555-0134")).long_distance);
  EXPECT_EQ(env.StatusWindowText(), "");
  EXPECT_EQ(env.modem().SentText(), "");
}

// A CALL_LD.LST that is there but cannot be read would make every exchange of
// the home area local: the run stops with the I/O error code instead.
TEST(LongDistanceTest, UnreadableExchangeListIsAnIoErrorStop) {
  Env env;
  std::filesystem::create_directory("call_ld.lst");
  EXPECT_EQ(testenv::ExitCodeOfFault(env.console(), env.AreaCode(MakePhoneField("(201)555-0134")).distance.fault), 100);
}

}  // namespace
}  // namespace vortane
