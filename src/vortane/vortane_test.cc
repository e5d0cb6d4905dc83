// Runs of vortane in the test process, on the virtual clock with the simulated
// modem and keyboard.
#include "vortane/vortane.h"

#include <gtest/gtest.h>

#include "modem/env_test_support.h"
#include "sim/sim_keyboard.h"
#include "core/exit_codes.h"

namespace vortane {
namespace {

using testenv::ModemTestEnv;
using testenv::ReadFile;
using testenv::WriteFile;

class VortaneTest : public ::testing::Test {
 protected:
  VortaneTest() : keyboard_(env_.clock()) {
    CloseTrace(env_.console());  // the run opens its own trace
    env_.UseKeyboard(&keyboard_);
    line_ = env_.line();
    WriteFile("vortane.cfg", "");
  }
  int Run(std::vector<const char*> args) {
    args.insert(args.begin(), "vortane");
    return CloseProcessAs(env_.console(), RunVortane(env_.console(), static_cast<int>(args.size()), args.data(), line_));
  }
  ModemTestEnv env_;
  SimKeyboard keyboard_;
  // What the run is given to talk on.
  Line line_;
};

std::string StatusText(const Screen& screen) {
  return ScreenRow(screen, 22) + ScreenRow(screen, 23) + ScreenRow(screen, 24);
}

TEST_F(VortaneTest, NoDriverEndsWithCode7WithoutReleasingThePort) {
  env_.modem().set_present(false);
  EXPECT_EQ(Run({}), 7);
  EXPECT_NE(StatusText(env_.console().screen).find("It seems a fossil isn't loaded.. Aborting operations.."),
            std::string::npos);
  EXPECT_TRUE(ReadFile("vortane.log").ends_with(" It seems a fossil isn't loaded.. Aborting operations..\r\n"));
  EXPECT_FALSE(env_.modem().released());
  EXPECT_EQ(env_.modem().SentText(), "");
}

// A port used without a lock is the sysop's to hear of: the log gets the line,
// and so does standard error when the run ends.
TEST_F(VortaneTest, APortUsedWithoutALockIsLoggedAndTold) {
  struct UnlockedModem : SimModem {
    using SimModem::SimModem;
    std::string OpenWarning() const override { return "com1 -> /dev/ttyS0: no lock can be made"; }
  };
  UnlockedModem modem(env_.clock());
  line_.port = &modem;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({}), 1);  // no last-caller file, after the port was opened
  EXPECT_NE(testing::internal::GetCapturedStderr().find("com1 -> /dev/ttyS0: no lock can be made\n"),
            std::string::npos);
  EXPECT_NE(ReadFile("vortane.log").find(" com1 -> /dev/ttyS0: no lock can be made\r\n"), std::string::npos);
}

TEST_F(VortaneTest, LongDistanceCallerGetsTheFarewellAndTheLineIsCut) {
  env_.modem().set_carrier(true);
  WriteFile("user_up.msg", "So long\r\n");
  CallbackEnd end;
  end.long_distance = true;
  EXPECT_FALSE(EndOfRun(env_.line(), end, "ATH0"));
  EXPECT_FALSE(env_.modem().carrier());
  // The carrier is gone afterwards, so the failed connection is logged too.
  EXPECT_EQ(env_.modem().SentText(), "So long\n\rATH0\rATH1M0\r");
}

}  // namespace
}  // namespace vortane
