#include "callers/long_distance.h"

#include <gtest/gtest.h>

#include "callers/caller_state.h"
#include "config/settings.h"
#include "modem/modem_test_env.h"

namespace vortane {
namespace {

using testenv::ModemTestEnv;
using testenv::WriteFile;

std::string Nuls(size_t n) { return std::string(n, '\0'); }
// The trace shows a field's NULs as blanks.
std::string Blanks(size_t n) { return std::string(n, ' '); }

std::string StatusText() { return ModemTestEnv::StatusWindowText(); }

struct Env : ModemTestEnv {
  Env() {
    g_callers = CallerState{};
    g_settings.AreaCode = "201";
  }
};

struct DialCase {
  const char* what;
  const char* area;
  bool ld;
  const char* call_ld;  // nullptr: no CALL_LD.LST
  const char* number;
  std::string dial;     // all 15 bytes
  bool long_distance;
};

TEST(LongDistanceTest, DialFormsThatAreNotRefused) {
  const DialCase cases[] = {
      {"home area, no list", "201", false, nullptr, "(201)555-0134", "555-0134" + Nuls(7), false},
      {"home area, empty list", "201", false, "", "(201)555-0134", "555-0134" + Nuls(7), false},
      {"exchange not listed", "201", false, "55\r\n556\r\n\r\n 555\r\n", "(201)555-0134", "555-0134" + Nuls(7),
       false},
      {"listed exchange, LD on", "201", true, "555\r\n", "(201)555-0134", "1-555-0134" + Nuls(5), true},
      {"listed with a comment", "201", true, "123 other\r\n555 comment\r\n", "(201)555-0134",
       "1-555-0134" + Nuls(5), true},
      {"listed on a last line without CR", "201", true, "123\r\n555", "(201)555-0134", "1-555-0134" + Nuls(5),
       true},
      {"other area, LD on", "201", true, nullptr, "(415)555-0134", "1-(415)555-0134", true},
      {"short AREA never matches", "20", true, nullptr, "(201)555-0134", "1-(201)555-0134", true},
      {"empty AREA never matches", "", true, nullptr, "(201)555-0134", "1-(201)555-0134", true},
  };
  for (const DialCase& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    g_settings.AreaCode = c.area;
    g_settings.CallLongDistance = c.ld;
    if (c.call_ld) WriteFile("CALL_LD.LST", c.call_ld);
    g_run.IsLongDistance = !c.long_distance;
    PhoneField number = MakePhoneField(c.number);
    CheckAreaCode(&number);
    EXPECT_EQ(FieldBytes(number), c.dial);
    EXPECT_EQ(g_run.IsLongDistance, c.long_distance);
    // Nothing reaches the line on these paths.
    EXPECT_EQ(env.modem().SentText(), "");
    EXPECT_EQ(env.modem().dtr_drops(), 0);
  }
}

// Found by fuzzing the translation: a field with bytes behind the NUL of its
// text (a record's leftovers) carried them into the long-distance dial form.
TEST(LongDistanceTest, LongDistanceFormTakesOnlyTheText) {
  Env env;
  g_settings.CallLongDistance = true;
  PhoneField number;
  const std::string bytes("(415)55\0\0(201)5", 15);
  std::copy(bytes.begin(), bytes.end(), number.begin());
  CheckAreaCode(&number);
  EXPECT_EQ(FieldBytes(number), "1-(415)55" + Nuls(6));
  EXPECT_TRUE(g_run.IsLongDistance);
}

TEST(LongDistanceTest, TraceOfALocalNumber) {
  {
    Env env;
    PhoneField number = MakePhoneField("(201)555-0134");
    CheckAreaCode(&number);
    EXPECT_EQ(env.Trace(),
              "areacode 201\r\nld_same_area (201)555-0134" + Blanks(2) + "\r\nCALL_LD.LST not found\r\n");
  }
  {
    Env env;
    WriteFile("call_ld.lst", "999\r\n");
    PhoneField number = MakePhoneField("(201)555-0134");
    CheckAreaCode(&number);
    EXPECT_EQ(env.Trace(), "areacode 201\r\nld_same_area (201)555-0134" + Blanks(2) + "\r\n");
  }
}

TEST(LongDistanceTest, TraceOfAListedExchangeWithLdOn) {
  Env env;
  g_settings.CallLongDistance = true;
  WriteFile("call_ld.lst", "555\r\n");
  PhoneField number = MakePhoneField("(201)555-0134");
  CheckAreaCode(&number);
  EXPECT_EQ(env.Trace(), "areacode 201\r\nld_same_area (201)555-0134" + Blanks(2) +
                             "\r\nTRUE  1-555-0134" + Blanks(5) + "  this is ld\r\nfin ld_same_area 1-555-0134" +
                             Blanks(5) + "\r\n");
}

// What a refused caller hears: the refusal text, the ENTER pause, then the line
// is cut with DTR and the HANGUP string.
TEST(LongDistanceTest, OtherAreaWithLdOffIsRefused) {
  Env env;
  WriteFile("SORRY.MSG", "No long distance.\r\n");
  env.modem().set_carrier(true);
  env.modem().When("continue...\r", SimMatch::kEndsWith, 200, "\r");
  PhoneField number = MakePhoneField("(415)555-0134");
  CheckAreaCode(&number);
  EXPECT_EQ(FieldBytes(number), Nuls(15));
  EXPECT_TRUE(g_run.IsLongDistance);
  EXPECT_EQ(env.modem().far_end_heard(), "\fNo long distance.\n\rPress ENTER to continue...\r\n\rThanks!\n\r");
  EXPECT_FALSE(env.modem().carrier());
  EXPECT_EQ(env.modem().dtr_drops(), 1);
  EXPECT_TRUE(env.modem().dtr());
  ASSERT_FALSE(env.modem().commands().empty());
  EXPECT_EQ(env.modem().commands().back(), "ATH0");
  EXPECT_EQ(StatusText(), "Long Distance number or area code not specified.|Aborting dialout!|");
  std::string trace = env.Trace();
  EXPECT_TRUE(trace.starts_with("areacode 415\r\nnold\r\n")) << trace;
  EXPECT_TRUE(trace.ends_with("Lowering DTR\r\nSending \xAE" "ATH0 \xAF\r\nRaising DTR\r\n")) << trace;
}

TEST(LongDistanceTest, ListedExchangeWithLdOffIsRefusedWithoutFormFeed) {
  Env env;
  g_settings.HangUpString = "ATH";
  WriteFile("call_ld.lst", "555 the far side of the lake\r\n");
  WriteFile("sorry.msg", "Sorry.\r\n");
  env.modem().set_carrier(true);
  env.modem().When("continue...\r", SimMatch::kEndsWith, 200, "\r");
  PhoneField number = MakePhoneField("(201)555-0134");
  CheckAreaCode(&number);
  EXPECT_EQ(FieldBytes(number), Nuls(15));
  EXPECT_TRUE(g_run.IsLongDistance);
  EXPECT_EQ(env.modem().far_end_heard(), "Sorry.\n\rPress ENTER to continue...\r\n\rThanks!\n\r");
  EXPECT_EQ(env.modem().dtr_drops(), 1);
  EXPECT_EQ(env.modem().commands().back(), "ATH");
  EXPECT_EQ(StatusText(), "");
  std::string trace = env.Trace();
  EXPECT_NE(trace.find("\r\nTRUE  " + Blanks(15) + "  this is ld\r\nnold\r\n"), std::string::npos) << trace;
  EXPECT_TRUE(trace.ends_with("Raising DTR\r\nfin ld_same_area " + Blanks(15) + "\r\n")) << trace;
}

TEST(LongDistanceTest, RefusalWithoutSorryMsgOrCarrier) {
  // The caller has gone: the pause and the hang-up still run, on the local
  // screen and to the modem.
  Env env;
  PhoneField number = MakePhoneField("(415)555-0134");
  CheckAreaCode(&number);
  EXPECT_EQ(FieldBytes(number), Nuls(15));
  EXPECT_EQ(env.modem().SentText(), "\fATH0\r");
  EXPECT_NE(env.Trace().find("nold\r\nNot found!\r\n"), std::string::npos);
  EXPECT_NE(ModemTestEnv::ModemWindowText().find("Press ENTER to continue..."), std::string::npos);
}

}  // namespace
}  // namespace vortane
