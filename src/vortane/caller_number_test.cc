// The caller's number with the caller on line: the repair written back at
// the start of the run, the dialogue while the number is not well formed, and
// the refusals of a bad or a duplicate number.
#include "vortane/caller_number.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "callers/fault_test_support.h"
#include "callers/screening.h"
#include "core/record_test_support.h"
#include "modem/env_test_support.h"
#include "sim/sim_keyboard.h"

namespace vortane {
namespace {

using testenv::ExitCodeOfFault;
using testenv::MakeRecord;
using testenv::ModemTestEnv;
using testenv::OnlyFieldsDiffer;
using testenv::ReadFile;
using testenv::ReadRecord;
using testenv::WriteFile;
using testenv::WriteRecords;

// The rules a run takes from `s`.
CallerNumberRules Rules(const Settings& s) {
  return {NumberRulesOf(s, ""), s.real_name_is_number, s.info_file, s.hang_up_string};
}

// The caller's record read at the start of the run, with the log open.
class LoadTest : public ::testing::Test {
 protected:
  LoadTest() {
    settings_.area_code = "201";
    EXPECT_FALSE(OpenLog(env_.console()));
  }
  std::string Log() const { return ReadFile("vortane.log"); }
  // The caller's record loaded and its number repaired; the number as the
  // run now has it.
  std::string Load() {
    NumberWay way;
    EXPECT_FALSE(LoadCallerNumber(env_.console(), Rules(settings_), &caller_, &first_read_, &way));
    return way.repaired_text;
  }
  ModemTestEnv env_;
  // The settings the run would have read.
  Settings settings_;
  Caller caller_;
  std::optional<UserRecord> first_read_;
};

TEST_F(LoadTest, CanonicalNumberIsLeftAloneAndTheFileIsNotWritten) {
  const UserRecord first = MakeRecord("JOHN DOE", "(201)555-0134");
  WriteRecords("lastuser.bbs", {first, MakeRecord("OTHER", "(201)555-9999", 9)});
  EXPECT_EQ(Load(), "(201)555-0134");
  EXPECT_EQ(caller_.record, first);
  EXPECT_EQ(ReadFile("lastuser.bbs").size(), 2 * kRecordSize) << "not rewritten";
  EXPECT_NE(env_.Trace().find("User_info: JOHN DOE   (201)555-0134\r\n"), std::string::npos);
}

// A TRANSLAT.TXT pair whose dial form occurs inside a number in the stored
// shape would turn (514)555-0134 into (514)(514)555-0 if it were read
// backwards; such a number is left as it is, with no log line and no write.
TEST_F(LoadTest, CanonicalNumberIsNeverDeTranslated) {
  settings_.area_code = "514";
  WriteFile("translat.txt", "(514)555- 555-\r\n");
  const UserRecord first = MakeRecord("MARC TREMBLAY", "(514)555-0134");
  WriteRecords("lastuser.bbs", {first});
  EXPECT_EQ(Load(), "(514)555-0134");
  EXPECT_EQ(ReadRecord("lastuser.bbs"), first);
  EXPECT_EQ(Log().find("De-Translated"), std::string::npos) << Log();
  // A repaired number is in the stored shape too.
  WriteRecords("lastuser.bbs", {MakeRecord("MARC TREMBLAY", "514 555 0134")});
  Load();
  EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "(514)555-0134");
  EXPECT_EQ(Log().find("De-Translated"), std::string::npos) << Log();
}

TEST_F(LoadTest, RepairedNumberIsWrittenBackAsTheFirstRecord) {
  const UserRecord first = MakeRecord("JOHN DOE", "201 555 0134");
  const UserRecord second = MakeRecord("OTHER", "x", 9);
  WriteRecords("LASTUSER.BBS", {first, second});
  EXPECT_EQ(Load(), "(201)555-0134");
  EXPECT_EQ(ReadFile("LASTUSER.BBS").size(), 2 * kRecordSize);
  EXPECT_EQ(ReadRecord("LASTUSER.BBS", 1), second);
  const UserRecord now = ReadRecord("LASTUSER.BBS");
  EXPECT_EQ(now, caller_.record);
  EXPECT_EQ(FieldBytes(now, field::kPhone), std::string("(201)555-0134\0\0", 15));
  EXPECT_TRUE(OnlyFieldsDiffer(first, now, {field::kPhone}));
  // The repair, then the de-translation's line (the task number, empty here).
  EXPECT_EQ(Log(), "91/3/5  12:00:00 Bad Format `201 555 0134' changed to (201)555-0134.\r\n91/3/5  12:00:00 \r\n");
  EXPECT_EQ(first_read_, first);
}

TEST_F(LoadTest, RealNameIsNumberRewritesEvenAnUnchangedNumber) {
  const UserRecord first = MakeRecord("JOHN DOE", "(201)555-0134");
  WriteRecords("lastuser.bbs", {first});
  settings_.real_name_is_number = true;
  Load();
  const UserRecord now = ReadRecord("lastuser.bbs");
  EXPECT_EQ(ReadFile("lastuser.bbs").size(), kRecordSize);
  EXPECT_EQ(FieldBytes(now, field::kRealName), std::string("(201)555-0134") + std::string(8, '\0'));
  EXPECT_TRUE(OnlyFieldsDiffer(first, now, {field::kRealName}));
}

TEST_F(LoadTest, NumberThatCannotBeRebuiltStaysAsTyped) {
  // Nine digits: the record keeps what the caller typed, and the screening
  // will ask for it again, naming it as typed.
  WriteRecords("lastuser.bbs", {MakeRecord("JOHN DOE", "201-555-013")});
  EXPECT_EQ(Load(), "201-555-013");
  EXPECT_EQ(FieldText(caller_.record, field::kPhone), "201-555-013");
  EXPECT_EQ(Log(), "91/3/5  12:00:00 \r\n") << "no repair logged";
}

TEST_F(LoadTest, FifteenCharacterFieldsWithoutNul) {
  UserRecord r = MakeRecord(std::string(36, 'N'), "");
  std::string phone = "(201)555-0134xx";
  std::copy(phone.begin(), phone.end(), r.bytes.begin() + field::kPhone.offset);
  WriteRecords("lastuser.bbs", {r});
  Load();
  EXPECT_NE(env_.Trace().find("User_info: " + std::string(36, 'N') + "   (201)555-0134xx\r\n"), std::string::npos);
}

// Found by fuzzing the caller load: a TRANSLAT.TXT word holding a NUL put the
// bytes behind it into the phone field, behind the NUL that ends its text.
TEST_F(LoadTest, DeTranslationByABinaryTableStoresTextThenNuls) {
  // (A number in the stored shape is never de-translated; the digits left of
  // one that cannot be rebuilt are.)
  WriteFile("translat.txt", std::string("(201)\0XY 55501\r\n", 17));
  const UserRecord first = MakeRecord("JOHN DOE", "555-01");
  WriteRecords("lastuser.bbs", {first});
  Load();
  const UserRecord now = ReadRecord("lastuser.bbs");
  EXPECT_EQ(FieldBytes(now, field::kPhone), std::string("(201)") + std::string(10, '\0'));
  EXPECT_TRUE(OnlyFieldsDiffer(first, now, {field::kPhone}));
}

// The caller's number walked through the tables.
NumberWay Walked(const Settings& s, const Caller& caller) {
  const UserRecord& r = caller.reference;
  return WalkNumber(PhoneOf(r), NameOf(r), Rules(s).number);
}

// The first check of the number the caller's record holds.
CheckedNumber FirstCheck(const Line& line, const Settings& s, Caller* caller) {
  return CompleteAndTranslateNumber(line, Rules(s), Walked(s, *caller), caller);
}

// A caller JOHN DOE on line, with the log open and a translation table that
// dials the home area without its code.
class CheckTest : public ::testing::Test {
 protected:
  CheckTest() {
    settings_.area_code = "201";
    EXPECT_FALSE(OpenLog(env_.console()));
    caller_.reference = MakeRecord("JOHN DOE", "(201)555-0134");
    caller_.record = caller_.reference;
    WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
  }
  std::string Log() const { return ReadFile("vortane.log"); }
  ModemTestEnv env_;
  // The settings the run would have read.
  Settings settings_;
  Caller caller_;
};

TEST_F(CheckTest, BadNumberIsRefusedWithTheTextAndTheLineDropped) {
  env_.modem().set_carrier(true);
  WriteFile("number.bad", "(201)555-0134\r\n");
  WriteFile("BadNbr.Txt", "Sorry,\r\nnot this number.\r\n");
  EXPECT_EQ(
      ExitCodeOfFault(env_.console(), ScreenCallerNumber(env_.line(), Rules(settings_), Walked(settings_, caller_))),
      3);
  EXPECT_EQ(env_.modem().far_end_heard(), "Sorry,\n\rnot this number.\n\r");
  EXPECT_FALSE(env_.modem().carrier());
  EXPECT_EQ(env_.modem().commands().back(), "ATH0");
}

TEST_F(CheckTest, BadNumberWithoutTextOrCarrier) {
  WriteFile("number.bad", "555\r\n");
  EXPECT_EQ(
      ExitCodeOfFault(env_.console(), ScreenCallerNumber(env_.line(), Rules(settings_), Walked(settings_, caller_))),
      3);
  EXPECT_NE(ReadFile("vortane.deb").find("badnbr.txt not there,\r\n"), std::string::npos);
  EXPECT_EQ(env_.modem().SentText(), "");
  EXPECT_EQ(env_.modem().dtr_drops(), 0);
}

TEST_F(CheckTest, WellFormedNumbersPassWithoutTheDialogue) {
  env_.modem().set_carrier(true);
  caller_.reference = MakeRecord("JOHN DOE", "(201)555-0134");
  EXPECT_EQ(FirstCheck(env_.line(), settings_, &caller_).way.translation.dial, "555-0134");
  EXPECT_EQ(Log().find("Incomplete number"), std::string::npos);
  EXPECT_EQ(env_.modem().SentText(), "");
  EXPECT_TRUE(env_.Trace().ends_with("fin clean 555-0134\r\n"));
}

// Thirteen characters, or the punctuation in place, make no number: each of
// these (none of which the repair can rebuild) is asked for, and never dialled
// as it stands.
TEST_F(CheckTest, AnyOtherNumberGoesToTheDialogue) {
  for (const char* stored : {"(201)555-013", "1-800-FLOWERS", "(415)555-013456", "call me later",
                             "(121)255-5013", "(abc)d f-ghij"}) {
    SCOPED_TRACE(stored);
    ModemTestEnv env;
    settings_.area_code = "201";
    EXPECT_FALSE(OpenLog(env.console()));
    WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
    const UserRecord record = MakeRecord("JOHN DOE", stored);
    WriteRecords("lastuser.bbs", {record});
    caller_.reference = record;
    caller_.record = record;
    env.modem().set_carrier(true);
    env.modem().When("phone number: ", SimMatch::kEndsWith, 500, "(201)555-0199\r");
    EXPECT_EQ(FirstCheck(env.line(), settings_, &caller_).way.translation.dial, "555-0199");
    EXPECT_NE(ReadFile("vortane.log").find(std::string(" Incomplete number -=> ") + stored + ".\r\n"), std::string::npos);
    EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "(201)555-0199");
  }
}

