#include "callers/screening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "callers/fault_test_support.h"
#include "core/caller_state.h"
#include "callers/record_files.h"
#include "core/record_test_support.h"
#include "modem/env_test_support.h"
#include "sim/sim_keyboard.h"

namespace vortane {
namespace {

using testenv::ExitCodeOfFault;
using testenv::MakeRecord;
using testenv::ModemTestEnv;
using testenv::ReadFile;
using testenv::ReadRecord;
using testenv::WriteFile;
using testenv::WriteRecords;

const char* const kStamp = "91/3/5  12:00:00";

// The screening of a number that is not listed as bad: whether another user
// has it, and who.
bool Duplicate(const PhoneField& number) {
  bool found = false;
  EXPECT_FALSE(FindDuplicates(number, &found));
  return found;
}
std::vector<OtherUser> OtherUsers(const PhoneField& number) {
  std::vector<OtherUser> users;
  EXPECT_FALSE(FindOtherUsers(number, &users));
  return users;
}

// The check of the number the caller's record holds before the screening.
SettledNumber Settle() {
  const PhoneField& number = PhoneOf(g_caller.ReferenceRecord);
  return SettleNumber(number, FieldText(number));
}

// A caller JOHN DOE on line, with the log open and a translation table that
// dials the home area without its code.
class ScreeningTest : public ::testing::Test {
 protected:
  ScreeningTest() {
    g_settings.AreaCode = "201";
    EXPECT_FALSE(OpenLog());
    g_caller.ReferenceRecord = MakeRecord("JOHN DOE", "(201)555-0134");
    g_caller.CallerRecord = g_caller.ReferenceRecord;
    WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
  }
  std::string Log() const { return ReadFile("vortane.log"); }
  ModemTestEnv env_;
  bool found_ = false;
};

TEST(MatchWildcardTest, HashStandsForOneCharacterAndLengthsMustAgree) {
  struct Case {
    const char* pattern;
    const char* number;
    bool match;
  };
  for (const Case& c : {Case{"(201)555-####", "(201)555-0134", true}, Case{"(201)555-####", "(201)555-013", false},
                        Case{"(201)555-###", "(201)555-0134", false}, Case{"(###)", "(201)555-0134", false},
                        Case{"#############", "(201)555-0134", true}, Case{"(201)555-0134", "(201)555-0134", true},
                        Case{"", "", true}, Case{"#", "", false}}) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.number), c.match) << c.pattern << " " << c.number;
  }
}

