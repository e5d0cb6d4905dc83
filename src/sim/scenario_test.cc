/*
 * Checks how scenario text is read and what a scenario does once it is installed. The reading
 * tests hand text to ParseScenario through two helpers and compare the whole Scenario or the exact
 * message; loading is tried on files, a folder and a FIFO made on the spot. The remaining tests
 * install parsed text on a simulated modem and keyboard that share one virtual clock, so moments
 * can be compared to the millisecond. Where such a test needs a second scenario, it builds another
 * clock and modem instead of installing over the first.
 */
#include "sim/scenario.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/env_test_support.h"
#include "sim/sim_line_test_support.h"

namespace vortane {
namespace {

using testenv::TestEnv;
using testenv::WriteFile;

// A mistake in `text` fails the test with the reader's message but does not stop it; the caller
// then gets a default Scenario, as ParseScenario leaves its output alone on failure.
Scenario Parsed(const std::string& text) {
  Scenario s;
  std::string error;
  EXPECT_TRUE(ParseScenario("t.scn", text, &s, &error)) << error;
  return s;
}

// If the text parses after all, the test fails here and the empty string returned fails the
// caller's comparison as well.
std::string ErrorOf(const std::string& text) {
  Scenario s;
  std::string error;
  EXPECT_FALSE(ParseScenario("t.scn", text, &s, &error)) << text;
  return error;
}

// Each line is parsed alone and the whole result compared, so a statement that also changed some
// other field would fail. Line numbers do not take part, because any two ScenarioLines compare
// equal.
TEST(ScenarioTest, GoodStatements) {
  struct Case {
    const char* line;
    std::function<void(Scenario*)> want;  // applied to the default scenario
  };
  const Case cases[] = {
      {"", [](Scenario*) {}},
      {"   # a comment alone", [](Scenario*) {}},
      {"carrier", [](Scenario* s) { s->carrier = true; }},
      {"\tno-driver   # the driver is not loaded\r", [](Scenario* s) { s->no_driver = true; }},
      {"echo", [](Scenario* s) { s->echo = true; }},
      {"stubborn 2", [](Scenario* s) { s->stubborn = 2; }},
      {"stubborn forever", [](Scenario* s) { s->stubborn = SimModem::kForever; }},
      {R"(reply "OK\r\n" after 250)", [](Scenario* s) { s->reply_ms = 250; }},
      {R"(reply "")", [](Scenario* s) { s->reply = ""; }},
      {R"(reply "ERROR\r\n" after 0)",
       [](Scenario* s) {
         // Both fields differ from their defaults here; the after 0 shows that zero is a valid
         // delay.
         s->reply = "ERROR\r\n";
         s->reply_ms = 0;
       }},
      {"dial", [](Scenario* s) { s->dials.push_back(SimDial::Silence()); }},
      {R"(dial 4000 result "BUSY")", [](Scenario* s) { s->dials.push_back(SimDial::Busy(4000)); }},
      {R"(dial 0 echo, 6000 result "CONNECT 2400", 8000 carrier)",
       [](Scenario* s) { s->dials.push_back(SimDial().Echo(0).Result(6000, "CONNECT 2400").Carrier(8000)); }},
      {R"(dial 1 echo,2 carrier)", [](Scenario* s) { s->dials.push_back(SimDial().Echo(1).Carrier(2)); }},
      {R"(dial 100 text "\x00\xffA\"\\\t\b\r\n", 5 text "#no comment" # a comment)",
       [](Scenario* s) {
         // The length 9 is given because the text starts with a zero byte, where a plain C string
         // would end: 00, FF, A, quote, backslash, tab, backspace, CR, LF. The literal is split
         // after \xff, since the A would otherwise be read as another hexadecimal digit.
         s->dials.push_back(SimDial().Text(100, std::string("\0\xff" "A\"\\\t\b\r\n", 9)).Text(5, "#no comment"));
       }},
      {R"(when "[y,n] ? " after 700 send "Y")",
       [](Scenario* s) { s->rules.push_back(SimRule{"[y,n] ? ", SimMatch::kEndsWith, 700, "Y", false, SimFire::kOnce}); }},
      {R"(when "Goodbye" contains hangup)",
       [](Scenario* s) { s->rules.push_back(SimRule{"Goodbye", SimMatch::kContains, 0, "", true, SimFire::kOnce}); }},
      {R"(when "x" contains after 5 send "a" hangup every)",
       [](Scenario* s) { s->rules.push_back(SimRule{"x", SimMatch::kContains, 5, "a", true, SimFire::kEveryTime}); }},
      {R"(when "Press ENTER to continue...\r" after 300 send "\r" every)",
       [](Scenario* s) {
         // The values stand for match, mode, delay, reply, hang-up and fire. The table's line is a
         // raw string, so its \r reaches the reader as two characters and has to be decoded to
         // equal the real CR here.
         s->rules.push_back(
             SimRule{"Press ENTER to continue...\r", SimMatch::kEndsWith, 300, "\r", false, SimFire::kEveryTime});
       }},
      {R"(when "name? ")",
       [](Scenario* s) { s->rules.push_back(SimRule{"name? ", SimMatch::kEndsWith, 0, "", false, SimFire::kOnce}); }},
      {R"(at 1500 arrive "+++")",
       [](Scenario* s) { s->events.push_back({1500, ScenarioEvent::Kind::kArrive, "+++"}); }},
      {"at 9000 hangup", [](Scenario* s) { s->events.push_back({9000, ScenarioEvent::Kind::kHangUp, ""}); }},
      {R"(at 0 key "555-0134\r")",
       [](Scenario* s) { s->events.push_back({0, ScenarioEvent::Kind::kKey, "555-0134\r"}); }},
      {"at 2147483647 hangup",
       [](Scenario* s) { s->events.push_back({2147483647, ScenarioEvent::Kind::kHangUp, ""}); }},
  };
  for (const Case& c : cases) {
    // Names the table line in a failure, which would otherwise show just the comparison.
    SCOPED_TRACE(c.line);
    // Starting from the defaults, a case states only what its line changes.
    Scenario want;
    c.want(&want);
    EXPECT_TRUE(Parsed(c.line) == want);
  }
}

// The text mixes line ends on purpose: a blank line, a DOS line end after a bare dial, and a last
// line with no line end at all.
TEST(ScenarioTest, StatementsAddUpInFileOrder) {
  Scenario s = Parsed(
      "carrier\n"
      "dial 4000 result \"BUSY\"\n"
      "\n"
      "dial\r\n"
      "when \"password: \" after 900 send \"wrong\\r\"\n"
      "when \"password: \" after 900 send \"secret\\r\"\n"
      "reply \"A\" after 1\n"
      "reply \"B\"\n"
      "stubborn 3\n"
      "stubborn forever");
  EXPECT_TRUE(s.carrier);
  // ASSERT, not EXPECT: the lines below index the vector and must not run when it is too short.
  ASSERT_EQ(s.dials.size(), 2u);
  EXPECT_TRUE(s.dials[0] == SimDial::Busy(4000));
  EXPECT_TRUE(s.dials[1] == SimDial::Silence());
  // Two rules for the same prompt stay two entries; the second neither replaces the first nor is
  // merged with it.
  ASSERT_EQ(s.rules.size(), 2u);
  EXPECT_EQ(s.rules[0].reply, "wrong\r");
  EXPECT_EQ(s.rules[1].reply, "secret\r");
  // The later reply and stubborn lines win; a reply without "after" takes 100 ms.
  EXPECT_EQ(s.reply, "B");
  EXPECT_EQ(s.reply_ms, 100);
  // The order of the two lines matters: stubborn 3 comes first, and the later forever replaces it.
  EXPECT_EQ(s.stubborn, SimModem::kForever);
}

// Messages are compared in full, so a change of wording in the reader has to be made here as well.
TEST(ScenarioTest, BadLines) {
  // Spelled out again because the reader's own copy is local to its source file.
  const std::string order = "the order is: [contains] [after MS] [send \"BYTES\"] [hangup] [every]";
  // Several cases fix which complaint comes first. In "at hangup" the time is read before the
  // action, so hangup is judged as a number. In "dial 1 echo,, 2 carrier" the first comma is taken
  // and the second stands where a time should be. In "stubborn 2 3" the number is accepted and the
  // 3 is left over.
  const std::pair<const char*, std::string> cases[] = {
      {"frob", "unknown statement 'frob' (the statements are carrier, no-driver, echo, stubborn, reply, dial, "
               "when, at)"},
      {"Carrier", "unknown statement 'Carrier' (the statements are carrier, no-driver, echo, stubborn, reply, dial, "
                  "when, at)"},
      {"carrier now", "unexpected 'now' after 'carrier'"},
      {"echo \"x\"", "unexpected the text \"x\" after 'echo'"},
      {"\"carrier\"", "a statement starts with a word, not the text \"carrier\""},
      {", carrier", "a statement starts with a word, not ','"},
      {"stubborn", "'stubborn' (or 'forever') needs a number (found nothing)"},
      {"stubborn -1", "'-1' is negative: a number is 0 or more"},
      {"stubborn 2 3", "unexpected '3' after 'stubborn'"},
      {"reply OK", "'reply' needs a text in double quotes (found 'OK')"},
      {"reply \"OK", "unterminated text: the closing \" is missing"},
      {"reply \"OK\\", "unterminated text: the closing \" is missing"},
      {"reply \"a\\q\"", "bad escape \\q in a text (the escapes are \\r \\n \\t \\b \\\\ \\\" \\xHH)"},
      {"reply \"\\x4\"", "bad escape in a text: \\x needs two hexadecimal digits"},
      {"reply \"\\x\"", "bad escape in a text: \\x needs two hexadecimal digits"},
      {"reply \"x\" after", "'after' needs a time in milliseconds (found nothing)"},
      {"reply \"x\" after -5", "'-5' is negative: a time in milliseconds is 0 or more"},
      {"reply \"x\" after 1.5", "'1.5' is not a whole time in milliseconds"},
      {"reply \"x\" after 1 2", "unexpected '2' after 'reply'"},
      {"at 99999999999 hangup", "'99999999999' is too large (at most 2147483647)"},
      {"at hangup", "'hangup' is not a whole time in milliseconds"},
      {"at 10 dance", "'at' needs arrive \"BYTES\", hangup or key \"KEYS\" after its time (found 'dance')"},
      {"at 10 arrive", "'arrive' needs a text in double quotes (found nothing)"},
      {"at 10 hangup now", "unexpected 'now' after 'at'"},
      {"at 10 key \"a\" \"b\"", "unexpected the text \"b\" after 'at'"},
      {"dial 100", "a dial step needs result \"WORD\", text \"BYTES\", echo or carrier after its time (found nothing)"},
      {"dial 100 result", "'result' needs a text in double quotes (found nothing)"},
      {"dial 100 result \"BUSY\",", "a dial step is missing after the last ','"},
      {"dial 100 result \"BUSY\" 200 carrier", "dial steps are separated by commas (found '200')"},
      {"dial 1 echo,, 2 carrier", "a dial step needs a time in milliseconds (found ',')"},
      {"dial -4 carrier", "'-4' is negative: a time in milliseconds is 0 or more"},
      {"when", "'when' needs a text in double quotes (found nothing)"},
      {"when \"\" send \"x\"", "the text of 'when' must not be empty"},
      {"when \"x\" every send \"y\"", "'send' is out of place or given twice: " + order},
      {"when \"x\" after 5 after 6", "'after' is out of place or given twice: " + order},
      {"when \"x\" send \"y\" loudly", "unexpected 'loudly' in 'when': " + order},
      {"when \"x\" send", "'send' needs a text in double quotes (found nothing)"},
      {"when \"x\" after soon", "'soon' is not a whole time in milliseconds"},
  };
  for (const auto& [line, message] : cases) {
    EXPECT_EQ(ErrorOf(line), "t.scn:1: " + message) << line;
  }
}

TEST(ScenarioTest, ErrorsNameTheFileAndTheLine) {
  EXPECT_EQ(ErrorOf("carrier\n# fine\n\ndial 10 carrier\r\nwhen \"x\" sned \"y\"\ncarrier\n"),
            "t.scn:5: unexpected 'sned' in 'when': the order is: [contains] [after MS] [send \"BYTES\"] [hangup] "
            "[every]");
  // A quote cannot run on into the next line.
  EXPECT_EQ(ErrorOf("reply \"OK\n\"\n"), "t.scn:1: unterminated text: the closing \" is missing");
  // What the file holds is shown escaped and cut short.
  std::string junk = "\x01\x1b[2J" + std::string(100, 'z');
  // The word has 105 bytes, of which 40 are kept: the 5 before the z's and 35 z's. The two control
  // bytes then grow to four characters each, because escaping comes after the cut.
  std::string error = ErrorOf("carrier\n" + junk + "\n");
  EXPECT_EQ(error, "t.scn:2: unknown statement '\\x01\\x1B[2J" + std::string(35, 'z') +
                       "...' (the statements are carrier, no-driver, echo, stubborn, reply, dial, when, at)");
}

// One Scenario and one error string serve all the loads, so each error is checked before the next
// load can overwrite it.
TEST(ScenarioTest, LoadingFiles) {
  TestEnv env;
  Scenario s;
  std::string error;
  EXPECT_EQ(LoadScenario("missing.scn", &s, &error), ScenarioLoad::kCannotOpen);
  EXPECT_EQ(error, "No such file or directory");
  // A directory can be opened for reading, so it is the check after the open that has to turn it
  // away.
  mkdir("folder.scn", 0755);
  EXPECT_EQ(LoadScenario("folder.scn", &s, &error), ScenarioLoad::kCannotOpen);
  EXPECT_EQ(error, "is a directory");
  // A FIFO without a writer neither blocks the open nor is read.
  mkfifo("pipe.scn", 0644);
  EXPECT_EQ(LoadScenario("pipe.scn", &s, &error), ScenarioLoad::kCannotOpen);
  EXPECT_EQ(error, "not a regular file");

  WriteFile("good.scn", "carrier\ndial 10 carrier\n");
  EXPECT_EQ(LoadScenario("good.scn", &s, &error), ScenarioLoad::kOk);
  EXPECT_TRUE(s.carrier);
  EXPECT_EQ(s.dials.size(), 1u);

  WriteFile("binary.scn", std::string("\x7f" "ELF\0\0\x01\n\xff\xfe", 10));
  EXPECT_EQ(LoadScenario("binary.scn", &s, &error), ScenarioLoad::kBadScenario);
  EXPECT_TRUE(error.starts_with("binary.scn:1: unknown statement '\\x7FELF\\x00\\x00\\x01'")) << error;

  // A huge file is refused at the line where the limit falls, without being
  // read on.
  std::string line = "# " + std::string(1021, '.') + "\n";  // 1024 bytes
  std::string huge;
  for (size_t i = 0; i < kMaxScenarioBytes / line.size() + 10; ++i) huge += line;
  WriteFile("huge.scn", huge);
  EXPECT_EQ(LoadScenario("huge.scn", &s, &error), ScenarioLoad::kBadScenario);
  EXPECT_EQ(error, "huge.scn:4097: the scenario is longer than 4 MiB");
}

// The scenario installed on a simulated modem and keyboard behaves as it says.
class InstalledScenarioTest : public ::testing::Test {
 protected:
  // Uses the fixture's own modem and keyboard, and the tests call it once; a second scenario gets
  // its own objects.
  void Install(const std::string& text) { InstallScenario(Parsed(text), &modem, &keyboard); }
  // Must be declared before the modem and the keyboard: they are built from it, and members are
  // destroyed in reverse order, so it outlives them.
  VirtualClock clock;
  SimModem modem{clock};
  SimKeyboard keyboard{clock};
};

TEST_F(InstalledScenarioTest, CommandReplies) {
  Install("reply \"\"");
  SendText(modem, "ATZ\r");
  // An empty reply means that nothing at all comes back, not even a line end, during the five
  // seconds.
  EXPECT_EQ(ReadFor(modem, clock, 5000), "");

  VirtualClock clock2;
  SimModem modem2(clock2);
  // Null is allowed for the keyboard because this scenario types no keys.
  InstallScenario(Parsed("reply \"ERROR\\r\\n\" after 250\necho"), &modem2, nullptr);
  SendText(modem2, "ATZ\r");
  // The echoed command comes back ahead of the reply.
  EXPECT_EQ(ReadFor(modem2, clock2, 5000, "ERROR\r\n"), "ATZ\rERROR\r\n");
  // The new clock starts at 0, so the moment of arrival equals the delay set by after 250.
  EXPECT_EQ(modem2.transcript().ReceivedAt("ERROR\r\n"), 250);
}

TEST_F(InstalledScenarioTest, DriverCarrierAndStubbornness) {
  Install("no-driver");
  EXPECT_FALSE(modem.Open());

  VirtualClock clock2;
  SimModem modem2(clock2);
  InstallScenario(Parsed("carrier\nstubborn forever\nat 30000 hangup"), &modem2, nullptr);
  EXPECT_TRUE(modem2.Open());
  EXPECT_TRUE(modem2.carrier());
  // Ten drops with a second down and a second up take 20 seconds, which ends well before the
  // hangup at 30000. A carrier still there after the loop has therefore outlived all ten.
  for (int i = 0; i < 10; ++i) {
    modem2.SetDtr(false);
    clock2.Delay(1000);
    modem2.SetDtr(true);
    clock2.Delay(1000);
  }
  EXPECT_TRUE(modem2.carrier());
  // stubborn concerns DTR drops alone; the hangup set by the scenario still ends the call, at its
  // exact moment.
  EXPECT_TRUE(WaitCarrier(modem2, clock2, false, 60000));
  EXPECT_EQ(clock2.ElapsedMs(), 30000);
}

TEST_F(InstalledScenarioTest, DialAnswersInOrderThenSilence) {
  Install("dial 4000 result \"BUSY\"\ndial 0 echo, 6000 result \"CONNECT 2400\", 8000 carrier");
  SendText(modem, "ATDT555-0134\r");
  // This dial line has no echo step, so the command itself does not come back. The result word
  // arrives with a CR LF on both sides, which the scenario does not write out.
  EXPECT_EQ(ReadFor(modem, clock, 10000, "BUSY\r\n"), "\r\nBUSY\r\n");
  SendText(modem, "ATDT555-0134\r");
  // The first CR belongs to the echoed command, the CR LF after it to the result. The 7000 ms
  // leave room for the result at 6000 but end before the carrier at 8000.
  EXPECT_EQ(ReadFor(modem, clock, 7000, "2400\r\n"), "ATDT555-0134\r\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(WaitCarrier(modem, clock, true, 5000));
  // With stubborn at its default of 0 the drop ends the call, so that the next ATDT is a command
  // again and not data for the far end.
  modem.SetDtr(false);
  SendText(modem, "ATDT555-0134\r");
  // Both dial lines are used up, and a further attempt meets silence.
  EXPECT_EQ(ReadFor(modem, clock, 60000), "");
  // The unanswered attempt is recorded like the other two.
  EXPECT_EQ(modem.dial_commands().size(), 3u);
}

TEST_F(InstalledScenarioTest, TwoRulesForOnePromptAnswerItsFirstAndSecondAppearance) {
  Install(
      "carrier\n"
      "when \"password: \" after 900 send \"wrong\\r\"\n"
      "when \"password: \" after 900 send \"right\\r\"\n"
      "when \"Goodbye\" contains after 500 hangup\n");
  // Both rules match this prompt. The first in the file answers and, lacking every, is then spent,
  // which leaves the second appearance to the second rule.
  SendText(modem, "Please enter your password: ");
  EXPECT_EQ(ReadFor(modem, clock, 5000, "\r"), "wrong\r");
  SendText(modem, "Please enter your password: ");
  EXPECT_EQ(ReadFor(modem, clock, 5000, "\r"), "right\r");
  // Both are spent now.
  SendText(modem, "Please enter your password: ");
  EXPECT_EQ(ReadFor(modem, clock, 5000), "");
  // A rule that only hangs up.
  int64_t said = clock.ElapsedMs();
  SendText(modem, "Goodbye!");
  EXPECT_TRUE(WaitCarrier(modem, clock, false, 5000));
  // The delay of a rule counts from the text that set it off, not from the start of the run.
  EXPECT_EQ(clock.ElapsedMs(), said + 500);
  // Shows that the hangup rule sent nothing of its own.
  EXPECT_EQ(modem.ReceivedText(), "wrong\rright\r");
}

TEST_F(InstalledScenarioTest, EventsAtTheirMoments) {
  Install("carrier\nat 1500 arrive \"+++\"\nat 2000 key \"555-0134\\r\"\nat 9000 hangup");
  // Waiting 3000 ms passes both the arrival at 1500 and the keys at 2000, so the typed line is
  // already there for ReadLine.
  EXPECT_EQ(ReadFor(modem, clock, 3000), "+++");
  EXPECT_EQ(modem.transcript().ReceivedAt("+++"), 1500);
  std::string line;
  EXPECT_TRUE(keyboard.ReadLine(&line));
  // The \r ends the line and is not part of what is returned.
  EXPECT_EQ(line, "555-0134");
  EXPECT_TRUE(WaitCarrier(modem, clock, false, 10000));
  // The moment of an at line is absolute: 9000 on the clock, not 9000 after the wait began.
  EXPECT_EQ(clock.ElapsedMs(), 9000);
}

}  // namespace
}  // namespace vortane
