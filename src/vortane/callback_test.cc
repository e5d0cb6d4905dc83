// Whole runs of vortane in the test process, on the simulated modem and the
// virtual clock: every way a callback run can end, as the BBS sees it.
#include "vortane/callback.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/record_test_support.h"
#include "modem/env_test_support.h"
#include "vortane/vortane.h"
#include "sim/sim_keyboard.h"

namespace vortane {
namespace {

using testenv::MakeRecord;
using testenv::ModemTestEnv;
using testenv::OnlyFieldsDiffer;
using testenv::ReadFile;
using testenv::ReadRecord;
using testenv::WriteFile;
using testenv::WriteRecords;

const char* const kPassword = "Zq7Wx";

// A small BBS folder with JOHN DOE on line, and a caller who presses ENTER at
// every pause.
class CallbackTest : public ::testing::Test {
 public:
  CallbackTest() : keyboard_(env_.clock()) {
    CloseTrace(env_.console());  // the run opens its own
    env_.UseKeyboard(&keyboard_);
    WriteFile("vortane.cfg", "AREA 201\r\nWAIT 20\r\nRETRY 2\r\nLEVEL 20\r\nKEYS 129\r\n");
    WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
    WriteFile("call1.msg", "Welcome to the call-back.\r\n");
    WriteFile("call2.msg", "You are validated.\r\n");
    WriteFile("sorry.msg", "No long distance, sorry.\r\n");
    WriteFile("user_up.msg", "Call us back now.\r\n");
    caller_ = MakeRecord("JOHN DOE", "(201)555-0134");
    StoreText(&caller_, field::kPassword, kPassword);
    WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-9999", 3), caller_});
    modem().set_carrier(true);
    modem().When("Press ENTER to continue...\r", SimMatch::kEndsWith, 300, "\r", SimFire::kEveryTime);
  }
  SimModem& modem() { return env_.modem(); }
  void Stored(const std::string& phone) { StoreText(&caller_, field::kPhone, phone); }
  // The call-back connects at the first attempt.
  void Answers() { modem().AddDial(SimDial().Result(6000, "CONNECT 2400").Carrier(8000)); }
  void KnowsThePassword() {
    modem().When("[y,n] ? ", SimMatch::kEndsWith, 700, "Y");
    modem().When("password: ", SimMatch::kEndsWith, 900, std::string(kPassword) + "\r");
  }
  int Run(std::vector<const char*> args = {"/D"}) {
    WriteRecords("lastuser.bbs", {caller_});
    args.insert(args.begin(), "vortane");
    return CloseProcessAs(env_.console(),
                          RunVortane(env_.console(), static_cast<int>(args.size()), args.data(), env_.line()));
  }
  // The log without its stamps.
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    std::string all = ReadFile("vortane.log");
    size_t at = 0, end;
    while ((end = all.find("\r\n", at)) != std::string::npos) {
      std::string line = all.substr(at, end - at);
      out.push_back(line.substr(16));  // "91/3/5  12:00:00"
      at = end + 2;
    }
    return out;
  }
  // Everything the run wrote into the status window, scrolled away or not.
  std::string Status() const { return env_.console().screen.messages; }

  ModemTestEnv env_;
  SimKeyboard keyboard_;
  UserRecord caller_;
};

std::string Contents(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) == std::string::npos ? "" : needle;
}

// Nothing of the password, stored or typed, anywhere the run writes.
void ExpectNoSecret(const std::vector<std::string>& secrets, const SimModem& modem, const Screen& shown) {
  std::string screen;
  for (int y = 1; y <= kScreenHeight; ++y) screen += ScreenRow(shown, y);
  for (const std::string& s : secrets) {
    EXPECT_EQ(Contents(ReadFile("vortane.log"), s), "");
    EXPECT_EQ(Contents(ReadFile("vortane.deb"), s), "");
    EXPECT_EQ(Contents(screen, s), "");
    EXPECT_EQ(Contents(modem.SentText(), s), "");
  }
}