TEST_F(CheckTest, IncompleteNumberIsAskedForWrittenBackAndScreenedAgain) {
  UserRecord stored = MakeRecord("JOHN DOE", "555-01");
  WriteRecords("lastuser.bbs", {stored, stored});
  caller_.reference = stored;
  caller_.record = stored;
  settings_.real_name_is_number = true;
  env_.modem().set_carrier(true);
  // The first answer is still incomplete; the second one passes.
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "5550134\r");
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "(201)555-0134\r");
  const CheckedNumber checked = FirstCheck(env_.line(), settings_, &caller_);
  EXPECT_EQ(checked.way.translation.dial, "555-0134");
  EXPECT_FALSE(checked.hung_up);
  const UserRecord now = ReadRecord("lastuser.bbs");
  EXPECT_EQ(ReadFile("lastuser.bbs").size(), 2 * kRecordSize) << "the second record is kept";
  EXPECT_EQ(ReadRecord("lastuser.bbs", 1), stored);
  EXPECT_EQ(FieldText(now, field::kPhone), "(201)555-0134");
  EXPECT_EQ(FieldText(now, field::kRealName), "(201)555-0134");
  EXPECT_EQ(now, caller_.record);
  EXPECT_TRUE(OnlyFieldsDiffer(stored, now, {field::kPhone, field::kRealName}));
  const std::string heard = env_.modem().far_end_heard();
  EXPECT_NE(heard.find("\n\rThanks!\n\r\n\rRe-Checking for dups...Please wait!\n\r"), std::string::npos);
  EXPECT_NE(ScreenRow(env_.console().screen, 22).find("Re-Checking for dups and bad phone format!"), std::string::npos);
  EXPECT_NE(Log().find(" Complete number ? -=> 5550134.\r\n"), std::string::npos);
}