TEST_F(ScreeningTest, BadNumberList) {
  struct Case {
    std::string file;
    std::string number;
    bool bad;
    std::string log;  // after the stamp of each line
    std::string trace;
  };
  const std::string found = " `JOHN DOE' at (201)555-0134,  <-= found in NUMBER.BAD !\r\n";
  const Case cases[] = {
      {"(201)555-0134\r\n", "(201)555-0134", true, found, "badnumber (201)555-0134 TRUE (201)555-0134"},
      {"999\r\n555-01\r\n777\r\n", "(201)555-0134", true,
       found + kStamp + "  ========  -- 555-01,  Wildcards in NUMBER.BAD !\r\n",
       "badnumber (201)555-0134 TRUE 555-01"},
      {"(201)555-####", "(201)555-0134", true,
       found + kStamp + "  ========  -- (201)555-####,  Wildcards in NUMBER.BAD !\r\n",
       "badnumber (201)555-0134 TRUE (201)555-####"},
      {"(201)555-####\r\n", "(201)555-013", false, "", "badnumber (201)555-013 FALSE (201)555-####"},
      {"(###)\r\n", "(201)555-0134", false, "", "badnumber (201)555-0134 FALSE (###)"},
      // An empty line matches nothing and does not end the search.
      {"111\r\n\r\n0134\r\n", "(201)555-0134", true,
       found + kStamp + "  ========  -- 0134,  Wildcards in NUMBER.BAD !\r\n", "badnumber (201)555-0134 TRUE 0134"},
      {"111\r\n\r\n", "(201)555-0134", false, "", "badnumber (201)555-0134 FALSE "},
      {"", "(201)555-0134", false, "", "badnumber (201)555-0134 FALSE "},
      // A line added with echo (ended by LF alone) to a list written on DOS,
      // and a list of LF lines.
      {"(415)555-1212\r\n(201)555-0134\n", "(201)555-0134", true, found, "badnumber (201)555-0134 TRUE (201)555-0134"},
      {"999\n(201)555-####\n777\n", "(201)555-0134", true,
       found + kStamp + "  ========  -- (201)555-####,  Wildcards in NUMBER.BAD !\r\n",
       "badnumber (201)555-0134 TRUE (201)555-####"},
  };
  for (const Case& c : cases) {
    const size_t log_at = Log().size();
    const size_t trace_at = env_.Trace().size();
    WriteFile("NUMBER.BAD", c.file);
    EXPECT_EQ(CheckBadNumber(MakePhoneField(c.number)).listed(), c.bad) << c.file;
    std::string log = Log().substr(log_at);
    std::string want = c.log.empty() ? "" : kStamp + c.log;
    EXPECT_EQ(log, want) << c.file;
    EXPECT_EQ(env_.Trace().substr(trace_at), c.trace + "\r\n") << c.file;
  }
  // No list: nothing is bad, and nothing is logged or traced.
  unlink("NUMBER.BAD");
  const std::string trace = env_.Trace();
  EXPECT_FALSE(CheckBadNumber(MakePhoneField("(201)555-0134")).listed());
  EXPECT_EQ(env_.Trace(), trace);
}

TEST_F(ScreeningTest, BadNumberIsRefusedWithTheTextAndTheLineDropped) {
  env_.modem().set_carrier(true);
  WriteFile("number.bad", "(201)555-0134\r\n");
  WriteFile("BadNbr.Txt", "Sorry,\r\nnot this number.\r\n");
  EXPECT_EQ(ExitCodeOfFault(FindDuplicates(PhoneOf(g_caller.ReferenceRecord), &found_)), 3);
  EXPECT_EQ(env_.modem().far_end_heard(), "Sorry,\n\rnot this number.\n\r");
  EXPECT_FALSE(env_.modem().carrier());
  EXPECT_EQ(env_.modem().commands().back(), "ATH0");
}

TEST_F(ScreeningTest, BadNumberWithoutTextOrCarrier) {
  WriteFile("number.bad", "555\r\n");
  EXPECT_EQ(ExitCodeOfFault(FindDuplicates(PhoneOf(g_caller.ReferenceRecord), &found_)), 3);
  EXPECT_NE(ReadFile("vortane.deb").find("badnbr.txt not there,\r\n"), std::string::npos);
  EXPECT_EQ(env_.modem().SentText(), "");
  EXPECT_EQ(env_.modem().dtr_drops(), 0);
}

