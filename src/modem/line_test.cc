#include "modem/line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "config/settings.h"
#include "core/exit_codes.h"
#include "modem/env_test_support.h"
#include "modem/line_port.h"
#include "modem/pty_line_test_support.h"

namespace vortane {
namespace {

using testenv::ModemTestEnv;

TEST(LineTest, SendToCallerCutsAtNulAndTraces) {
  ModemTestEnv env;
  SendToCaller(env.line(), std::string("AB\0CD", 5));
  SendToCaller(env.line(), "");
  SendToCaller(env.line(), std::string("\0X", 2));
  EXPECT_EQ(env.modem().SentText(), "AB");
  EXPECT_EQ(env.Trace(), "Sending \xAE" "AB\xAF\r\nSending \xAE\xAF\r\nSending \xAE\xAF\r\n");
  // Every byte sent is echoed in the modem window, carrier or not.
  EXPECT_EQ(env.ModemWindowText(), "AB|");
}

TEST(LineTest, DtrSwitchesAndWaits) {
  ModemTestEnv env;
  EXPECT_FALSE(LowerDtr(env.line()));
  EXPECT_FALSE(env.modem().dtr());
  EXPECT_EQ(env.clock().ElapsedMs(), 1000);
  EXPECT_FALSE(RaiseDtr(env.line()));
  EXPECT_TRUE(env.modem().dtr());
  EXPECT_EQ(env.clock().ElapsedMs(), 2000);
  EXPECT_EQ(env.Trace(), "Lowering DTR\r\nRaising DTR\r\n");
}

TEST(LineTest, HangUpWithoutCarrierDoesNothing) {
  ModemTestEnv env;
  EXPECT_FALSE(HangUpCall(env.line(), "ATH0"));
  EXPECT_EQ(env.modem().dtr_drops(), 0);
  EXPECT_EQ(env.clock().ElapsedMs(), 0);
  EXPECT_EQ(env.Trace(), "");
}

TEST(LineTest, HangUpRepeatsUntilTheCarrierDrops) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  env.modem().set_stubborn(1);  // survives the first DTR drop
  EXPECT_FALSE(HangUpCall(env.line(), "ATH0"));
  EXPECT_FALSE(env.modem().carrier());
  EXPECT_EQ(env.modem().dtr_drops(), 2);
  EXPECT_TRUE(env.modem().dtr());
  EXPECT_EQ(env.modem().SentText(), "ATH0\rATH0\r");
  // DTR goes low before each HANGUP string and high after it.
  const auto& t = env.modem().transcript();
  EXPECT_EQ(t.Switches(SimEvent::Kind::kDtr, false), (std::vector<int64_t>{0, 2000}));
  EXPECT_EQ(t.Switches(SimEvent::Kind::kDtr, true), (std::vector<int64_t>{1000, 3000}));
  EXPECT_EQ(t.SentAt("ATH0\r", 0), 1000);
  EXPECT_EQ(t.SentAt("ATH0\r", 1), 3000);
  EXPECT_EQ(env.Trace(),
            "Raccroche\r\nLowering DTR\r\nSending \xAE" "ATH0 \xAF\r\nRaising DTR\r\n"
            "Raccroche\r\nLowering DTR\r\nSending \xAE" "ATH0 \xAF\r\nRaising DTR\r\n");
}

TEST(LineTest, HangUpOutlastsAStubbornCarrier) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  env.modem().set_stubborn(SimModem::kForever);
  env.clock().At(60000, [&] { env.modem().DropCarrier(); });
  EXPECT_FALSE(HangUpCall(env.line(), "ATH0"));
  EXPECT_FALSE(env.modem().carrier());
  EXPECT_EQ(env.modem().dtr_drops(), 30);  // one pass every two seconds
}

// A carrier that no hang-up drops (a modem that ignores DTR, DCD forced on)
// would hold the node for ever: the run ends with code 7 and says why.
TEST(LineTest, HangUpGivesUpOnACarrierThatNeverDrops) {
  for (bool traced : {true, false}) {
    ModemTestEnv env;
    env.modem().set_carrier(true);
    env.modem().set_stubborn(SimModem::kForever);
    // The reason also goes to standard error at the end of the run.
    EXPECT_EQ(traced ? HangUpCall(env.line(), "ATH0") : CutCall(env.line(), "ATH0"),
              WithNote(EndsWithCode(kExitNoPort), "The carrier stayed up through 60 hang-ups: the modem must hang up "
                                                  "when DTR drops (AT&D2) and show the carrier on DCD (AT&C1)"));
    EXPECT_EQ(env.modem().dtr_drops(), kMaxHangUpPasses);
    EXPECT_EQ(env.clock().ElapsedMs(), 2000 * kMaxHangUpPasses);
    EXPECT_NE(env.Trace().find("The carrier stayed up through 60 hang-ups: the modem must hang up when DTR drops "
                               "(AT&D2) and show the carrier on DCD (AT&C1)\r\n"),
              std::string::npos);
    EXPECT_TRUE(env.StatusWindowText().ends_with("Carrier does not drop! Aborting...|")) << env.StatusWindowText();
  }
}