TEST_F(CheckTest, NumberTypedAgainThatAnotherUserHasIsRefused) {
  WriteRecords("lastuser.bbs", {MakeRecord("JOHN DOE", "555-01")});
  WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-0134", 3)});
  caller_.reference = ReadRecord("lastuser.bbs");
  env_.modem().set_carrier(true);
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "(201)555-0134\r");
  EXPECT_EQ(ExitCodeOfFault(env_.console(), FirstCheck(env_.line(), settings_, &caller_).fault), 4);
  EXPECT_TRUE(env_.modem().far_end_heard().ends_with(
      "Re-Checking for dups...Please wait!\n\rThis phone number is already in use by another user...\n\r"));
  EXPECT_FALSE(env_.modem().carrier());
  EXPECT_NE(Log().find(" `JOHN DOE' has same phone number as `JANE ROE'.\r\n"), std::string::npos);
}

TEST_F(CheckTest, CallerWhoHangsUpInTheDialogueIsNotAskedAgain) {
  WriteRecords("lastuser.bbs", {MakeRecord("JOHN DOE", "555-01")});
  caller_.reference = ReadRecord("lastuser.bbs");
  env_.modem().set_carrier(true);
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "55", SimFire::kEveryTime);
  env_.modem().HangUpAt(5000);
  EXPECT_TRUE(FirstCheck(env_.line(), settings_, &caller_).hung_up);
  const std::string heard = ReadFile("vortane.log");
  EXPECT_EQ(heard.find("Incomplete number"), heard.rfind("Incomplete number")) << "asked once";
  // What was typed when the line dropped is no answer: the record keeps its number.
  EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "555-01");
}