TEST_F(ScreeningTest, DuplicateScan) {
  const PhoneField number = MakePhoneField("(201)555-0134");
  const UserRecord own = g_caller.ReferenceRecord;
  const UserRecord same_name = MakeRecord("JOHN DOE", "(201)555-0134", 7);
  const UserRecord jane = MakeRecord("JANE ROE", "(201)555-0134", 3);
  const UserRecord bob = MakeRecord("BOB", "(201)555-0134", 4);
  const UserRecord other_number = MakeRecord("ANN", "(201)555-0135", 5);
  struct Case {
    const char* what;
    std::vector<UserRecord> users;
    size_t cut;  // bytes cut off the end of the file
    bool dup;
    std::string log;
  };
  const std::string first = std::string(kStamp) + " Not calling back `JOHN DOE' at (201)555-0134.\r\n";
  const Case cases[] = {
      {"own record only", {own}, 0, false, ""},
      {"same name field", {other_number, same_name, own}, 0, false, ""},
      {"empty file", {}, 0, false, ""},
      {"one duplicate", {own, jane, other_number}, 0, true,
       first + kStamp + " `JOHN DOE' has same phone number as `JANE ROE'.\r\n"},
      {"two duplicates, all read", {jane, own, bob}, 0, true,
       first + kStamp + " `JOHN DOE' has same phone number as `JANE ROE'.\r\n" + kStamp +
           " `JOHN DOE' has same phone number as `BOB'.\r\n"},
      {"incomplete last record", {own, jane}, 1, false, ""},
  };
  for (const Case& c : cases) {
    WriteRecords("user.bbs", c.users);
    std::string bytes = ReadFile("user.bbs");
    WriteFile("user.bbs", bytes.substr(0, bytes.size() - c.cut));
    const size_t log_at = Log().size();
    EXPECT_EQ(Duplicate(number), c.dup) << c.what;
    EXPECT_EQ(Log().substr(log_at), c.log) << c.what;
    EXPECT_TRUE(env_.Trace().ends_with(std::string("dups: ") + (c.dup ? "TRUE" : "FALSE") + "\r\n")) << c.what;
  }
}


// Numbers are compared by their ten digits, so every way of writing one
// number is the same number; a text that is no number by all its 15 bytes.
TEST_F(ScreeningTest, DuplicatesByTheirDigits) {
  struct Case {
    const char* caller;
    std::string theirs;  // the other user's 15 phone bytes, NULs to the width
    bool dup;
  };
  const Case cases[] = {
      {"(415)444-1234", "415-444-1234", true},
      {"(415)444-1234", "1-415-444-1234", true},
      {"(415)444-1234", "415 444 1234", true},
      {"(415)444-1234", "4154441234", true},
      {"(415)444-1234", std::string("(415)444-1234\0" "9", 15), true},  // behind the NUL is no text
      {"415-444-1234", "(415)444-1234", true},
      {"1-415-444-1234", "(415)444-1234", true},
      {"(415)444-1234", "(415)444-1235", false},
      {"(415)444-1234", "2-415-444-1234", false},  // eleven digits, not starting with 1
      {"(415)444-1234", "444-1234", false},
      {"(415)444-1234", "(415)444-12345", false},
      // A text that is no number compares as text.
      {"1-800-FLOWERS", "1-800-FLOWERS", true},
      {"1-800-FLOWERS", "1-800-flowers", false},
      {"1-800-FLOWERS", "18003569377", false},
      {"555-0134", "555-0134", true},
      {"555-0134", "555 0134", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caller) + " against " + c.theirs);
    UserRecord them = MakeRecord("JANE ROE", "", 3);
    std::copy(c.theirs.begin(), c.theirs.end(), them.bytes.begin() + field::kPhone.offset);
    WriteRecords("user.bbs", {them});
    EXPECT_EQ(!OtherUsers(MakePhoneField(c.caller)).empty(), c.dup);
  }
}

// A number's digits count, the rest of its field does not; a text that is no
// number counts by all 15 bytes. A file of several blocks is read to its end,
// a record across no boundary lost.
TEST_F(ScreeningTest, DuplicateScanComparesEveryPhoneByteInEveryBlock) {
  for (const auto& [phone, by_digits] : {std::pair{"(201)555-0134", true}, std::pair{"1-800-FLOWERS", false}}) {
    const PhoneField number = MakePhoneField(phone);
    for (size_t at = 0; at < field::kPhone.width; ++at) {
      UserRecord near = MakeRecord("JANE ROE", phone, 3);
      uint8_t& byte = near.bytes[field::kPhone.offset + at];
      const bool digit = byte >= '0' && byte <= '9';
      byte ^= 0x01;  // a digit stays a digit
      WriteRecords("user.bbs", {near});
      EXPECT_EQ(Duplicate(number), by_digits && !digit) << phone << ": byte " << at << " differs";
    }
  }
  const PhoneField number = MakePhoneField("(201)555-0134");
  std::vector<UserRecord> users(9000, MakeRecord("ANN", "(201)555-0135", 5));
  users.push_back(MakeRecord("JANE ROE", "(201)555-0134", 3));
  WriteRecords("user.bbs", users);
  EXPECT_TRUE(Duplicate(number));
  users[4095] = users.back();  // the last record of the first block
  users.pop_back();
  WriteRecords("user.bbs", users);
  EXPECT_TRUE(Duplicate(number));
}