TEST_F(CallbackTest, ValidatedCallerGetsTheLevelAndKeysAndStaysOnLine) {
  Answers();
  KnowsThePassword();
  EXPECT_EQ(Run(), 0) << modem().Dump();
  const UserRecord now = ReadRecord("lastuser.bbs");
  EXPECT_EQ(LevelOf(now), 20);
  EXPECT_EQ(KeysOf(now), KeysOf(caller_) ^ 129);
  EXPECT_TRUE(OnlyFieldsDiffer(caller_, now, {field::kLevel, field::kKeys}));
  EXPECT_TRUE(modem().carrier());
  EXPECT_TRUE(modem().released());
  EXPECT_EQ(modem().dial_commands(), std::vector<std::string>{"ATDT555-0134"});
  const std::vector<std::string> want = {
      " =-=-=-=-=-=-= Vortane  v2.01\xEE =-=-=-=-=-=-=",
      " ",
      " Calling back `JOHN DOE' at (201)555-0134.",
      " Telephone number being dialed is 555-0134.",
      " Retry #1",
      " Connected!",
      " Userfile updated.",
  };
  EXPECT_EQ(Log(), want);
  // The caller heard, in the second call: the questions, one full stop per
  // password character, and the after-connect text.
  EXPECT_EQ(modem().far_end_heard(),
            "\n\r\n\rHello, we're back again huh? Is your name\n\rJOHN DOE [y,n] ? Y\n\r\n\rPlease enter your password: "
            ".....\f\n\r\n\rYou are validated.\n\rPress ENTER to continue...\r\n\rThanks!\n\r");
  // The first call: the title, the introduction, then the screening.
  const std::string sent = modem().SentText();
  EXPECT_TRUE(sent.starts_with("Vortane  v2.01\xEE\n\r\n\rWelcome to the call-back.\n\rPress ENTER to continue...\r"
                               "\n\rThanks!\n\rChecking for dups...Please wait!\n\r"
                               "Get ready, we will call you back in a few secs...\n\r"))
      << sent;
  EXPECT_NE(sent.find("ATZ\rATS7=20\rATDT555-0134\r"), std::string::npos);
  for (int y = 1; y <= kScreenHeight; ++y)
    EXPECT_EQ(ScreenRow(env_.console().screen, y), std::string(80, ' ')) << "cleared at the end";
  ExpectNoSecret({kPassword}, modem(), env_.console().screen);
}

// The modem keeps every byte before a command's CR: the call-back connects
// only when each command line is the command and its CR. An INIT that holds a
// D further on is no dial and leaves the answer to the dial command.
struct CommandLines {
  const char* name;
  const char* config;  // added to vortane.cfg
  bool connects;
};

void PrintTo(const CommandLines& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public CallbackTest, public ::testing::WithParamInterface<CommandLines> {};

TEST_P(CommandLineTest, TheCallBackConnectsOnlyWithCleanCommandLines) {
  WriteFile("vortane.cfg", ReadFile("vortane.cfg") + GetParam().config);
  Answers();
  KnowsThePassword();
  EXPECT_EQ(Run(), 0) << modem().Dump();
  EXPECT_EQ(LevelOf(ReadRecord("lastuser.bbs")), GetParam().connects ? 20 : LevelOf(caller_));
  const std::vector<std::string> log = Log();
  if (GetParam().connects) {
    EXPECT_EQ(modem().dial_commands(), std::vector<std::string>{"ATDT555-0134"});
    EXPECT_EQ(log.back(), " Userfile updated.");
  } else {
    EXPECT_TRUE(modem().dial_commands().empty());
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{" Retry #2, last attempt was ERROR.", " Last attempt was ERROR.",
                                        " Failed to Connect!"}));
  }
}

INSTANTIATE_TEST_SUITE_P(CallbackTest, CommandLineTest,
                         ::testing::Values(CommandLines{"DefaultCommands", "", true},
                                           CommandLines{"InitWithADInIt", "INIT ATZ ; RESET MODEM\r\n", true},
                                           CommandLines{"ControlCharacterInTheDialString", "DIAL ATD\tT\r\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last-caller file turns into a directory while the caller is being
// called back: the update at the end is an I/O error stop naming the file,
// and nothing is written in its place.
TEST_F(CallbackTest, LastCallerFileGoneBadBeforeTheUpdateIsAnIoErrorStop) {
  Answers();
  KnowsThePassword();
  env_.clock().At(15000, [] {
    unlink("lastuser.bbs");
    mkdir("lastuser.bbs", 0755);
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), 100) << modem().Dump();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error: I/O error on lastuser.bbs: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_empty("lastuser.bbs"));
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".vortane-new-")) << e.path();
  }
  EXPECT_NE(Log().back(), " Userfile updated.");
  EXPECT_NE(modem().SentText().find("You are validated."), std::string::npos) << "the fault came at the update";
  EXPECT_TRUE(modem().carrier()) << "the caller is not hung up on";
}

