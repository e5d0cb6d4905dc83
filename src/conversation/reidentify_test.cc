#include "conversation/reidentify.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/user_record.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/write_fault.h"
#include "modem/env_test_support.h"
#include "platform/process.h"
#include "sim/sim_keyboard.h"

namespace vortane {
namespace {

using testenv::ModemTestEnv;
using testenv::ReadFile;

// None of the characters of these passwords (in either case) appears in a
// fixed text of the program, the name or the trace header, so finding one of
// them in an output means a secret leaked.
const char* const kStored = "QJ#Z%X!";
const char* const kName = "MARY SMITH";
const char* const kNamePrompt = "MARY SMITH [y,n] ? ";
const char* const kPasswordPrompt = "\n\rPlease enter your password: ";

// A connected call-back: the caller's record, the log open, the carrier up,
// WAIT 30, and a local keyboard nobody types on unless a test says so.
struct Scene {
  explicit Scene(const DosDateTime& start = DosDateTime{1991, 3, 5, 12, 0, 0}, const char* stored = kStored)
      : env(start), keyboard(env.clock()) {
    StoreText(&record, field::kName, kName);
    StoreText(&record, field::kPassword, stored);
    EXPECT_FALSE(OpenLog(env.console()));
    env.UseKeyboard(&keyboard);
    env.modem().set_carrier(true);
  }
  // Whether the name and the password were confirmed; a run that goes on.
  bool Confirmed() {
    bool confirmed = false;
    EXPECT_FALSE(
        Reidentify(env.line(), FieldText(record, field::kName), PasswordOf(&record), wait_seconds, "ATH0", &typed, &confirmed));
    return confirmed;
  }
  SimModem& modem() { return env.modem(); }
  VirtualClock& clock() { return env.clock(); }
  // `bytes` come from the line at `ms`.
  void Line(int64_t ms, const std::string& bytes) { modem().ArriveAt(ms, bytes); }
  // How often `part` was sent on the line.
  int Count(const std::string& part) {
    const std::string heard = modem().SentText();
    int n = 0;
    for (size_t p = heard.find(part); p != std::string::npos; p = heard.find(part, p + 1)) ++n;
    return n;
  }

