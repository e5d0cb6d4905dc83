#include "conversation/messages.h"

#include <gtest/gtest.h>

#include "modem/env_test_support.h"

namespace vortane {
namespace {

using testenv::ModemTestEnv;
using testenv::WriteFile;

// Each line goes out ended by LF CR, however the file ends its lines.
TEST(MessagesTest, IntroductionIsSentLineByLineThenPauses) {
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    ModemTestEnv env;
    env.modem().set_carrier(true);
    WriteFile("CALL1.MSG", "ABC" + end + "\x1b[1mhi" + end + std::string(200, 'x') + end + std::string(200, 'y') + end);
    env.modem().When("continue...\r", SimMatch::kEndsWith, 200, "\r");
    EXPECT_FALSE(SendIntroduction(env.line()));
    EXPECT_EQ(env.modem().far_end_heard(), "ABC\n\r\x1b[1mhi\n\r" + std::string(200, 'x') + "\n\r" +
                                               std::string(200, 'y') + "\n\rPress ENTER to continue...\r\n\rThanks!\n\r");
    EXPECT_NE(env.Trace().find("Sending call1.msg\r\n"), std::string::npos);
  }
}

TEST(MessagesTest, MissingIntroductionIsReportedAndTheRunGoesOn) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  EXPECT_FALSE(SendIntroduction(env.line()));
  EXPECT_TRUE(env.modem().far_end_heard().starts_with("Press ENTER to continue...\r"));
  std::string status = ScreenRow(env.console().screen, 22);
  EXPECT_NE(status.find("The file CALL1.MSG was not found in the current directory...Aborting!"),
            std::string::npos);
  EXPECT_EQ(env.console().screen.bells, 2);
  EXPECT_TRUE(env.Trace().starts_with("call1.msg not found\r\n"));
}

// Every line keeps its line end, however long: a long line is cut to its
// first 255 characters and still followed by LF CR, so the next line starts on
// a line of its own on the caller's screen, and on the local one.
TEST(MessagesTest, LineLengthsAndCtrlZ) {
  for (const bool carrier : {true, false}) {
    SCOPED_TRACE(carrier ? "to the caller" : "local only");
    ModemTestEnv env;
    env.modem().set_carrier(carrier);
    WriteFile("sorry.msg", std::string(253, 'a') + "\r\n" + std::string(254, 'b') + "\r\n" +
                               std::string(255, 'c') + "\r\n" + std::string(300, 'd') + "\r\nSTART\x1a" "END\r\n");
    EXPECT_FALSE(SendLongDistanceText(env.line()));
    const std::string sent = std::string(253, 'a') + "\n\r" + std::string(254, 'b') + "\n\r" +
                             std::string(255, 'c') + "\n\r" + std::string(255, 'd') + "\n\rSTART\n\r";
    EXPECT_EQ(env.modem().far_end_heard(), carrier ? sent : "");
    if (!carrier) {
      EXPECT_NE(env.ModemWindowText().find("|START|"), std::string::npos);
    }
    EXPECT_TRUE(env.Trace().starts_with("nold\r\n"));
  }
}

// A NUL ends what of a line goes out; its line end still follows.
TEST(MessagesTest, LineWithNulKeepsItsLineEnd) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  WriteFile("sorry.msg", std::string("AB\0CD\r\nEF\r\n", 10));
  EXPECT_FALSE(SendLongDistanceText(env.line()));
  EXPECT_EQ(env.modem().far_end_heard(), "AB\n\rEF\n\r");
}

TEST(MessagesTest, MissingOrEmptyFilesSendNothing) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  EXPECT_FALSE(SendLongDistanceText(env.line()));
  WriteFile("sorry.msg", "");
  EXPECT_FALSE(SendLongDistanceText(env.line()));
  EXPECT_EQ(env.modem().SentText(), "");
  EXPECT_EQ(env.Trace(), "nold\r\nNot found!\r\nnold\r\n");
}

TEST(MessagesTest, AfterConnectTextAlwaysStartsWithFormFeed) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  EXPECT_FALSE(SendAfterConnectText(env.line()));  // no call2.msg
  EXPECT_TRUE(env.modem().far_end_heard().starts_with("\f\n\r\n\rPress ENTER to continue...\r"));
  EXPECT_NE(env.Trace().find("CALL2.MSG not found\r\n"), std::string::npos);
  // The form feed does not disturb the modem window.
  EXPECT_TRUE(env.ModemWindowText().starts_with("Press ENTER"));
}

TEST(MessagesTest, WithoutCarrierLinesShowLocallyOnly) {
  ModemTestEnv env;
  WriteFile("call2.msg", "one\r\ntwo\r\n");
  EXPECT_FALSE(SendAfterConnectText(env.line()));
  // Only the form feed and blank lines are handed to the port.
  EXPECT_EQ(env.modem().SentText(), "\f\n\r\n\r");
  EXPECT_NE(env.ModemWindowText().find("one|two|"), std::string::npos);
}

TEST(MessagesTest, CallerHangingUpMidFileGetsTheRestLocally) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  env.modem().HangUpWhen("first\n\r", SimMatch::kContains);
  WriteFile("call1.msg", "first\r\nsecond\r\n");
  EXPECT_FALSE(SendIntroduction(env.line()));
  EXPECT_EQ(env.modem().far_end_heard(), "first\n\r");
  EXPECT_NE(env.ModemWindowText().find("second"), std::string::npos);
}

TEST(MessagesTest, FarewellCutsTheLine) {
  ModemTestEnv env;
  env.modem().set_carrier(true);
  env.modem().set_stubborn(1);
  WriteFile("USER_UP.MSG", "Bye\r\n");
  EXPECT_FALSE(SendFarewellAndCut(env.line(), "ATH0"));
  EXPECT_FALSE(env.modem().carrier());
  EXPECT_EQ(env.modem().SentText(), "Bye\n\rATH0\rATH0\r");
  EXPECT_EQ(env.modem().dtr_drops(), 2);
  // The loop of the hang-up, without its trace line.
  EXPECT_EQ(env.Trace().find("Raccroche"), std::string::npos);
  EXPECT_TRUE(env.Trace().starts_with("cut_line\r\n"));
}

}  // namespace
}  // namespace vortane