TEST_F(ScreeningTest, MissingUserFileSkipsTheDuplicateCheck) {
  g_settings.UserFile = "C:\\BBS\\NOWHERE.BBS";
  EXPECT_FALSE(Duplicate(MakePhoneField("(201)555-0134")));
  EXPECT_TRUE(Log().ends_with(" `C:\\Bbs\\Nowhere.Bbs' not found! Skipping DUPE Check.\r\n"));
  EXPECT_NE(ScreenRow(22).find("`C:\\Bbs\\Nowhere.Bbs' not found!  Skipping DUPE Check..."), std::string::npos);
  EXPECT_TRUE(env_.Trace().ends_with("Can't open/find C:\\Bbs\\Nowhere.Bbs!\r\n"));
}

// A user file that is there but cannot be read is no missing file: the run
// stops rather than call back a caller whose number might be another user's.
TEST_F(ScreeningTest, UserFileThatCannotBeReadIsAnIoErrorStop) {
  mkdir("user.bbs", 0755);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOfFault(FindDuplicates(MakePhoneField("(201)555-0134"), &found_)), 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error: I/O error on user.bbs: Is a directory\n");
  EXPECT_EQ(Log().find("Skipping DUPE Check"), std::string::npos);
  rmdir("user.bbs");
  if (geteuid() == 0) return;  // root reads a file without read permission
  WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-0134", 3)});
  chmod("user.bbs", 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOfFault(FindDuplicates(MakePhoneField("(201)555-0134"), &found_)), 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error: I/O error on user.bbs: Permission denied\n");
}

TEST_F(ScreeningTest, WellFormedNumbersPassWithoutTheDialogue) {
  env_.modem().set_carrier(true);
  g_caller.ReferenceRecord = MakeRecord("JOHN DOE", "(201)555-0134");
  EXPECT_EQ(Settle().translation.dial, "555-0134");
  EXPECT_EQ(Log().find("Incomplete number"), std::string::npos);
  EXPECT_EQ(env_.modem().SentText(), "");
  EXPECT_TRUE(env_.Trace().ends_with("fin clean 555-0134\r\n"));
}

// Thirteen characters, or the punctuation in place, make no number: each of
// these is asked for, and never dialled as it stands.
TEST_F(ScreeningTest, AnyOtherNumberGoesToTheDialogue) {
  for (const char* stored : {"2015550134abc", "(201)555-013", "1-800-FLOWERS", "(415)555-013456", "call me later",
                             "(121)255-5013", "(abc)d f-ghij"}) {
    SCOPED_TRACE(stored);
    ModemTestEnv env;
    g_settings.AreaCode = "201";
    EXPECT_FALSE(OpenLog());
    WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
    const UserRecord record = MakeRecord("JOHN DOE", stored);
    WriteRecords("lastuser.bbs", {record});
    g_caller.ReferenceRecord = record;
    g_caller.CallerRecord = record;
    env.modem().set_carrier(true);
    env.modem().When("phone number: ", SimMatch::kEndsWith, 500, "(201)555-0199\r");
    EXPECT_EQ(Settle().translation.dial, "555-0199");
    EXPECT_NE(ReadFile("vortane.log").find(std::string(" Incomplete number -=> ") + stored + ".\r\n"), std::string::npos);
    EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "(201)555-0199");
  }
}

