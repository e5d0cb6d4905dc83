/*
 * Plays queued dial answers through the simulated modem and checks what a dialling program would
 * see: the bytes received, the state of the carrier and the virtual time that has gone by. Answers
 * are queued with AddDial before the dial command is sent, and each attempt uses up the next one.
 * Modem and test share one virtual clock, so a wait of 45 s is only a matter of moving that clock
 * on.
 */
#include "sim/sim_dial.h"

#include <gtest/gtest.h>

#include "sim/sim_line_test_support.h"
#include "sim/sim_modem.h"

namespace vortane {
namespace {

// The program's dial: the command, then what arrives until a result line is
// complete or 45 s have passed.
std::string Dial(SimModem& modem, VirtualClock& clock) {
  SendText(modem, "ATDT555-1234\r");
  std::string got;
  const int64_t end = clock.ElapsedMs() + 45000;
  while (true) {
    while (modem.DataReady()) got.push_back(static_cast<char>(modem.Receive()));
    // A verbose result opens with CR LF, which already ends in a line feed, so some other
    // character must have come as well before the line counts as complete. On an empty string the
    // search gives npos, which also keeps back() from being called on it.
    bool result = got.find_first_not_of("\r\n") != std::string::npos && got.back() == '\n';
    if (result || clock.ElapsedMs() >= end) return got;
    // Steps of 10 ms divide both 4000 and 45000, which lets the test below expect exact times.
    clock.Idle(10);
  }
}

TEST(SimDialTest, EachAttemptGetsItsOwnAnswer) {
  VirtualClock clock;
  SimModem modem(clock);
  modem.AddDial(SimDial::Busy());
  modem.AddDial(SimDial::Silence());
  modem.AddDial(SimDial::Connect("CONNECT 2400", 12000));

  SendText(modem, "ATZ\r");
  EXPECT_EQ(ReadFor(modem, clock, 2000, "OK\r\n"), "OK\r\n");

  int64_t dialled = clock.ElapsedMs();
  EXPECT_EQ(Dial(modem, clock), "\r\nBUSY\r\n");
  EXPECT_EQ(clock.ElapsedMs(), dialled + 4000);

  dialled = clock.ElapsedMs();
  EXPECT_EQ(Dial(modem, clock), "");
  EXPECT_EQ(clock.ElapsedMs(), dialled + 45000);

  dialled = clock.ElapsedMs();
  EXPECT_EQ(Dial(modem, clock), "\r\nCONNECT 2400\r\n");
  EXPECT_FALSE(modem.Carrier());
  EXPECT_TRUE(WaitCarrier(modem, clock, true, 30000));
  EXPECT_EQ(clock.ElapsedMs(), dialled + 12000);
  EXPECT_EQ(modem.transcript().Switches(SimEvent::Kind::kCarrier, true), std::vector<int64_t>{dialled + 12000});

  // Online now: what is sent is for the far end, not a command.
  SendText(modem, "Hello\r\n");
  EXPECT_EQ(modem.far_end_heard(), "Hello\r\n");
  // The silent attempt counts as a dial too, while ATZ and the text sent online do not.
  EXPECT_EQ(modem.dial_commands().size(), 3u);
}

TEST(SimDialTest, AnAttemptWithoutAnAnswerIsSilent) {
  VirtualClock clock;
  SimModem modem(clock);
  modem.AddDial(SimDial::Busy(1000));
  EXPECT_EQ(Dial(modem, clock), "\r\nBUSY\r\n");
  EXPECT_EQ(Dial(modem, clock), "");
  EXPECT_NE(modem.Dump().find("dial attempt 2: no answer given, silence"), std::string::npos) << modem.Dump();
}

TEST(SimDialTest, AnswersAsTheProgramReadsThem) {
  struct Case {
    const char* name;
    SimDial answer;
    const char* received;
    bool carrier;
  };
  // Two rows give their steps out of time order: RINGING at 5000 is added before RING at 2000 yet
  // arrives after it, and the echo added last comes first, its own CR standing before the CR LF of
  // BUSY.
  const Case cases[] = {
      {"no carrier", SimDial::NoCarrier(), "\r\nNO CARRIER\r\n", false},
      {"no dial tone", SimDial::NoDialTone(), "\r\nNO DIALTONE\r\n", false},
      {"voice", SimDial().Result(6000, "VOICE"), "\r\nVOICE\r\n", false},
      {"echo then busy", SimDial().Result(3000, "BUSY").Echo(), "ATDT555-1234\r\r\nBUSY\r\n", false},
      {"ringing", SimDial().Result(5000, "RINGING").Result(2000, "RING"), "\r\nRING\r\n\r\nRINGING\r\n", false},
      {"mid-line connect", SimDial().Text(8000, "xxCONNECT 9600\r\n").Carrier(8000), "xxCONNECT 9600\r\n", true},
      {"carrier with the result", SimDial::Connect("CONNECT", 0, 15000), "\r\nCONNECT\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    SimModem modem(clock);
    modem.AddDial(c.answer);
    SendText(modem, "ATDT555-1234\r");
    EXPECT_EQ(ReadFor(modem, clock, 45000), c.received) << modem.Dump();
    EXPECT_EQ(modem.Carrier(), c.carrier);
  }
}

TEST(SimDialTest, ANewCommandOrDtrDropEndsTheAttempt) {
  for (bool by_dtr : {false, true}) {
    SCOPED_TRACE(by_dtr ? "DTR drop" : "ATH0");
    VirtualClock clock;
    SimModem modem(clock);
    // CONNECT is due at 5000 and the carrier at 7000, so the interruption at 1000 comes before
    // both and neither may appear afterwards.
    modem.AddDial(SimDial::Connect("CONNECT 2400", 2000, 5000));
    SendText(modem, "ATDT555-1234\r");
    clock.AdvanceTo(1000);
    if (by_dtr) {
      modem.SetDtr(false);
      modem.SetDtr(true);
    } else {
      SendText(modem, "ATH0\r");
    }
    EXPECT_EQ(ReadFor(modem, clock, 45000), by_dtr ? "" : "OK\r\n");
    EXPECT_FALSE(modem.Carrier());
  }
}

}  // namespace
}  // namespace vortane