TEST(LineTest, ClearBuffersDrainsWhatIsWaiting) {
  ModemTestEnv env;
  env.modem().ArriveAt(0, std::string("AB\0C", 4));
  env.clock().Delay(1);
  ClearBuffers(env.line(), true);
  EXPECT_FALSE(LineDataReady(env.line()));
  EXPECT_EQ(env.ModemWindowText(), "ABC|");
  env.modem().ArriveAt(2, "XY");
  env.clock().Delay(5);
  ClearBuffers(env.line(), false);
  EXPECT_FALSE(LineDataReady(env.line()));
  EXPECT_EQ(env.ModemWindowText(), "ABC|");
  EXPECT_EQ(env.Trace(), "clear buffer TRUE\r\nclear buffer FALSE\r\n");
}

TEST(LineTest, TimedReceiveConsumesUpToTheWantedCharacter) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  env.modem().ArriveAt(2000, "xy\rZ");
  EXPECT_FALSE(TimedReceive(env.line(), '\r', 30));
  EXPECT_EQ(LineReceive(env.line()), 'Z');  // x, y and the CR are gone
  EXPECT_LT(env.clock().ElapsedMs(), 2100);
  EXPECT_EQ(env.Trace(), "Time receive:     2.0000000000E+00 TRUE\r\n");
}

TEST(LineTest, TimedReceiveLimitAcrossMidnight) {
  ModemTestEnv env(DosDateTime{1991, 3, 5, 23, 59, 50});
  env.modem().set_carrier(true);
  EXPECT_FALSE(TimedReceive(env.line(), '\r', 30));
  // Ends at the first reading 31 seconds after the start: 00:00:21.
  EXPECT_EQ(env.clock().ElapsedMs(), 31000);
  EXPECT_EQ(env.clock().Now().hour, 0);
  EXPECT_EQ(env.clock().Now().second, 21);
  std::string trace = env.Trace();
  EXPECT_EQ(trace, "Time receive:     3.1000000000E+01 TRUE\r\n");
}

TEST(LineTest, TimedReceiveStopsWhenTheCarrierGoes) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  env.modem().HangUpAt(5000);
  EXPECT_FALSE(TimedReceive(env.line(), '\r', 30));
  EXPECT_LT(env.clock().ElapsedMs(), 5100);
  // Without a carrier the loop still runs once.
  EXPECT_FALSE(TimedReceive(env.line(), '\r', 30));
  EXPECT_TRUE(env.Trace().ends_with(" 0.0000000000E+00 FALSE\r\n"));
}

TEST(LineTest, PressEnterWithCarrier) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  env.modem().When("continue...\r", SimMatch::kEndsWith, 1500, "\r");
  EXPECT_FALSE(PressEnter(env.line()));
  EXPECT_EQ(env.modem().far_end_heard(), "Press ENTER to continue...\r\n\rThanks!\n\r");
  EXPECT_LT(env.clock().ElapsedMs(), 1600);
  std::string trace = env.Trace();
  EXPECT_NE(trace.find("press_enter\r\nTime receive:   "), std::string::npos) << trace;
}

TEST(LineTest, PressEnterWithoutCarrierStaysLocal) {
  ModemTestEnv env;
  EXPECT_FALSE(PressEnter(env.line()));
  EXPECT_EQ(env.modem().SentText(), "");
  EXPECT_EQ(env.ModemWindowText(), "Press ENTER to continue...|Thanks!|");
  EXPECT_EQ(env.clock().ElapsedMs(), 0);  // one pass of the timed wait
}

TEST(LineTest, ThirtySecondWaitCostsNoRealTimeAndFewPasses) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  int64_t idles = env.clock().idle_calls();
  EXPECT_FALSE(TimedReceive(env.line(), '\r', 30));
  EXPECT_EQ(env.clock().ElapsedMs(), 31000);
  // Each pass waits for the line (10 ms at most) instead of spinning.
  EXPECT_LE(env.clock().idle_calls() - idles, 3101);
}

// In real time, on a line of its own: a byte ends the wait within 10 ms of its
// arrival and a lost carrier within 100 ms, wherever they fall among the
// wait's looks at the carrier.
TEST(LineTest, ByteAndLostCarrierEndTheWaitWithinTheirBoundsInRealTime) {
  testenv::ConsoleTestEnv env;
  testenv::PtyLine line;
  ASSERT_TRUE(line.ok());
  ASSERT_TRUE(line.Open());
  const Line real{&line, &line.clock(), nullptr, &env.console()};  // the real clock
  struct Case {
    const char* what;
    bool byte;  // otherwise the carrier goes
    double bound_ms;
  };
  // A loaded machine (the tests run many at once) can be late to wake the
  // process once in a while; that is no fault of the wait, so the bound holds
  // for the median of the moments, and each one gets the machine's slack.
  for (const Case& c : {Case{"a CR", true, 10}, Case{"the carrier's loss", false, 100}}) {
    std::vector<double> seen;
    for (int after_ms : {30, 71, 119, 152, 203, 260}) {
      line.set_carrier(true);
      testenv::HappeningAfter happening(after_ms, [&line, &c] {
        if (c.byte) {
          line.Arrive("\r");
        } else {
          line.set_carrier(false);
        }
      });
      EXPECT_FALSE(TimedReceive(real, '\r', 30));
      const double ms = happening.Seen();
      EXPECT_GE(ms, 0) << c.what << " " << after_ms << " ms in: the wait ended before it";
      EXPECT_LT(ms, c.bound_ms + 50) << c.what << " " << after_ms << " ms in";
      seen.push_back(ms);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_LT((seen[2] + seen[3]) / 2, c.bound_ms) << c.what << ": the median";
  }
  line.Release();
}

}  // namespace
}  // namespace vortane