TEST_F(ScreeningTest, IncompleteNumberIsAskedForWrittenBackAndScreenedAgain) {
  UserRecord stored = MakeRecord("JOHN DOE", "555-01");
  WriteRecords("lastuser.bbs", {stored, stored});
  g_caller.ReferenceRecord = stored;
  g_caller.CallerRecord = stored;
  g_settings.RealNameIsNumber = true;
  env_.modem().set_carrier(true);
  // The first answer is still incomplete; the second one passes.
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "5550134\r");
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "(201)555-0134\r");
  const SettledNumber settled = Settle();
  EXPECT_EQ(settled.translation.dial, "555-0134");
  EXPECT_FALSE(settled.hung_up);
  const UserRecord now = ReadRecord("lastuser.bbs");
  EXPECT_EQ(ReadFile("lastuser.bbs").size(), 2 * kRecordSize) << "the second record is kept";
  EXPECT_EQ(ReadRecord("lastuser.bbs", 1), stored);
  EXPECT_EQ(FieldText(now, field::kPhone), "(201)555-0134");
  EXPECT_EQ(FieldText(now, field::kRealName), "(201)555-0134");
  EXPECT_EQ(now, g_caller.CallerRecord);
  EXPECT_TRUE(testenv::OnlyFieldsDiffer(stored, now, {field::kPhone, field::kRealName}));
  const std::string heard = env_.modem().far_end_heard();
  EXPECT_NE(heard.find("\n\rThanks!\n\r\n\rRe-Checking for dups...Please wait!\n\r"), std::string::npos);
  EXPECT_NE(ScreenRow(22).find("Re-Checking for dups and bad phone format!"), std::string::npos);
  EXPECT_NE(Log().find(" Complete number ? -=> 5550134.\r\n"), std::string::npos);
}

TEST_F(ScreeningTest, NumberTypedAgainThatAnotherUserHasIsRefused) {
  WriteRecords("lastuser.bbs", {MakeRecord("JOHN DOE", "555-01")});
  WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-0134", 3)});
  g_caller.ReferenceRecord = ReadRecord("lastuser.bbs");
  env_.modem().set_carrier(true);
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "(201)555-0134\r");
  EXPECT_EQ(ExitCodeOfFault(Settle().fault), 4);
  EXPECT_TRUE(env_.modem().far_end_heard().ends_with(
      "Re-Checking for dups...Please wait!\n\rThis phone number is already in use by another user...\n\r"));
  EXPECT_FALSE(env_.modem().carrier());
  EXPECT_NE(Log().find(" `JOHN DOE' has same phone number as `JANE ROE'.\r\n"), std::string::npos);
}

TEST_F(ScreeningTest, CallerWhoHangsUpInTheDialogueIsNotAskedAgain) {
  WriteRecords("lastuser.bbs", {MakeRecord("JOHN DOE", "555-01")});
  g_caller.ReferenceRecord = ReadRecord("lastuser.bbs");
  env_.modem().set_carrier(true);
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "55", SimFire::kEveryTime);
  env_.modem().HangUpAt(5000);
  EXPECT_TRUE(Settle().hung_up);
  const std::string heard = ReadFile("vortane.log");
  EXPECT_EQ(heard.find("Incomplete number"), heard.rfind("Incomplete number")) << "asked once";
  // What was typed when the line dropped is no answer: the record keeps its number.
  EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "555-01");
}

// An answer confirmed with Enter that is still no well-formed number, just
// before the line dropped, would have been asked for again: it never reaches
// the record either.
TEST_F(ScreeningTest, AnIncompleteAnswerBeforeAHangUpIsNotStored) {
  const UserRecord stored = MakeRecord("JOHN DOE", "555-01");
  WriteRecords("lastuser.bbs", {stored});
  g_caller.ReferenceRecord = stored;
  g_caller.CallerRecord = stored;
  env_.modem().set_carrier(true);
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "555-0134\r");
  env_.modem().HangUpAt(6000);
  const SettledNumber settled = Settle();
  EXPECT_EQ(settled.translation.dial, "");
  EXPECT_TRUE(settled.hung_up);
  EXPECT_EQ(ReadRecord("lastuser.bbs"), stored);
}