TEST(GreetingTest, TitleGoesToTheCallerOrOnlyToTheLocalScreen) {
  for (bool carrier : {true, false}) {
    ModemTestEnv env;
    EXPECT_FALSE(OpenLog(env.console()));
    WriteRecords("lastuser.bbs", {MakeRecord("JOHN DOE", "(201)555-0134")});
    env.modem().set_carrier(carrier);
    NumberWay way;
    Caller caller;
    std::optional<UserRecord> first_read;
    EXPECT_FALSE(LoadCallerAndGreet(env.line(), CallerNumberRules{}, &caller, &first_read, &way));
    EXPECT_EQ(first_read, caller.record);
    EXPECT_EQ(way.repaired_text, "(201)555-0134");
    const std::string title = "Vortane  v2.01\xEE";
    if (carrier) {
      EXPECT_TRUE(env.modem().SentText().starts_with(title + "\n\r\n\rPress ENTER to continue...\r"));
    } else {
      EXPECT_EQ(env.modem().SentText(), "");
      EXPECT_TRUE(env.ModemWindowText().starts_with(title + "|Press ENTER to continue...|Thanks!|"))
          << env.ModemWindowText();
    }
    EXPECT_GE(env.clock().ElapsedMs(), 5000);
  }
}

// One row of the failure table: the scenario, the exit code the BBS sees, and
// what the run must have done.
struct Ending {
  const char* name;
  std::function<void(CallbackTest&)> scenario;
  int exit_code;
  std::function<void(CallbackTest&)> check;
};

class CallbackEndingTest : public CallbackTest, public ::testing::WithParamInterface<Ending> {};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

