// Whole runs of vortane in the test process, on the simulated modem and the
// virtual clock: every way a callback run can end, as the BBS sees it.
#include "run/callback.h"

#include <gtest/gtest.h>

#include "callers/record_test_support.h"
#include "modem/modem_test_env.h"
#include "run/vortane.h"
#include "sim/sim_keyboard.h"

namespace vortane {
namespace {

using testenv::ExitCodeOf;
using testenv::MakeRecord;
using testenv::ModemTestEnv;
using testenv::OnlyFieldsDiffer;
using testenv::ReadFile;
using testenv::ReadRecord;
using testenv::WriteFile;
using testenv::WriteRecords;

// Sets up a BBS folder with its files, scripts what the modem and the caller do, calls the real
// program entry and then reads back the exit code, log, records, sent bytes and screen. The
// scenario must be in place before Run, because Run writes the last-caller file from the fixture's
// record and the program reads it from there. Time is virtual, so pauses of minutes cost nothing
// and moments such as a hang-up are given as clock values. One test walks through a successful run
// in full, two tables cover modem command lines and the other endings, and the greeting is tested
// alone.
const char* const kPassword = "Zq7Wx";

// A small BBS folder with JOHN DOE on line, and a caller who presses ENTER at
// every pause.
class CallbackTest : public ::testing::Test {
 protected:
  CallbackTest() : keyboard_(env_.clock()) {
    CloseTrace();  // the run opens its own
    SetKeyboard(&keyboard_);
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
    return ExitCodeOf([&] { RunVortane(static_cast<int>(args.size()), args.data()); });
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
  std::string Status() const { return ScreenRow(22) + ScreenRow(23) + ScreenRow(24); }

  // Must stay declared before the keyboard, which is built on this object's clock; members are
  // constructed in the order of declaration and destroyed in reverse.
  ModemTestEnv env_;
  SimKeyboard keyboard_;
  UserRecord caller_;
};

TEST_F(CallbackTest, ValidatedCallerGetsTheLevelAndKeysAndStaysOnLine) {
  Answers();
  KnowsThePassword();
  EXPECT_EQ(Run(), 0) << modem().Dump();
  const UserRecord now = ReadRecord("lastuser.bbs");
  EXPECT_EQ(LevelOf(now), 20);
  EXPECT_EQ(KeysOf(now), KeysOf(caller_) ^ 129);
  EXPECT_TRUE(OnlyFieldsDiffer(caller_, now, {field::kLevel, field::kKeys}));
  EXPECT_TRUE(modem().carrier());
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
}

}  // namespace
}  // namespace vortane