// Nothing typed before a hang-up, a bare Enter at the local console, the end
// of the console's input, or three minutes of silence: the record keeps the
// number it had, and nobody is called back.
TEST(EmptyAnswerTest, KeepsTheStoredNumber) {
  struct Case {
    const char* what;
    bool carrier;
    const char* console;  // keys typed at the local console; nullptr: none
    int hang_up_ms;       // 0: the caller stays on line and types nothing
  } cases[] = {
      {"hang-up with nothing typed", true, nullptr, 5000},
      {"silent caller on line", true, nullptr, 0},
      {"bare Enter at the console", false, "\r", 0},
      {"end of the console's input", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModemTestEnv env;
    g_settings.AreaCode = "201";
    g_settings.RealNameIsNumber = true;
    EXPECT_FALSE(OpenLog());
    const UserRecord stored = MakeRecord("JOHN DOE", "555-12");
    WriteRecords("lastuser.bbs", {stored});
    g_caller.ReferenceRecord = stored;
    g_caller.CallerRecord = stored;
    env.modem().set_carrier(c.carrier);
    if (c.hang_up_ms) env.modem().HangUpAt(c.hang_up_ms);
    SimKeyboard keyboard(env.clock());
    if (c.console) keyboard.TypeAt(1000, c.console);
    SetKeyboard(&keyboard);
    const SettledNumber settled = Settle();
    EXPECT_EQ(settled.translation.dial, "");
    EXPECT_TRUE(settled.hung_up);
    EXPECT_EQ(ReadRecord("lastuser.bbs"), stored);
    EXPECT_EQ(FieldText(g_caller.CallerRecord, field::kPhone), "555-12");
    const std::string log = ReadFile("vortane.log");
    EXPECT_EQ(log.find("Incomplete number"), log.rfind("Incomplete number")) << "asked once";
    EXPECT_EQ(log.find("counted as a hang-up") != std::string::npos, c.carrier && !c.hang_up_ms) << log;
    SetKeyboard(nullptr);
  }
}

TEST_F(ScreeningTest, UnreadableBadNumberListIsAnIoErrorStop) {
  std::filesystem::create_directory("number.bad");
  EXPECT_EQ(ExitCodeOfFault(CheckBadNumber(MakePhoneField("(201)555-0134")).fault), 100);
}

// What vortsim --number reports: the line that matched, and the records of
// the other users.
TEST_F(ScreeningTest, TheStepsSayWhy) {
  WriteFile("number.bad", "\r\n911\r\n(201)555-####\r\n");
  const BadNumberMatch bad = CheckBadNumber(MakePhoneField("(201)555-0134"));
  EXPECT_TRUE(bad.listed());
  EXPECT_EQ(bad.line, 3);
  EXPECT_EQ(bad.text, "(201)555-####");
  EXPECT_EQ(CheckBadNumber(MakePhoneField("(201)556-0134")).line, 0);
  WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-0134", 3), MakeRecord("JOHN DOE", "(201)555-0134"),
                            MakeRecord("AL SMITH", "(201)555-0199"), MakeRecord("BO DIAZ", "(201)555-0134")});
  const std::vector<OtherUser> users = OtherUsers(MakePhoneField("(201)555-0134"));
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].name, "JANE ROE");
  EXPECT_EQ(users[0].record, 0);
  EXPECT_EQ(users[1].name, "BO DIAZ");
  EXPECT_EQ(users[1].record, 3);
}

}  // namespace
}  // namespace vortane
