#include "conversation/number_dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "modem/env_test_support.h"
#include "sim/sim_keyboard.h"

namespace vortane {
namespace {

using testenv::ModemTestEnv;
using testenv::ReadFile;

const std::string kPrompt =
    "It seems that your phone number was not complete, or in the wrong format.\n\r"
    "Make sure that you use this format, (###)###-####  using the parentheses\n\r" +
    std::string(36, ' ') + "^   ^   ^\n\rwhere needed. Please Re-enter your phone number: ";

// A caller on line whose number failed the check.
struct Dialogue {
  Dialogue() {
    EXPECT_FALSE(OpenLog(env_.console()));
    field_ = MakePhoneField("55501");
  }
  // Asks about the number 555-01, which failed the check.
  Answer Ask() { return AskCompleteNumber(env_.line(), &field_, "555-01"); }
  // The caller types `keys` half a second after the question.
  void CallerTypes(const std::string& keys) {
    env_.modem().set_carrier(true);
    env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, keys);
  }
  ModemTestEnv env_;
  PhoneField field_{};
};

class AskCompleteNumberTest : public ::testing::Test, public Dialogue {};

TEST_F(AskCompleteNumberTest, CallerTypesOverTheLineWithEchoAndCorrections) {
  struct Case {
    std::string keys;
    std::string field;  // all 15 bytes
    std::string echo;
  };
  const Case cases[] = {
      {"12345\b\b\r", std::string("123") + std::string(12, '\0'), "12345\b \b\b \b"},
      {"12345\x7f\x7f\r", std::string("123") + std::string(12, '\0'), "12345\b \b\b \b"},
      {"\x7f\b9\r", std::string("9") + std::string(14, '\0'), "9"},  // nothing to remove yet
      {std::string("1\0002\r", 4), std::string("12") + std::string(13, '\0'), "12"},  // a NUL is no key
      {"(201)555-0134xyz", "(201)555-0134xy", "(201)555-0134xy"},  // the 15th character ends it
      // Printable characters only: an LF (of a CR LF) and every other control
      // byte are ignored and not echoed, so none reaches the record or the log.
      {"\n555\n01\r\n", std::string("55501") + std::string(10, '\0'), "55501"},
      {"\x1b[1A\x1b[2K55501\r", std::string("[1A[2K55501") + std::string(4, '\0'), "[1A[2K55501"},
      {"5\t5\x01\x7f" "5\xff\x80\x1a" "0\r", std::string("550") + std::string(12, '\0'), "55\b \b50"},
  };
  for (const Case& c : cases) {
    Dialogue t;
    t.CallerTypes(c.keys);
    const Answer answer = t.Ask();
    EXPECT_EQ(FieldBytes(t.field_), c.field) << testenv::ReadFile("vortane.deb");
    EXPECT_EQ(t.env_.modem().far_end_heard(), kPrompt + c.echo + "\n\rThanks!\n\r");
    EXPECT_FALSE(answer.hung_up);
    const std::string text = FieldText(t.field_);
    EXPECT_EQ(answer.text, text);
    EXPECT_TRUE(ReadFile("vortane.log").ends_with(" Incomplete number -=> 555-01.\r\n"
                                                  "91/3/5  12:00:00 Complete number ? -=> " + text + ".\r\n"));
    // The trace shows the field's NULs as blanks.
    const std::string trace = t.env_.Trace();
    EXPECT_NE(trace.find("Incomplete phone number: \xAE" "55501" + std::string(10, ' ') + "\xAF\r\n"),
              std::string::npos);
    std::string traced = c.field;
    for (char& ch : traced) ch = ch == '\0' ? ' ' : ch;
    EXPECT_NE(trace.find("Complete: \xAE" + traced + "\xAF\r\n"), std::string::npos);
    EXPECT_NE(ScreenRow(t.env_.console().screen, 22).find("Incomplete phone number!!!"), std::string::npos);
  }
}

// What was typed when the line dropped is no answer: nobody confirmed it, and
// the log names it as no answer, not as the complete number. An answer ended
// with Enter, or by the full field, stands, also when the line drops in the
// same instant as the last key arrives.
TEST_F(AskCompleteNumberTest, CarrierLossMidAnswerIsNoAnswer) {
  struct Case {
    const char* keys;
    bool same_instant;  // the line drops as the keys arrive, not 8 s later
    const char* field;
    bool logged;  // the fragment is named in the log
  };
  for (const Case& c : {Case{"(514)55", false, "", true}, Case{"", false, "", false},
                        Case{"(201)555-0134\r", false, "(201)555-0134", false},
                        Case{"(201)555-0134 x", false, "(201)555-0134 x", false},
                        Case{"(514)55", true, "", true}, Case{"(201)555-0134\r", true, "(201)555-0134", false},
                        Case{"(201)555-0134 x", true, "(201)555-0134 x", false}}) {
    SCOPED_TRACE(std::string(c.keys) + (c.same_instant ? ", the line dropping with it" : ""));
    Dialogue t;
    t.env_.modem().set_carrier(true);
    if (c.same_instant) {
      t.env_.modem().AddRule(SimRule{"phone number: ", SimMatch::kEndsWith, 500, c.keys, true});
    } else {
      t.CallerTypes(c.keys);
      t.env_.modem().HangUpAt(t.env_.clock().ElapsedMs() + 8000);
    }
    const Answer answer = t.Ask();
    if (c.same_instant) {
      EXPECT_FALSE(t.env_.modem().carrier());
    }
    EXPECT_EQ(FieldText(t.field_), c.field);
    EXPECT_EQ(answer.text, c.field);
    const bool answered = *c.field != '\0';
    EXPECT_EQ(answer.hung_up, !answered) << "the answer came before the line dropped";
    EXPECT_EQ(answer.ended_on_line, answered);
    const std::string log = ReadFile("vortane.log");
    EXPECT_EQ(log.find(" Carrier lost while the number was typed: `(514)55' is no answer.\r\n") != std::string::npos,
              c.logged)
        << log;
    if (c.logged) {
      EXPECT_EQ(log.find(" Complete number ? -=> "), std::string::npos) << log;
    } else {
      EXPECT_TRUE(log.ends_with(" Complete number ? -=> " + std::string(c.field) + ".\r\n")) << log;
    }
  }
  // The loss is seen at the next pass.
  Dialogue t;
  t.CallerTypes("2015");
  t.env_.modem().HangUpAt(3000);
  (void)t.Ask();
  EXPECT_LE(t.env_.clock().ElapsedMs(), 3000 + 10);
}

// A caller who stays on line and types nothing does not hold the node: three
// minutes after the last keystroke the dialogue ends as a hang-up would, and
// what was typed before is no answer.
TEST_F(AskCompleteNumberTest, ThreeMinutesWithoutAKeystrokeCountAsAHangUp) {
  for (const char* keys : {"", "20"}) {
    SCOPED_TRACE(keys);
    Dialogue t;
    t.CallerTypes(keys);
    const Answer answer = t.Ask();
    EXPECT_EQ(FieldBytes(t.field_), std::string(15, '\0'));
    EXPECT_TRUE(answer.hung_up);
    EXPECT_TRUE(t.env_.modem().carrier()) << "the callback run drops the line";
    // The prompt is out at 4 s of the virtual clock here; the keys come half a
    // second later; the limit is exceeded once more than 180 s have passed.
    EXPECT_GT(t.env_.clock().ElapsedMs(), 180000);
    EXPECT_LT(t.env_.clock().ElapsedMs(), 186000);
    const std::string log = ReadFile("vortane.log");
    EXPECT_NE(log.find(" No keystroke for 3 minutes in the number dialogue: counted as a hang-up.\r\n"),
              std::string::npos);
    // What was typed is dropped, and not logged as the answer.
    EXPECT_EQ(log.find(" Complete number ? -=> ") != std::string::npos, *keys == '\0') << log;
  }
  // A keystroke every two minutes keeps the dialogue going.
  Dialogue t;
  t.env_.modem().set_carrier(true);
  t.env_.modem().When("phone number: ", SimMatch::kEndsWith, 120000, "5");
  t.env_.modem().When("5", SimMatch::kEndsWith, 120000, "5");
  t.env_.modem().When("55", SimMatch::kEndsWith, 120000, "\r");
  EXPECT_FALSE(t.Ask().hung_up);
  EXPECT_EQ(FieldText(t.field_), "55");
}

// Only a key that changes the answer restarts the three minutes: a DEL every
// 100 seconds with nothing left to delete (noise on a line) does not hold the
// node.
TEST_F(AskCompleteNumberTest, NoiseThatChangesNothingDoesNotHoldTheDialogue) {
  const struct {
    const char* what;
    std::vector<std::pair<int64_t, std::string>> arrivals;  // virtual ms, bytes
    int64_t last_change_ms;
  } cases[] = {
      {"DEL on an empty answer", {}, 0},
      {"a backspace that deletes counts, the DELs after it do not", {{50000, "5"}, {60000, "\b"}}, 60000},
      {"backspace with nothing to delete", {{50000, "\b"}, {150000, "\b"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dialogue t;
    t.env_.modem().set_carrier(true);
    for (const auto& [at, bytes] : c.arrivals) t.env_.modem().ArriveAt(at, bytes);
    for (int64_t at = 100000; at <= 1000000; at += 100000) t.env_.modem().ArriveAt(at, "\x7f");
    EXPECT_TRUE(t.Ask().hung_up);
    EXPECT_EQ(FieldBytes(t.field_), std::string(15, '\0'));
    // The limit is exceeded once more than 180 s have passed since the
    // prompt, or since the last change.
    const int64_t prompt = t.env_.modem().transcript().SentAt("phone number: ");
    const int64_t from = std::max(c.last_change_ms, prompt);
    EXPECT_GT(t.env_.clock().ElapsedMs(), from + 180000);
    EXPECT_LT(t.env_.clock().ElapsedMs(), from + 182000);
  }
}

// The local console gets the same limit, and takes printable characters only.
TEST_F(AskCompleteNumberTest, TheLocalConsoleToo) {
  SimKeyboard keyboard(env_.clock());
  env_.UseKeyboard(&keyboard);
  keyboard.TypeAt(181000 + 4000 + 1000, "(201)555-0134\r");
  const Answer silent = Ask();
  EXPECT_EQ(FieldText(field_), "");
  EXPECT_TRUE(silent.hung_up);
  EXPECT_NE(ReadFile("vortane.log").find("counted as a hang-up"), std::string::npos);
  SimKeyboard typist(env_.clock());
  env_.UseKeyboard(&typist);
  typist.TypeAt(env_.clock().ElapsedMs() + 1000, "\x1b[A(201)555-0134\x07\r");
  const Answer typed = Ask();
  EXPECT_EQ(FieldText(field_), "[A(201)555-0134");
  EXPECT_EQ(typed.text, "[A(201)555-0134");
  EXPECT_FALSE(typed.hung_up);
  env_.UseKeyboard(nullptr);
}

TEST_F(AskCompleteNumberTest, WithoutCarrierOneLineIsReadFromTheLocalKeyboard) {
  SimKeyboard keyboard(env_.clock());
  env_.UseKeyboard(&keyboard);
  keyboard.TypeAt(2000, "1-(201)555-0134-extension 12\r");
  const Answer typed = Ask();
  EXPECT_EQ(FieldText(field_), "1-(201)555-0134");  // the field keeps 15 characters
  EXPECT_EQ(typed.text, "1-(201)555-0134-extension 12");
  EXPECT_FALSE(typed.hung_up);
  EXPECT_EQ(env_.modem().SentText(), kPrompt + "\n\rThanks!\n\r");
  EXPECT_TRUE(ReadFile("vortane.log").ends_with(" Complete number ? -=> 1-(201)555-0134-extension 12.\r\n"));
  // No keyboard input at all reads as an empty line.
  env_.UseKeyboard(nullptr);
  EXPECT_EQ(Ask().text, "");
  EXPECT_EQ(FieldBytes(field_), std::string(15, '\0'));
}

}  // namespace
}  // namespace vortane
