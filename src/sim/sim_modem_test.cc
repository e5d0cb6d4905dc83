#include "sim/sim_modem.h"

#include <gtest/gtest.h>

#include <chrono>

#include "sim/sim_line_test_support.h"

namespace vortane {
namespace {

class SimModemTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  SimModem modem{clock};

  // The program's hang-up: while there is a carrier, DTR down for a second, the
  // hang-up string, DTR up for a second.
  void HangUpLoop() {
    while (modem.Carrier()) {
      modem.SetDtr(false);
      clock.Delay(1000);
      SendText(modem, "ATH0\r");
      modem.SetDtr(true);
      clock.Delay(1000);
    }
  }
};

// A command line is read the strict way: every byte up to the CR is part of
// it, and a control character other than BS in it gets ERROR, whether it
// comes before the CR (LF CR) or was left before the AT by the line before
// (CR LF).
TEST_F(SimModemTest, CommandLines) {
  struct Case {
    std::string sent;
    const char* reply;     // what arrives within a second
    std::vector<std::string> commands;  // the command lines taken
  };
  const Case cases[] = {
      {"ATZ\r", "OK\r\n", {"ATZ"}},
      {"ATS7=30\r", "OK\r\n", {"ATS7=30"}},
      {"  at&f&d2\r", "OK\r\n", {"at&f&d2"}},
      {"ATZ\bE0\r", "OK\r\n", {"ATE0"}},
      {"\bATZ\r", "OK\r\n", {"ATZ"}},
      {"ATZ\n\r", "ERROR\r\n", {}},
      {"ATZ\r\nATS7=30\r", "OK\r\nERROR\r\n", {"ATZ"}},
      {std::string("ATZ\0\r", 5), "ERROR\r\n", {}},
      {"AT\tZ\r", "ERROR\r\n", {}},
      {"ATZ\x7f\r", "ERROR\r\n", {}},
      {"ATDT555-1234\n\r", "ERROR\r\n", {}},
      {"ATDT555-1234\r", "", {"ATDT555-1234"}},
      // Lines that are no command are ignored, control characters or not.
      {"hello\n\r", "", {}},
      {"\r\n", "", {}},
      {"\n\rThanks!\n\r", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EscapeBytes(c.sent));
    VirtualClock clock;
    SimModem modem(clock);
    SendText(modem, c.sent);
    EXPECT_EQ(ReadFor(modem, clock, 1000), c.reply);
    EXPECT_EQ(modem.commands(), c.commands);
    EXPECT_EQ(modem.dial_attempts(), c.sent == "ATDT555-1234\r" ? 1u : 0u);
  }
}

// The transcript says what a hook command does: ATH1M0, sent after a failed
// call-back, takes the line off hook.
TEST_F(SimModemTest, HookCommandsAreLabelledByWhatTheyDo) {
  const struct {
    const char* sent;
    const char* note;  // "" for none
  } cases[] = {
      {"ATH0\r", "on hook"}, {"ATH\r", "on hook"}, {"ATH1M0\r", "off hook"},
      {"ath1\r", "off hook"}, {"ATZ\r", ""}, {"ATH1H0\r", "on hook"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(EscapeBytes(c.sent));
    VirtualClock clock;
    SimModem modem(clock);
    SendText(modem, c.sent);
    std::vector<std::string> notes;
    for (const SimEvent& e : modem.transcript().events())
      if (e.kind == SimEvent::Kind::kNote) notes.push_back(e.note);
    EXPECT_EQ(notes, *c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
  }
}

TEST_F(SimModemTest, OkComesAfterTheReplyDelay) {
  clock.AdvanceTo(250);
  SendText(modem, "ATZ\r");
  EXPECT_FALSE(modem.DataReady());
  EXPECT_EQ(ReadFor(modem, clock, 5000, "OK"), "OK\r\n");
  EXPECT_EQ(modem.transcript().ReceivedAt("OK\r\n"), 350);
  modem.set_reply_delay_ms(2000);
  modem.set_command_reply("\r\nOK\r\n");
  SendText(modem, "ATS7=30\r");
  int64_t sent = clock.ElapsedMs();
  EXPECT_EQ(ReadFor(modem, clock, 5000, "OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(modem.transcript().ReceivedAt("OK", 1), sent + 2000);
}

TEST_F(SimModemTest, DeadModemSaysNothing) {
  modem.set_command_reply("");
  SendText(modem, "ATZ\r");
  SendText(modem, "ATZ\n\r");
  EXPECT_EQ(ReadFor(modem, clock, 10000), "");
}

TEST_F(SimModemTest, EchoRepeatsCommandBytesAtOnce) {
  modem.set_echo(true);
  SendText(modem, "ATZ\r\n");
  EXPECT_EQ(ReadFor(modem, clock, 0), "ATZ\r\n");
  EXPECT_EQ(ReadFor(modem, clock, 1000), "OK\r\n");
}

// Only a line that begins with ATD dials: an INIT string that holds a D
// further on (a comment, another command's letter) must not use up the answer
// meant for the dial.
TEST_F(SimModemTest, OnlyALineThatBeginsWithAtdDials) {
  struct Case {
    const char* line;
    bool dial;
  };
  const Case cases[] = {
      {"ATDT555-1234", true}, {"atdp 555", true},     {"AT DT555", true},     {"ATD", true},
      {"AT&D2DT555", false},  {"ATS7=30DT1", false},  {"ATX4 M0 DT1", false}, {"ATZ ; RESET MODEM", false},
      {"AT&D2", false},       {"ATS7=30", false},     {"ATH0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    VirtualClock clock;
    SimModem modem(clock);
    SendText(modem, std::string(c.line) + "\r");
    EXPECT_EQ(modem.dial_commands().size(), c.dial ? 1u : 0u);
    EXPECT_EQ(ReadFor(modem, clock, 1000).empty(), c.dial);
  }
}

TEST_F(SimModemTest, PresenceAndPortHousekeeping) {
  EXPECT_TRUE(modem.Open());
  modem.Release();
  EXPECT_TRUE(modem.opened());
  EXPECT_TRUE(modem.released());

  SimModem missing(clock);
  missing.set_present(false);
  EXPECT_FALSE(missing.Open());
  EXPECT_FALSE(missing.opened());
}

TEST_F(SimModemTest, BytesArriveAtTheirMoment) {
  modem.ArriveAt(1500, "ab");
  EXPECT_FALSE(modem.DataReady());
  EXPECT_EQ(modem.Receive(), 0);
  EXPECT_EQ(ReadFor(modem, clock, 5000, "b"), "ab");
  EXPECT_EQ(clock.ElapsedMs(), 1500);
  EXPECT_EQ(modem.Receive(), 0);
}

TEST_F(SimModemTest, DtrDropHangsUpUnlessSwitchedOff) {
  for (bool d2 : {true, false}) {
    SCOPED_TRACE(d2 ? "&D2" : "&D0");
    VirtualClock clock;
    SimModem modem(clock);
    modem.set_dtr_hangs_up(d2);
    modem.set_carrier(true);
    clock.AdvanceTo(3000);
    modem.SetDtr(false);
    EXPECT_EQ(modem.Carrier(), !d2);
    modem.SetDtr(true);
    EXPECT_EQ(modem.dtr_drops(), 1);
    EXPECT_EQ(modem.transcript().Switches(SimEvent::Kind::kDtr, false), std::vector<int64_t>{3000});
    EXPECT_EQ(modem.transcript().Switches(SimEvent::Kind::kCarrier, false),
              d2 ? std::vector<int64_t>{3000} : std::vector<int64_t>{});
  }
}

TEST_F(SimModemTest, NormalHangUpTakesOnePass) {
  modem.set_carrier(true);
  HangUpLoop();
  EXPECT_EQ(modem.dtr_drops(), 1);
  EXPECT_EQ(clock.ElapsedMs(), 2000);
  // Once the carrier is gone the hang-up string is a command.
  EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATH0"});
  EXPECT_EQ(ReadFor(modem, clock, 1000), "OK\r\n");
}

TEST_F(SimModemTest, StubbornCarrierSurvivesDrops) {
  modem.set_carrier(true);
  modem.set_stubborn(2);
  HangUpLoop();
  EXPECT_EQ(modem.dtr_drops(), 3);
  EXPECT_EQ(modem.transcript().Switches(SimEvent::Kind::kCarrier, false), std::vector<int64_t>{4000});
  // Online, the hang-up string went to the far end as data.
  EXPECT_EQ(modem.far_end_heard(), "ATH0\rATH0\r");
  EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATH0"});
}

TEST_F(SimModemTest, ForeverStubbornCarrierEndsWhenTheTestSays) {
  modem.set_carrier(true);
  modem.set_stubborn(SimModem::kForever);
  modem.HangUpAt(7500);
  HangUpLoop();
  EXPECT_EQ(clock.ElapsedMs(), 8000);
  EXPECT_EQ(modem.dtr_drops(), 4);

  SimModem other(clock);
  other.set_carrier(true);
  other.set_stubborn(SimModem::kForever);
  clock.At(20000, [&] { other.DropCarrier(); });
  while (other.Carrier()) {
    other.SetDtr(false);
    clock.Delay(1000);
    other.SetDtr(true);
    clock.Delay(1000);
  }
  EXPECT_EQ(clock.ElapsedMs(), 20000);
}

TEST_F(SimModemTest, FarEndAnswersAfterItsDelay) {
  modem.set_carrier(true);
  modem.When("name? ", SimMatch::kEndsWith, 500, "Y\r");
  clock.AdvanceTo(1000);
  SendText(modem, "What is your name? ");
  EXPECT_EQ(ReadFor(modem, clock, 5000, "\r"), "Y\r");
  EXPECT_EQ(modem.transcript().ReceivedAt("Y\r"), 1500);
  EXPECT_EQ(modem.far_end_heard(), "What is your name? ");
}

TEST_F(SimModemTest, EndsWithWaitsUntilTheProgramStopsSending) {
  modem.set_carrier(true);
  modem.When("name? ", SimMatch::kEndsWith, 0, "E");
  modem.When("name? ", SimMatch::kContains, 0, "C");
  SendText(modem, "name? ");
  SendText(modem, "(press ENTER) ");
  EXPECT_EQ(ReadFor(modem, clock, 1000), "C");
  SendText(modem, "Your name? ");
  EXPECT_EQ(ReadFor(modem, clock, 1000), "E");
}

TEST_F(SimModemTest, FarEndHangsUp) {
  modem.set_carrier(true);
  modem.HangUpWhen("Goodbye", SimMatch::kContains, 1000);
  modem.When("Goodbye", SimMatch::kContains, 2000, "too late");
  clock.AdvanceTo(400);
  SendText(modem, "Goodbye!\r\n");
  EXPECT_TRUE(WaitCarrier(modem, clock, false, 5000));
  EXPECT_EQ(clock.ElapsedMs(), 1400);
  // A reply due after the hang-up never arrives.
  EXPECT_EQ(ReadFor(modem, clock, 5000), "");
}

TEST_F(SimModemTest, HangUpAtAGivenMoment) {
  modem.set_carrier(true);
  modem.HangUpAt(5000);
  EXPECT_TRUE(WaitCarrier(modem, clock, false, 60000));
  EXPECT_EQ(clock.ElapsedMs(), 5000);
  EXPECT_NE(modem.Dump().find("5.000  carrier off (far end hung up)"), std::string::npos) << modem.Dump();
}

TEST_F(SimModemTest, TranscriptKeepsTheTimes) {
  modem.set_carrier(true);
  modem.When("? ", SimMatch::kEndsWith, 250, "yes\r");
  clock.AdvanceTo(1000);
  SendText(modem, "OK? ");
  ReadFor(modem, clock, 1000, "\r");
  clock.AdvanceTo(3000);
  modem.SetDtr(false);
  EXPECT_EQ(modem.SentText(), "OK? ");
  EXPECT_EQ(modem.ReceivedText(), "yes\r");
  EXPECT_EQ(modem.Dump(),
            "      0.000  carrier on (set)\n"
            "      1.000  sent \"OK? \"\n"
            "      1.250  recv \"yes\\r\"\n"
            "      3.000  DTR off\n"
            "      3.000  carrier off (DTR drop)\n");
}

TEST_F(SimModemTest, QuietWaitCostsNoRealTime) {
  modem.set_carrier(true);
  auto start = std::chrono::steady_clock::now();
  while (clock.ElapsedMs() < 30000) {
    ASSERT_FALSE(modem.DataReady());
    clock.Idle(10);
  }
  auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_LT(spent, std::chrono::milliseconds(500));
  EXPECT_EQ(clock.ElapsedMs(), 30000);
}

TEST_F(SimModemTest, ModemMayGoBeforeItsEvents) {
  {
    SimModem shortlived(clock);
    shortlived.ArriveAt(100, "x");
    shortlived.HangUpAt(200);
  }
  clock.AdvanceTo(1000);  // nothing to run into
  EXPECT_EQ(clock.ElapsedMs(), 1000);
}

}  // namespace
}  // namespace vortane