  ModemTestEnv env;
  SimKeyboard keyboard;
  // The caller's record as the run holds it, and WAIT.
  UserRecord record{};
  int32_t wait_seconds = 30;
  // The buffer the password is typed into, as the run holds it.
  TypedPassword typed;
};

std::string WholeScreen(const Screen& screen) {
  std::string all;
  for (int y = 1; y <= kScreenHeight; ++y) all += ScreenRow(screen, y) + "\n";
  return all;
}

// What the typed-password buffer holds, up to its first NUL.
std::string BufferText(const Scene& s) {
  const char* b = reinterpret_cast<const char*>(s.typed.bytes);
  return std::string(b, strnlen(b, field::kPassword.width));
}

bool BufferWiped(const Scene& s) {
  const uint8_t* b = s.typed.bytes;
  for (size_t i = 0; i < field::kPassword.width; ++i)
    if (b[i] != 0) return false;
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The stored password and every typed text, whole or as single characters (in
// either letter case), reach neither the log, the trace, the screen nor the
// line; the typed text is not left in memory.
void ExpectSecretsKept(Scene& s, const std::vector<std::string>& typed) {
  std::vector<std::string> secrets = typed;
  secrets.push_back(kStored);
  const std::vector<std::pair<const char*, std::string>> outputs = {
      {"log", ReadFile("vortane.log")},
      {"trace", ReadFile("vortane.deb")},
      {"screen", WholeScreen(s.env.console().screen)},
      {"line", s.env.modem().SentText()},
  };
  for (const auto& [where, text] : outputs) {
    for (const std::string& secret : secrets) {
      for (char c : secret) {
        if (c == '\r' || c == '\n' || c == '\b' || c == 0x7F) continue;
        EXPECT_EQ(text.find(c), std::string::npos) << where << " shows '" << c << "'";
        const char other = static_cast<char>(c ^ 0x20);
        if (IsAsciiLetter(c)) {
          EXPECT_EQ(text.find(other), std::string::npos) << where << " shows '" << other << "'";
        }
      }
    }
  }
  EXPECT_TRUE(BufferWiped(s));
}

struct NameCase {
  const char* what;
  std::string line_answers;  // one character a second from 1 s on
  std::string local_answers;  // on the local keyboard, at the same moments
  int questions;
  bool hung_up;
};

TEST(ReidentifyTest, NameQuestion) {
  const std::vector<NameCase> cases = {
      {"y", "y", "", 1, false},
      {"Y", "Y", "", 1, false},
      {"n hangs up", "n", "", 1, true},
      {"N hangs up", "N", "", 1, true},
      {"x asks again", "xy", "", 2, false},
      {"three times at most, then the password", "xxx", "", 3, false},
      {"a local key", "", "Y", 1, false},
      {"a local key replaces the line's character", "x", "Y", 1, false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    for (size_t i = 0; i < c.line_answers.size(); ++i) s.Line(1000 * (i + 1), c.line_answers.substr(i, 1));
    for (size_t i = 0; i < c.local_answers.size(); ++i) s.keyboard.TypeAt(1000 * (i + 1), c.local_answers.substr(i, 1));
    s.Line(10000, std::string(kStored) + "\r");
    bool ok = s.Confirmed();
    EXPECT_EQ(ok, !c.hung_up);
    EXPECT_EQ(s.modem().carrier(), !c.hung_up);
    EXPECT_EQ(s.Count("\n\rHello, we're back again huh? Is your name\n\r"), c.questions);
    EXPECT_EQ(s.Count(kNamePrompt), c.questions);
    // Each answer that came is echoed with LF CR.
    std::string answers = c.local_answers.empty() ? c.line_answers : c.local_answers;
    std::string dialogue;
    for (int i = 0; i < c.questions; ++i)
      dialogue += "\n\rHello, we're back again huh? Is your name\n\r" + std::string(kNamePrompt) + answers[i] + "\n\r";
    EXPECT_TRUE(s.modem().SentText().starts_with(dialogue)) << s.modem().SentText();
    // Only an N says in the log that whoever answered is not the caller.
    const std::string log = ReadFile("vortane.log");
    EXPECT_EQ(log.find(" Answered N: not the caller.\r\n") != std::string::npos, c.hung_up) << log;
    if (c.hung_up) {
      // The password is still asked for, and fails at once without a carrier.
      EXPECT_EQ(s.Count(kPasswordPrompt), 1);
      EXPECT_LT(s.clock().ElapsedMs(), 10000);
    }
    EXPECT_TRUE(BufferWiped(s));
  }
}

TEST(ReidentifyTest, OneWaitForTheWholeNameQuestion) {
  {
    Scene s;
    s.wait_seconds = 10;
    s.Line(4000, "k");
    s.Line(8000, "k");
    s.Line(12500, std::string(kStored) + "\r");
    EXPECT_TRUE(s.Confirmed());
    EXPECT_EQ(s.Count(kNamePrompt), 3);
    // The third asking runs out at the first reading 11 s after the start; the
    // password attempt has a WAIT of its own.
    EXPECT_EQ(s.modem().transcript().SentAt(kPasswordPrompt), 11000);
    ExpectSecretsKept(s, {});
  }
  {
    // Without any answer the later askings follow at once.
    Scene s;
    s.wait_seconds = 5;
    EXPECT_FALSE(s.Confirmed());
    EXPECT_EQ(s.Count(kNamePrompt), 3);
    EXPECT_EQ(s.modem().transcript().SentAt(kPasswordPrompt), 6000);
    EXPECT_EQ(s.clock().ElapsedMs(), 12000);  // one attempt, run out
  }
}

struct PasswordCase {
  const char* what;
  const char* stored;
  std::string typed;  // at 2 s, the prompt having come at 1 s
  bool accepted;
  int64_t ends_ms;
};

TEST(ReidentifyTest, PasswordComparison) {
  const std::string sixteen = "QJ#Z%X!QJ#Z%X!QJ";
  // A wrong password leads to a second attempt that runs out after WAIT + 1 s.
  const int64_t second_runs_out = 2000 + 31000;
  const std::vector<PasswordCase> cases = {
      {"exact", kStored, "QJ#Z%X!\r", true, 2000},
      {"ASCII letters in the other case", kStored, "qj#z%x!\r", true, 2000},
      {"one character less", kStored, "QJ#Z%X\r", false, second_runs_out},
      {"one character more", kStored, "QJ#Z%X!!\r", false, second_runs_out},
      {"an accented letter's case differs", "Q\x84J", "Q\x8EJ\r", false, second_runs_out},
      {"an accented letter as stored", "Q\x84J", "q\x84j\r", true, 2000},
      {"bytes 32 apart above ASCII", "Q\xE4J", "Q\xC4J\r", false, second_runs_out},
      {"16 characters end the entry without CR", sixteen.c_str(), sixteen, true, 2000},
      {"15 of 16", sixteen.c_str(), sixteen.substr(0, 15) + "\r", false, second_runs_out},
      {"backspace removes the last character", kStored, "QJ#Z%XJ\b!\r", true, 2000},
      {"delete as backspace", kStored, "QJ#Z%XJ\x7F!\r", true, 2000},
      {"backspace on an empty entry is ignored", kStored, "\b\x7FQJ#Z%X!\r", true, 2000},
      {"the text so far when WAIT runs out", kStored, "QJ#Z%X!", true, 1000 + 31000},
      // A record without a password: ENTER, or silence, must not validate.
      // ENTER with nothing typed is ignored, so WAIT runs out.
      {"an empty stored password and ENTER", "", "\r", false, 1000 + 31000},
      {"an empty stored password and silence", "", "", false, 1000 + 31000},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s(DosDateTime{1991, 3, 5, 12, 0, 0}, c.stored);
    s.Line(1000, "y");
    s.Line(2000, c.typed);
    EXPECT_EQ(s.Confirmed(), c.accepted);
    EXPECT_EQ(s.clock().ElapsedMs(), c.ends_ms);
    // The caller sees a full stop per character and each backspace that
    // removed one.
    std::string echo;
    size_t kept = 0;
    for (char ch : c.typed) {
      if (ch == '\b' || ch == 0x7F) {
        if (kept > 0) echo += "\b \b";
        if (kept > 0) --kept;
      } else if (ch != '\r') {
        echo += '.';
        ++kept;
      }
    }
    const std::string sent = s.modem().SentText();
    const size_t prompt = sent.find(kPasswordPrompt);
    ASSERT_NE(prompt, std::string::npos);
    const size_t after = prompt + strlen(kPasswordPrompt);
    // A refused attempt is followed by the next prompt.
    const bool asked_again = c.ends_ms == second_runs_out;
    EXPECT_EQ(sent.substr(after, echo.size() + 2), asked_again ? echo + "\n\r" : echo);
    ExpectSecretsKept(s, {c.stored, c.typed});
  }
}

// ENTER pressed after the name answer, and terminals that send CR LF for
// ENTER, cost no attempt: the LF is no character of the password, and a CR
// while nothing is typed is ignored.
TEST(ReidentifyTest, EnterAndLineFeedCostNoAttempt) {
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, std::string>> line;  // the name answer comes at 1 s
    int64_t ends_ms;
    std::string echo;  // what follows the only password prompt
  };
  const std::string pw = kStored;
  const std::vector<Case> cases = {
      {"CR LF behind the password", {{2000, pw + "\r\n"}}, 2000, "......."},
      {"the LF of the previous ENTER first", {{2000, "\n" + pw + "\r"}}, 2000, "......."},
      {"ENTER after the Y, its LF 4 ms later", {{1500, "\r"}, {1504, "\n"}, {2000, pw + "\r\n"}}, 2000, "......."},
      {"an LF amid the password", {{2000, "QJ#\nZ%X!\r"}}, 2000, "......."},
      {"typed and rubbed out, then ENTER", {{2000, "Q\b\r"}, {3000, pw + "\r"}}, 3000, ".\b \b......."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.Line(1000, "y");
    for (const auto& [ms, bytes] : c.line) s.Line(ms, bytes);
    EXPECT_TRUE(s.Confirmed());
    EXPECT_EQ(s.clock().ElapsedMs(), c.ends_ms);
    EXPECT_EQ(s.Count(kPasswordPrompt), 1);
    const std::string sent = s.modem().SentText();
    EXPECT_TRUE(sent.ends_with(kPasswordPrompt + c.echo)) << sent;
    std::vector<std::string> typed;
    for (const auto& [ms, bytes] : c.line) typed.push_back(bytes);
    ExpectSecretsKept(s, typed);
  }
}

TEST(ReidentifyTest, BackspaceShowsOnBothSides) {
  Scene s;
  s.Line(1000, "y");
  s.Line(2000, "\bQJ#ZJ\b%X!\r");
  EXPECT_TRUE(s.Confirmed());
  const std::string sent = s.modem().SentText();
  EXPECT_TRUE(sent.ends_with(std::string(kPasswordPrompt) + ".....\b \b...")) << sent;
  // The status window: the arrow and one full stop per character kept.
  EXPECT_NE(ScreenRow(s.env.console().screen, kStatusWindow.y1).find(" -->....... "), std::string::npos)
      << ScreenRow(s.env.console().screen, kStatusWindow.y1);
  // The trace shows the backspace, blank, backspace as three blanks.
  EXPECT_NE(s.env.Trace().find("\r\nBS\r\nSending \xAE   \xAF\r\n"), std::string::npos);
  ExpectSecretsKept(s, {"\bQJ#ZJ\b%X!\r"});
}

TEST(ReidentifyTest, TheLocalKeyboardTypesThePassword) {
  {
    Scene s;
    s.keyboard.TypeAt(1000, "Y");
    s.keyboard.TypeAt(2000, "qJ#z%X!\r");
    EXPECT_TRUE(s.Confirmed());
    ExpectSecretsKept(s, {"qJ#z%X!"});
  }
  {
    // A character from the line replaces a local key of the same pass.
    Scene s;
    s.Line(1000, "y");
    s.keyboard.TypeAt(2000, "&");
    s.Line(2000, std::string(kStored) + "\r");
    EXPECT_TRUE(s.Confirmed());
    ExpectSecretsKept(s, {"&"});
  }
}

TEST(ReidentifyTest, ThreeWrongPasswordsAndTheTrace) {
  Scene s;
  s.Line(1000, "y");
  s.Line(2000, "JJJ\r");
  s.Line(3000, "ZZZZ\r");
  s.Line(4000, "XXXXX\r");
  s.Line(5000, std::string(kStored) + "\r");  // too late
  EXPECT_FALSE(s.Confirmed());
  EXPECT_EQ(s.Count(kPasswordPrompt), 3);
  EXPECT_EQ(s.clock().ElapsedMs(), 4000);
  // What was sent, with its LF CR as blanks.
  const std::string prompt = "Sending \xAE  Please enter your password: \xAF\r\n";
  EXPECT_EQ(s.env.Trace(),
            "Attempting to flush inbound buffer\r\n"
            "Sending \xAE  Hello, we're back again huh? Is your name  \xAF\r\n"
            "Sending \xAEMARY SMITH [y,n] ? \xAF\r\n"
            "Sending \xAEy  \xAF\r\n"
            "Attempting to flush inbound buffer\r\n"
            "clear buffer FALSE\r\n" + prompt + "1\r\n"
            "clear buffer FALSE\r\n" + prompt + "2\r\n"
            "clear buffer FALSE\r\n" + prompt + "3\r\n"
            "Password:FALSE\r\n");
  ExpectSecretsKept(s, {"JJJ", "ZZZZ", "XXXXX"});
}

TEST(ReidentifyTest, WhatCameAfterTheConnectionIsShownAndDropped) {
  Scene s;
  s.Line(0, "CONNECT 2400\r\n");
  s.clock().Delay(1);
  s.Line(1000, "y");
  s.Line(2000, std::string(kStored) + "\r");
  EXPECT_TRUE(s.Confirmed());
  EXPECT_TRUE(s.env.Trace().starts_with("Attempting to flush inbound buffer\r\nclear buffer TRUE\r\nSending"));
  EXPECT_TRUE(s.env.Trace().ends_with("\r\n1\r\nPassword:TRUE\r\n"));
  EXPECT_TRUE(s.env.ModemWindowText().starts_with("CONNECT 2400|"));
  ExpectSecretsKept(s, {});
}

TEST(ReidentifyTest, WrongThenRightIsAccepted) {
  Scene s;
  s.Line(1000, "y");
  std::string seen_in_second;
  s.Line(2000, "JJJ\r");
  s.Line(3000, "QJ#");
  // While the second attempt is typed, only its own text is in the buffer: the
  // first was wiped once compared.
  s.clock().At(3500, [&] { seen_in_second = BufferText(s); });
  s.Line(4000, "Z%X!\r");
  EXPECT_TRUE(s.Confirmed());
  EXPECT_EQ(seen_in_second, "QJ#");
  EXPECT_EQ(s.Count(kPasswordPrompt), 2);
  ExpectSecretsKept(s, {"JJJ"});
}

TEST(ReidentifyTest, AnAttemptNotFinishedInTimeEndsTheAttempts) {
  Scene s;
  s.wait_seconds = 5;
  s.Line(1000, "y");
  s.Line(2000, "QJ#");
  EXPECT_FALSE(s.Confirmed());
  EXPECT_EQ(s.Count(kPasswordPrompt), 1);
  EXPECT_EQ(s.clock().ElapsedMs(), 1000 + 6000);
  ExpectSecretsKept(s, {"QJ#"});
}

TEST(ReidentifyTest, CarrierLoss) {
  {
    // The right password, but the caller is gone before the end.
    Scene s;
    s.Line(1000, "y");
    s.Line(2000, kStored);
    s.modem().HangUpAt(3000);
    EXPECT_FALSE(s.Confirmed());
    EXPECT_EQ(s.clock().ElapsedMs(), 3000);
    EXPECT_EQ(s.Count(kPasswordPrompt), 1);
    EXPECT_TRUE(s.env.Trace().ends_with("\r\n1\r\nPassword:FALSE\r\n"));
    ExpectSecretsKept(s, {kStored});
  }
  {
    // Gone during the name question: nothing more is waited for.
    Scene s;
    s.modem().HangUpAt(500);
    s.Line(2000, std::string(kStored) + "\r");
    EXPECT_FALSE(s.Confirmed());
    EXPECT_EQ(s.clock().ElapsedMs(), 500);
    EXPECT_EQ(s.Count(kNamePrompt), 1);
    ExpectSecretsKept(s, {});
  }
}

TEST(ReidentifyTest, PasswordAttemptAcrossMidnight) {
  {
    Scene s(DosDateTime{1991, 3, 5, 23, 59, 50});
    s.Line(1000, "y");
    s.Line(25000, std::string(kStored) + "\r");  // 00:00:15
    EXPECT_TRUE(s.Confirmed());
    ExpectSecretsKept(s, {});
  }
  {
    Scene s(DosDateTime{1991, 3, 5, 23, 59, 50});
    s.Line(1000, "y");
    s.Line(2000, "QJ");
    EXPECT_FALSE(s.Confirmed());
    EXPECT_EQ(s.clock().ElapsedMs(), 1000 + 31000);  // 00:00:21
    ExpectSecretsKept(s, {"QJ"});
  }
}

TEST(ReidentifyTest, StoredPasswordIsCleanedBehindItsEnd) {
  Scene s;
  auto& bytes = s.record.bytes;
  uint8_t* stored = bytes.data() + field::kPassword.offset;
  stored[5] = 0;     // "QJ#Z%" then NUL
  stored[9] = 'W';   // rubbish behind the NUL
  stored[15] = 'V';
  bytes[field::kPassword.offset - 1] = 'K';   // the bytes around the field
  bytes[field::kPassword.offset + 16] = 'K';
  s.Line(1000, "y");
  s.Line(2000, "qj#z%\r");
  EXPECT_TRUE(s.Confirmed());
  EXPECT_EQ(FieldBytes(s.record, field::kPassword), std::string("QJ#Z%") + std::string(11, '\0'));
  EXPECT_EQ(bytes[field::kPassword.offset - 1], 'K');
  EXPECT_EQ(bytes[field::kPassword.offset + 16], 'K');
  ExpectSecretsKept(s, {});
}

// Runs Reidentify in scene `s` to its fault, and tells whether the typed
// password was already wiped when it returned.
Fault FaultOf(Scene& s, bool* wiped) {
  bool confirmed = true;
  const Fault fault = Reidentify(s.env.line(), FieldText(s.record, field::kName), PasswordOf(&s.record), s.wait_seconds, "ATH0",
                                 &s.typed, &confirmed);
  *wiped = BufferWiped(s);
  EXPECT_FALSE(confirmed);
  return fault;
}

TEST(ReidentifyTest, StopSignalDuringAPasswordAttempt) {
  struct sigaction old{};
  sigaction(SIGTERM, nullptr, &old);
  InstallStopSignals();
  {
    Scene s;
    s.Line(1000, "y");
    s.Line(2000, "QJ#Z");
    std::string in_buffer;
    s.clock().At(2500, [&] {
      in_buffer = BufferText(s);
      raise(SIGTERM);
    });
    bool wiped = false;
    EXPECT_EQ(FaultOf(s, &wiped), StoppedBy(SIGTERM));
    EXPECT_EQ(TakeStop(), 128 + SIGTERM);
    EXPECT_TRUE(wiped);
    EXPECT_EQ(in_buffer, "QJ#Z");  // it was there, and now it is gone
    EXPECT_EQ(s.clock().ElapsedMs(), 2500);
    ExpectSecretsKept(s, {"QJ#Z"});
  }
  sigaction(SIGTERM, &old, nullptr);
}

TEST(ReidentifyTest, IoErrorStopDuringAPasswordAttempt) {
  Scene s;
  s.Line(1000, "y");
  s.Line(2000, "QJ#Z");
  // The trace's disk fills up; the backspace's trace line cannot be written.
  s.clock().At(2500, [&s] {
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    dup2(full, s.env.console().log.trace_fd);
    close(full);
  });
  s.Line(3000, "\b");
  bool wiped = false;
  EXPECT_EQ(FaultOf(s, &wiped), IoFault("vortane.deb", ENOSPC));
  EXPECT_TRUE(wiped);
  // Nothing more went to the line after the failed write.
  EXPECT_FALSE(s.modem().SentText().ends_with("\b \b"));
  EXPECT_EQ(s.clock().ElapsedMs(), 3000);
  ExpectSecretsKept(s, {"QJ#Z"});
}

}  // namespace
}  // namespace vortane
