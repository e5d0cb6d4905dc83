#include "modem/dial_back.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/user_record.h"
#include "console/log.h"
#include "console/screen.h"
#include "modem/line_port.h"
#include "modem/env_test_support.h"
#include "sim/sim_dial.h"

namespace vortane {
namespace {

using testenv::ModemTestEnv;
using testenv::ReadFile;

// The dial command the number below gives, as the modem takes it.
const char* const kDialCommand = "ATDT555-1234";
// The first dial command goes out after the two DTR waits of the line reset.
constexpr int64_t kFirstDialMs = 2000;

// A dial-back scene: the modem environment, the log open, the number to dial
// and what the attempts came to.
struct Scene {
  explicit Scene(const DosDateTime& start = DosDateTime{1991, 3, 5, 12, 0, 0}) : env(start) {
    EXPECT_FALSE(OpenLog(env.console()));
  }
  // Dials `number` with the settings as the test left them.
  Fault Dial() { return DialBack(env.line(), number, settings, &attempts); }
  std::string number = "555-1234";
  DialSettings settings;
  DialBackState attempts;
  SimModem& modem() { return env.modem(); }
  VirtualClock& clock() { return env.clock(); }
  ModemTestEnv env;
};

std::vector<std::string> LogMessages() {
  std::vector<std::string> out;
  std::istringstream in(ReadFile("vortane.log"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line.substr(16));  // "91/3/5  12:00:00"
  }
  return out;
}

// The labels of the " Retry #" log lines.
std::vector<std::string> Labels() {
  std::vector<std::string> out;
  for (const std::string& m : LogMessages())
    if (m.starts_with(" Retry #")) out.push_back(m.substr(8));
  return out;
}

// The text of status window row `n` (0 to 2), trailing blanks cut.
std::string StatusRow(const Screen& screen, int n) {
  std::string row = ScreenRow(screen, kStatusWindow.y1 + n).substr(kStatusWindow.x1 - 1, 76);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

struct AttemptCase {
  const char* what;
  int retry;
  std::vector<SimDial> answers;  // no answer left: silence
  std::vector<std::string> labels;
  std::string last;  // the line after the last attempt
};

// Each retry line names what the attempt before it ended with, as the modem
// sent it; after the last attempt one more line does.
TEST(DialBackTest, AttemptsAndTheirLabels) {
  const std::string busy = ", last attempt was BUSY.";
  const std::string none = ", last attempt had no result.";
  const std::string was_busy = " Last attempt was BUSY.";
  const std::string had_none = " Last attempt had no result.";
  auto b = SimDial::Busy();
  auto silent = SimDial::Silence();
  const std::vector<AttemptCase> cases = {
      {"silent", 3, {}, {"1", "2" + none, "3" + none}, had_none},
      {"all busy", 3, {b, b, b, b, b, b}, {"1", "2" + busy, "3" + busy, "4" + busy, "5" + busy}, was_busy},
      {"mixed", 3, {silent, b, silent, silent}, {"1", "2" + none, "3" + busy, "4" + none}, had_none},
      {"retry 0 silent", 0, {}, {"1"}, had_none},
      {"retry 0 busy", 0, {b}, {"1"}, was_busy},
      {"retry 1, four busy then silent", 1, {b, b, b, b}, {"1", "2" + busy, "3" + busy, "4" + busy, "5" + busy},
       had_none},
      {"NO DIALTONE", 1, {SimDial::NoDialTone()}, {"1", "2, last attempt was NO DIALTONE."}, had_none},
      {"NO DIAL TONE is not charged", 1, {SimDial().Result(2000, "NO DIAL TONE")},
       {"1", "2, last attempt was NO DIAL TONE."}, had_none},
      {"NO CARRIER is charged", 2, {SimDial::NoCarrier(5000), SimDial::NoCarrier(5000)},
       {"1", "2, last attempt was NO CARRIER."}, " Last attempt was NO CARRIER."},
      {"VOICE is charged", 1, {SimDial().Result(5000, "VOICE")}, {"1"}, " Last attempt was VOICE."},
      {"RING is charged", 1, {SimDial().Result(3000, "RING")}, {"1"}, " Last attempt was RING."},
      // Not a result word: the wait goes on, and the log still names it.
      {"NO ANSWER", 2, {SimDial().Result(3000, "NO ANSWER")}, {"1", "2, last attempt was NO ANSWER."}, had_none},
      {"ERROR", 1, {SimDial().Result(100, "ERROR")}, {"1"}, " Last attempt was ERROR."},
      {"lower case is no result word", 1, {SimDial().Result(1000, "busy")}, {"1"}, " Last attempt was busy."},
      // The echo of the dial command, blank lines and RINGING are no result.
      {"echo and ringing only", 2, {SimDial().Echo().Result(3000, "RINGING")}, {"1", "2" + none}, had_none},
      {"the last line counts, without its blanks and control bytes", 1,
       {SimDial().Result(1000, "ERROR").Text(2000, "\r\n  NO\a ANSWER \r\n")}, {"1"},
       " Last attempt was NO ANSWER."},
      {"noise without a line end before BUSY", 1,
       {SimDial().Text(1000, std::string(600, 'x') + "\r\nBUSY\r\n")}, {"1", "2" + busy}, had_none},
  };
  for (const AttemptCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.settings.retry_count = static_cast<uint8_t>(c.retry);
    for (const SimDial& d : c.answers) s.modem().AddDial(d);
    EXPECT_FALSE(s.Dial());
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(LogMessages().back(), c.last);
    EXPECT_EQ(s.modem().dial_commands().size(), c.labels.size());
    EXPECT_FALSE(s.modem().carrier());
    EXPECT_LE(s.attempts.response_line.size(), 255u);
  }
}

TEST(DialBackTest, SilentAttemptsLastWaitPlusOneSecond) {
  Scene s;
  s.settings.wait_seconds = 30;
  int64_t idles = s.clock().idle_calls();
  EXPECT_FALSE(s.Dial());
  const SimTranscript& t = s.modem().transcript();
  const std::string dial = std::string(kDialCommand) + "\r";
  ASSERT_EQ(t.SentAt(dial, 0), kFirstDialMs);
  // Each wait ends at the first reading 31 s after the dial command; the next
  // dial follows after the two DTR waits.
  EXPECT_EQ(t.SentAt(dial, 1), kFirstDialMs + 31000 + 2000);
  EXPECT_EQ(t.SentAt(dial, 2), kFirstDialMs + 2 * 33000);
  EXPECT_EQ(t.SentAt(dial, 3), -1);
  // Nothing after the last dial command (no caller to send a line end to),
  // then half a second.
  EXPECT_TRUE(s.modem().SentText().ends_with(dial));
  EXPECT_EQ(s.clock().ElapsedMs(), kFirstDialMs + 2 * 33000 + 31000 + 500);
  // The waits idle between passes instead of spinning.
  EXPECT_LE(s.clock().idle_calls() - idles, 3 * 3101 + 20);

  EXPECT_EQ(LogMessages(), (std::vector<std::string>{" Retry #1", " Retry #2, last attempt had no result.",
                                                     " Retry #3, last attempt had no result.",
                                                     " Last attempt had no result."}));
  EXPECT_EQ(ReadFile("vortane.log").substr(0, 26), "91/3/5  12:00:00 Retry #1\r");
  const std::string one_attempt =
      "clear buffer FALSE\r\nLowering DTR\r\nRaising DTR\r\nclear buffer FALSE\r\n555-1234\r\n"
      "Sending \xAE" "ATDT555-1234 \xAF\r\nclear buffer FALSE\r\n";
  // The trace shows the CR of what was sent as a blank.
  EXPECT_EQ(s.env.Trace(), "callback retry 1\r\n" + one_attempt + "callback retry 2\r\n" + one_attempt +
                               "callback retry 3\r\n" + one_attempt);
}

struct BusyCase {
  const char* word;
  const char* status;
  const char* trace;
};

TEST(DialBackTest, BusyAndDialToneFailuresAreHungUpAndNotCharged) {
  const std::vector<BusyCase> cases = {
      {"BUSY", "BUSY Signal", "BUSY signal"},
      {"NO DIALTONE", "NO DIALTONE", "No dialtone"},
      {"NO DIAL TONE", "NO DIALTONE", "No dialtone"},
  };
  for (const BusyCase& c : cases) {
    SCOPED_TRACE(c.word);
    Scene s;
    s.settings.retry_count = 1;
    s.modem().AddDial(SimDial().Result(4000, c.word));
    s.modem().AddDial(SimDial::Connect("CONNECT 2400", 0, 3000));
    std::string status_in_pause;
    s.clock().At(kFirstDialMs + 5000, [&] { status_in_pause = StatusRow(s.env.console().screen, 1); });
    EXPECT_FALSE(s.Dial());
    EXPECT_TRUE(s.modem().carrier());
    EXPECT_EQ(s.attempts.attempt_count, 1);
    EXPECT_EQ(s.attempts.busy_count, 1);
    EXPECT_EQ(status_in_pause, c.status);
    const SimTranscript& t = s.modem().transcript();
    // The HANGUP string at once, two seconds, then the next attempt.
    EXPECT_EQ(t.SentAt("ATDT555-1234\rATH0\r"), kFirstDialMs + 4000);
    EXPECT_EQ(t.SentAt("ATDT555-1234\r", 1), kFirstDialMs + 4000 + 2000 + 2000);
    std::string trace = s.env.Trace();
    EXPECT_EQ(Count(trace, std::string(c.trace) + "\r\n"), 1);
    EXPECT_EQ(Count(trace, "BUSY signal") + Count(trace, "No dialtone"), 1);
    EXPECT_EQ(Count(trace, "callback retry 1\r\n"), 2);
    // The rest of the connect message is shown; the closing LF CR reaches the caller.
    EXPECT_NE(s.env.ModemWindowText().find("CONNECT 2400|"), std::string::npos);
    EXPECT_EQ(s.modem().far_end_heard(), "\n\r");
  }
}

TEST(DialBackTest, RingingIsWaitedThroughAndRingEndsTheAttempt) {
  {
    Scene s;
    s.settings.retry_count = 3;
    s.modem().AddDial(SimDial().Echo().Result(3000, "RINGING").Result(6000, "RINGING").Carrier(9000));
    EXPECT_FALSE(s.Dial());
    EXPECT_TRUE(s.modem().carrier());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1"}));
    EXPECT_EQ(s.clock().ElapsedMs(), kFirstDialMs + 9000 + 500);
    // The dial command as sent, its echo and the result lines; the blank lines
    // are skipped.
    EXPECT_EQ(s.env.ModemWindowText(), "ATDT555-1234|ATDT555-1234|RINGING|RINGING|");
  }
  {
    // RING alone ends the attempt at once.
    Scene s;
    s.settings.retry_count = 1;
    s.modem().AddDial(SimDial().Result(3000, "RING"));
    EXPECT_FALSE(s.Dial());
    EXPECT_EQ(s.clock().ElapsedMs(), kFirstDialMs + 3000 + 500);
    EXPECT_EQ(s.modem().dial_commands().size(), 1u);
  }
}

TEST(DialBackTest, CarrierInMidLineEndsTheAttemptAndTheLoop) {
  Scene s;
  s.settings.retry_count = 3;
  s.modem().AddDial(SimDial().Text(4000, "\r\nCONNECT 96").Carrier(4500).Text(4600, "00\r\n"));
  EXPECT_FALSE(s.Dial());
  EXPECT_TRUE(s.modem().carrier());
  EXPECT_EQ(s.modem().dial_commands().size(), 1u);
  EXPECT_EQ(s.attempts.response_line, "CONNECT 96");
  // A line without its CR is not shown; the dial command as sent is.
  EXPECT_EQ(s.env.ModemWindowText(), "ATDT555-1234|");
  // Not waiting for the line's CR: the closing LF CR goes out with the carrier.
  EXPECT_EQ(s.modem().transcript().SentAt("\n\r"), kFirstDialMs + 4500);
  EXPECT_EQ(s.clock().ElapsedMs(), kFirstDialMs + 4500 + 500);
}

TEST(DialBackTest, WaitAcrossMidnight) {
  Scene s(DosDateTime{1991, 3, 5, 23, 59, 50});
  s.settings.retry_count = 1;
  s.settings.wait_seconds = 30;
  EXPECT_FALSE(s.Dial());
  EXPECT_EQ(s.clock().ElapsedMs(), kFirstDialMs + 31000 + 500);
  EXPECT_EQ(s.clock().Now().day, 6);
}

TEST(DialBackTest, CountdownOverwritesOneStatusLine) {
  Scene s;
  s.settings.retry_count = 1;
  s.settings.wait_seconds = 12;
  std::vector<std::string> seen;
  for (int sec = 0; sec <= 13; ++sec)
    s.clock().At(kFirstDialMs + sec * 1000 + 500, [&] { seen.push_back(StatusRow(s.env.console().screen, 2)); });
  EXPECT_FALSE(s.Dial());
  // One line, overwritten: "11 " over "12 ", "9 " over "10 "; nothing once the
  // wait has run out.
  EXPECT_EQ(seen, (std::vector<std::string>{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "0"}));
  EXPECT_EQ(StatusRow(s.env.console().screen, 1), "Dialing 555-1234");
  EXPECT_EQ(s.env.console().screen.status_x, 1);  // each value ends with a CR
}

// The dial string is dialled whole, up to 40 characters: an outside-line
// prefix and the long-distance form together are longer than a phone field.
TEST(DialBackTest, LongDialStringsAndOwnDialString) {
  for (const std::string& number : {std::string("1-(514)555-1234"), std::string("9,1-514-555-1234"), std::string(36, ',') + "1234"}) {
    SCOPED_TRACE(number);
    Scene s;
    s.settings.retry_count = 1;
    s.settings.dial_string = "ATDP";
    s.number = number;
    s.modem().AddDial(SimDial::Connect("CONNECT", 1000));
    EXPECT_FALSE(s.Dial());
    EXPECT_EQ(s.modem().dial_commands(), (std::vector<std::string>{"ATDP" + number}));
    EXPECT_NE(s.env.Trace().find("\r\n" + number + "\r\n"), std::string::npos);
    EXPECT_EQ(StatusRow(s.env.console().screen, 1), "Dialing " + number);
  }
}

// The dial-back says a dial went out the moment the command has gone, before
// its result comes (a stop from then on hangs up first), and once per dial.
// What the modem had been sent each time the dial-back said a dial went out.
struct DialNotes {
  const SimModem* modem = nullptr;
  std::vector<std::string> sent_when_dialled;
};
void NoteDial(void* notes) {
  auto* n = static_cast<DialNotes*>(notes);
  n->sent_when_dialled.push_back(n->modem->SentText());
}

TEST(DialBackTest, SaysWhenADialHasGoneOut) {
  {
    Scene s;
    DialNotes notes{&s.modem(), {}};
    s.settings.retry_count = 2;
    s.modem().AddDial(SimDial().Result(4000, "NO CARRIER"));
    s.modem().AddDial(SimDial::Connect("CONNECT 2400", 0, 3000));
    EXPECT_FALSE(DialBack(s.env.line(), s.number, s.settings, &s.attempts, NoteDial, &notes));
    EXPECT_TRUE(s.attempts.dialled);
    ASSERT_EQ(notes.sent_when_dialled.size(), 2u);
    EXPECT_TRUE(notes.sent_when_dialled[0].ends_with("ATDT555-1234\r")) << notes.sent_when_dialled[0];
    EXPECT_TRUE(notes.sent_when_dialled[1].ends_with("ATDT555-1234\r")) << notes.sent_when_dialled[1];
  }
  {
    // A number that is not dialled says no dial went out.
    Scene s;
    DialNotes notes{&s.modem(), {}};
    s.number.clear();
    EXPECT_FALSE(DialBack(s.env.line(), s.number, s.settings, &s.attempts, NoteDial, &notes));
    EXPECT_FALSE(s.attempts.dialled);
    EXPECT_TRUE(notes.sent_when_dialled.empty());
  }
}

// One character more is refused whole, never cut to fit.
TEST(DialBackTest, TooLongDialStringIsNotDialled) {
  Scene s;
  s.number = std::string(37, ',') + "1234";
  EXPECT_FALSE(s.Dial());
  EXPECT_EQ(s.modem().SentText(), "");
  EXPECT_EQ(s.attempts.attempt_count, 0);
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{" Dial string of 41 characters, more than 40, no call-back made."}));
}

TEST(DialBackTest, EmptyNumberIsNotDialled) {
  Scene s;
  s.number.clear();
  EXPECT_FALSE(s.Dial());
  EXPECT_EQ(s.modem().SentText(), "");
  EXPECT_EQ(s.modem().dtr_drops(), 0);
  EXPECT_EQ(s.clock().ElapsedMs(), 0);
  EXPECT_EQ(s.attempts.attempt_count, 0);
  EXPECT_EQ(StatusRow(s.env.console().screen, 0), "No number to dial, no call-back made.");
  EXPECT_EQ(s.env.console().screen.status_y, 2);
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{" No number to dial, no call-back made."}));
}

}  // namespace
}  // namespace vortane