const Ending kEndings[] = {
    {"NotConnected",
     [](CallbackTest& t) {
       t.modem().set_carrier(false);  // already gone at the greeting
     },
     0,
     [](CallbackTest& t) {
       EXPECT_EQ(t.modem().dial_commands().size(), 2u);
       auto log = t.Log();
       EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
                 (std::vector<std::string>{" Retry #2, last attempt had no result.", " Last attempt had no result.",
                                           " Failed to Connect!"}));
       EXPECT_TRUE(t.modem().SentText().ends_with("ATDT555-0134\rATH1M0\r"));
       EXPECT_EQ(t.modem().SentText().find("Vortane"), std::string::npos) << "the title shows locally only";
     }},
    {"HungUpInTheNumberDialogue",
     [](CallbackTest& t) {
       t.Stored("555-01");
       WriteFile("vortane.cfg", ReadFile("vortane.cfg") + "LD\r\n");
       t.modem().When("phone number: ", SimMatch::kEndsWith, 500, "20155");
       t.modem().HangUpAt(30000);
     },
     0,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().dial_commands().empty());
       EXPECT_NE(t.Status().find("User hung-up!!! Bad boy!"), std::string::npos);
       EXPECT_EQ(t.Log().back(), " Failed to Connect!");
       EXPECT_NE(t.modem().SentText().find("Get ready, we will call you back in a few secs..."), std::string::npos);
     }},
    // A hang-up in the dialogue ends as a hang-up, with code 0, whatever the
    // number: nobody is asked a second time (the local console would give an
    // empty line) and nothing is dialled.
    {"HungUpInTheNumberDialogueLongDistanceOff",
     [](CallbackTest& t) {
       t.Stored("555-01");
       t.modem().When("phone number: ", SimMatch::kEndsWith, 500, "20155");
       t.modem().HangUpAt(30000);
     },
     0,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().dial_commands().empty());
       EXPECT_EQ(t.Log().back(), " Failed to Connect!");
       const std::string log = ReadFile("vortane.log");
       EXPECT_EQ(log.find("Incomplete number"), log.rfind("Incomplete number")) << "asked once";
       EXPECT_EQ(log.find("no L.D."), std::string::npos);
       // What was typed when the line dropped is no answer, and not logged
       // as one.
       EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "555-01");
       EXPECT_NE(log.find(" Carrier lost while the number was typed: `20155' is no answer."), std::string::npos);
       EXPECT_EQ(log.find(" Complete number ? -=> "), std::string::npos) << log;
     }},
    // An answer ended with ENTER stands even when the line drops in the same
    // instant: the number is the caller's, refused as long distance as it
    // would be were he still on line, or called back.
    {"AnswerEndedAsTheLineDropsLongDistanceOff",
     [](CallbackTest& t) {
       t.Stored("(415)555-01");
       t.modem().AddRule(SimRule{"phone number: ", SimMatch::kEndsWith, 500, "(415)555-0134\r", true});
     },
     5,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().dial_commands().empty());
       EXPECT_EQ(t.Log().back(), " Not calling `JOHN DOE' at (415)555-0134, no L.D. !");
       EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "(415)555-0134");
       EXPECT_NE(ReadFile("vortane.log").find(" Complete number ? -=> (415)555-0134."), std::string::npos);
       EXPECT_EQ(t.Status().find("User hung-up!!! Bad boy!"), std::string::npos);
     }},
    {"AnswerEndedAsTheLineDropsIsCalledBack",
     [](CallbackTest& t) {
       t.Stored("555-01");
       t.modem().AddRule(SimRule{"phone number: ", SimMatch::kEndsWith, 500, "(201)555-0177\r", true});
     },
     0,
     [](CallbackTest& t) {
       EXPECT_EQ(t.modem().dial_commands(), (std::vector<std::string>{"ATDT555-0177", "ATDT555-0177"}));
       EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "(201)555-0177");
       EXPECT_EQ(t.Log().back(), " Failed to Connect!");
     }},
    // The refusal names the number the run decided on: the one typed, not the
    // one the record held before.
    {"CorrectedNumberIsLongDistance",
     [](CallbackTest& t) {
       t.Stored("(415)555-01");
       t.modem().When("phone number: ", SimMatch::kEndsWith, 500, "(415)555-0134\r");
     },
     5,
     [](CallbackTest& t) {
       EXPECT_EQ(t.Log().back(), " Not calling `JOHN DOE' at (415)555-0134, no L.D. !");
       EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "(415)555-0134");
     }},
    {"HungUpBeforeTypingAnything",
     [](CallbackTest& t) {
       t.Stored("555-12");
       t.modem().HangUpAt(30000);
     },
     0,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().dial_commands().empty());
       EXPECT_EQ(ReadRecord("lastuser.bbs"), t.caller_) << "the record keeps its number";
     }},
    {"SilentCallerInTheNumberDialogue", [](CallbackTest& t) { t.Stored("555-12"); }, 0,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().dial_commands().empty());
       EXPECT_FALSE(t.modem().carrier()) << "the line is dropped";
       EXPECT_LT(t.env_.clock().ElapsedMs(), 5 * 60 * 1000);
       EXPECT_NE(ReadFile("vortane.log").find(" No keystroke for 3 minutes in the number dialogue: counted as a "
                                              "hang-up."),
                 std::string::npos);
       EXPECT_NE(t.Status().find("User hung-up!!! Bad boy!"), std::string::npos);
       EXPECT_EQ(ReadRecord("lastuser.bbs"), t.caller_);
     }},
    // A number typed right in the dialogue is taken: not asked for again, and
    // the second check dials it.
    {"NumberTypedRightIsNotAskedAgain",
     [](CallbackTest& t) {
       t.Stored("555-12");
       t.modem().When("phone number: ", SimMatch::kEndsWith, 500, "(201)555-0177\r\n", SimFire::kEveryTime);
       t.Answers();
     },
     6,
     [](CallbackTest& t) {
       EXPECT_EQ(t.modem().dial_commands(), std::vector<std::string>{"ATDT555-0177"});
       const std::string log = ReadFile("vortane.log");
       EXPECT_EQ(log.find("Incomplete number"), log.rfind("Incomplete number")) << "asked once";
       EXPECT_EQ(log.find("Incomplete number -=> (201)555-0177"), std::string::npos);
       EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "(201)555-0177");
     }},
    {"BadNumber",
     [](CallbackTest&) {
       WriteFile("number.bad", "555-01\r\n");
       // A NUL in a line ends what of it goes out, not its line end.
       WriteFile("badnbr.txt", std::string("Not this\0 one\r\nnumber.\r\n", 24));
     },
     3,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().far_end_heard().ends_with("Please wait!\n\rNot this\n\rnumber.\n\r"));
       EXPECT_FALSE(t.modem().carrier());
       auto log = t.Log();
       EXPECT_EQ(log[log.size() - 2], " `JOHN DOE' at (201)555-0134,  <-= found in NUMBER.BAD !");
       EXPECT_EQ(log.back(), "  ========  -- 555-01,  Wildcards in NUMBER.BAD !");
     }},
    {"Duplicate", [](CallbackTest&) { WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-0134", 3)}); }, 4,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().far_end_heard().ends_with(
           "Checking for dups...Please wait!\n\rThis phone number is already in use by another user...\n\r"));
       EXPECT_FALSE(t.modem().carrier());
       EXPECT_EQ(t.Log().back(), " `JOHN DOE' has same phone number as `JANE ROE'.");
     }},
    {"LongDistanceByAreaCode",
     [](CallbackTest& t) {
       unlink("callxlat.txt");
       t.Stored("(415)555-0134");
     },
     5,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().far_end_heard().ends_with(
           "Please wait!\n\r\fNo long distance, sorry.\n\rPress ENTER to continue...\r\n\rThanks!\n\r"));
       EXPECT_FALSE(t.modem().carrier());
       EXPECT_EQ(t.Log().back(), " Not calling `JOHN DOE' at (415)555-0134, no L.D. !");
       EXPECT_NE(t.Status().find("Long Distance number or area code not specified."), std::string::npos);
       EXPECT_EQ(ScreenRow(t.env_.console().screen, 22), ScreenRow(t.env_.console().screen, 24))
           << "the status window is cleared";
     }},
    // Whichever table decided, the refused caller hears why, once: a form
    // feed, SORRY.MSG and the ENTER pause, then the line is cut.
    {"LongDistanceByExchangeList",
     [](CallbackTest&) {
       unlink("callxlat.txt");
       WriteFile("call_ld.lst", "555\r\n");
     },
     5,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().far_end_heard().ends_with(
           "Please wait!\n\r\fNo long distance, sorry.\n\rPress ENTER to continue...\r\n\rThanks!\n\r"));
       EXPECT_EQ(t.Log().back(), " Not calling `JOHN DOE' at (201)555-0134, no L.D. !");
     }},
    {"LongDistanceByRule", [](CallbackTest& t) { t.Stored("(415)555-0134"); }, 5,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().far_end_heard().ends_with(
           "Please wait!\n\r\fNo long distance, sorry.\n\rPress ENTER to continue...\r\n\rThanks!\n\r"));
       EXPECT_FALSE(t.modem().carrier());
       EXPECT_EQ(t.Log().back(), " Not calling `JOHN DOE' at (415)555-0134, no L.D. !");
     }},
    {"ThreeWrongPasswords",
     [](CallbackTest& t) {
       t.Answers();
       t.modem().When("[y,n] ? ", SimMatch::kEndsWith, 700, "y");
       t.modem().When("password: ", SimMatch::kEndsWith, 900, "Wr0ngPa55\r", SimFire::kEveryTime);
     },
     6,
     [](CallbackTest& t) {
       const std::string heard = t.modem().far_end_heard();
       size_t attempts = 0;
       for (size_t at = 0; (at = heard.find("Please enter your password: .........", at)) != std::string::npos; ++at)
         ++attempts;
       EXPECT_EQ(attempts, 3u);
       EXPECT_TRUE(heard.ends_with(
           "\n\rIt seems you can not re-enter the BBS since you do not remember your \n\r"
           "password. IF you want to get validated, please call back the BBS and \n\rtry again."));
       EXPECT_FALSE(t.modem().carrier());
       EXPECT_EQ(t.Log().back(), " Wrong password. Userfile NOT updated!");
       EXPECT_EQ(ReadFile("vortane.log").find("holds no password"), std::string::npos);
       EXPECT_NE(t.Status().find("Wrong password. Userfile NOT updated!"), std::string::npos);
       ExpectNoSecret({kPassword, "Wr0ngPa55"}, t.modem(), t.env_.console().screen);
     }},
    // A record without a password validates nobody, and the log says why;
    // the caller is asked as any other.
    {"NoPasswordInTheRecord",
     [](CallbackTest& t) {
       std::fill_n(t.caller_.bytes.begin() + field::kPassword.offset, field::kPassword.width, 0);
       t.Answers();
       t.modem().When("[y,n] ? ", SimMatch::kEndsWith, 700, "y");
       t.modem().When("password: ", SimMatch::kEndsWith, 900, "guess\r", SimFire::kEveryTime);
     },
     6,
     [](CallbackTest& t) {
       const std::string heard = t.modem().far_end_heard();
       size_t attempts = 0;
       for (size_t at = 0; (at = heard.find("Please enter your password: ", at)) != std::string::npos; ++at)
         ++attempts;
       EXPECT_EQ(attempts, 3u);
       EXPECT_TRUE(heard.ends_with("please call back the BBS and \n\rtry again."));
       const std::vector<std::string> log = t.Log();
       EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
                 (std::vector<std::string>{" The record holds no password: not validated.",
                                           " Wrong password. Userfile NOT updated!"}));
     }},
    // A stale byte behind the name of the caller's own record in the user
    // file makes no duplicate of himself.
    {"OwnRecordWithAStaleByteBehindTheName",
     [](CallbackTest& t) {
       UserRecord own = t.caller_;
       own.bytes[field::kName.offset + 9] = 'X';  // "JOHN DOE", NUL, "X"
       WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-9999", 3), own});
       t.Answers();
       t.KnowsThePassword();
     },
     0,
     [](CallbackTest& t) {
       EXPECT_EQ(t.Log().back(), " Userfile updated.");
       EXPECT_EQ(ReadFile("vortane.log").find("has same phone number"), std::string::npos);
     }},
    {"NameDenied",
     [](CallbackTest& t) {
       t.Answers();
       t.modem().When("[y,n] ? ", SimMatch::kEndsWith, 700, "n");
     },
     6,
     [](CallbackTest& t) {
       EXPECT_TRUE(t.modem().far_end_heard().ends_with("JOHN DOE [y,n] ? n\n\r"));
       const std::vector<std::string> log = t.Log();
       EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
                 (std::vector<std::string>{" Answered N: not the caller.", " Wrong password. Userfile NOT updated!"}));
       ExpectNoSecret({kPassword}, t.modem(), t.env_.console().screen);
     }},
    {"NoAnswerInTime", [](CallbackTest& t) { t.Answers(); }, 6,
     [](CallbackTest& t) {
       const std::string heard = t.modem().far_end_heard();
       size_t asked = 0;
       for (size_t at = 0; (at = heard.find("[y,n] ? ", at)) != std::string::npos; ++at) ++asked;
       EXPECT_EQ(asked, 3u);
       EXPECT_EQ(t.Log().back(), " Wrong password. Userfile NOT updated!");
       ExpectNoSecret({kPassword}, t.modem(), t.env_.console().screen);
     }},
    {"LongDistanceCallerValidated",
     [](CallbackTest& t) {
       WriteFile("vortane.cfg", ReadFile("vortane.cfg") + "LD\r\n");
       t.Stored("(415)555-0134");
       t.Answers();
       t.KnowsThePassword();
     },
     0,
     [](CallbackTest& t) {
       EXPECT_EQ(t.modem().dial_commands(), std::vector<std::string>{"ATDT1-415-555-0134"});
       EXPECT_EQ(LevelOf(ReadRecord("lastuser.bbs")), 20);
       // The farewell, the line cut, and then the end finds no carrier: the
       // modem still gets ATH1M0, but the validated call is not logged as a
       // failed one.
       EXPECT_TRUE(t.modem().far_end_heard().ends_with("Thanks!\n\rCall us back now.\n\r"));
       EXPECT_NE(t.modem().SentText().find("Call us back now.\n\rATH0\rATH1M0\r"), std::string::npos);
       EXPECT_FALSE(t.modem().carrier());
       EXPECT_EQ(t.Log().back(), " Userfile updated.");
       EXPECT_EQ(ReadFile("vortane.log").find("Failed to Connect!"), std::string::npos);
       EXPECT_EQ(t.env_.console().screen.messages.find("Failed to CONNECT!"), std::string::npos);
       EXPECT_TRUE(t.modem().SentText().ends_with("ATH1M0\r"));
     }},
};

TEST_P(CallbackEndingTest, EndsAsTheBbsExpects) {
  const Ending& e = GetParam();
  e.scenario(*this);
  EXPECT_EQ(Run(), e.exit_code) << modem().Dump();
  e.check(*this);
  if (e.exit_code != 0) {
    // Level and keys as they were; only a number typed again is written.
    EXPECT_TRUE(OnlyFieldsDiffer(caller_, ReadRecord("lastuser.bbs"), {field::kPhone}));
  }
}

INSTANTIATE_TEST_SUITE_P(CallbackTest, CallbackEndingTest, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vortane