// An answer confirmed with Enter that is still no well-formed number, just
// before the line dropped, would have been asked for again: it never reaches
// the record either.
TEST_F(CheckTest, AnIncompleteAnswerBeforeAHangUpIsNotStored) {
  const UserRecord stored = MakeRecord("JOHN DOE", "555-01");
  WriteRecords("lastuser.bbs", {stored});
  caller_.reference = stored;
  caller_.record = stored;
  env_.modem().set_carrier(true);
  env_.modem().When("phone number: ", SimMatch::kEndsWith, 500, "555-0134\r");
  env_.modem().HangUpAt(6000);
  const CheckedNumber checked = FirstCheck(env_.line(), settings_, &caller_);
  EXPECT_EQ(checked.way.translation.dial, "");
  EXPECT_TRUE(checked.hung_up);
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
    Caller caller_;
    Settings settings_;
    settings_.area_code = "201";
    settings_.real_name_is_number = true;
    EXPECT_FALSE(OpenLog(env.console()));
    const UserRecord stored = MakeRecord("JOHN DOE", "555-12");
    WriteRecords("lastuser.bbs", {stored});
    caller_.reference = stored;
    caller_.record = stored;
    env.modem().set_carrier(c.carrier);
    if (c.hang_up_ms) env.modem().HangUpAt(c.hang_up_ms);
    SimKeyboard keyboard(env.clock());
    if (c.console) keyboard.TypeAt(1000, c.console);
    env.UseKeyboard(&keyboard);
    const CheckedNumber checked = FirstCheck(env.line(), settings_, &caller_);
    EXPECT_EQ(checked.way.translation.dial, "");
    EXPECT_TRUE(checked.hung_up);
    EXPECT_EQ(ReadRecord("lastuser.bbs"), stored);
    EXPECT_EQ(FieldText(caller_.record, field::kPhone), "555-12");
    const std::string log = ReadFile("vortane.log");
    EXPECT_EQ(log.find("Incomplete number"), log.rfind("Incomplete number")) << "asked once";
    EXPECT_EQ(log.find("counted as a hang-up") != std::string::npos, c.carrier && !c.hang_up_ms) << log;
    env.UseKeyboard(nullptr);
  }
}


}  // namespace
}  // namespace vortane
