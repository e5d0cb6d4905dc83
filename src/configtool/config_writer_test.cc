#include "configtool/config_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "run/test_env.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

ConfigAnswers SampleAnswers() {
  ConfigAnswers a;
  a.port = "COM2";
  a.level = 20;
  a.keys = 5;
  a.wait = 45;
  a.retry = 7;
  a.minutes = 300;
  a.init = "at&f";
  a.hangup = "ATH0 ";
  a.dial = "atdp";
  a.user_file = "c:\\bbs\\users.bbs";
  a.info_file = "";
  a.long_distance = true;
  a.area = "5145";
  return a;
}

TEST(ConfigToolFileText, AllLinesInOrder) {
  const std::string want =
      ";\r\n; Drive:\\path\\userfile.ext\r\n;\r\nUSERFILE c:\\bbs\\users.bbs\r\n\r\n"
      ";\r\n; Security level once validated\r\n;\r\nLEVEL 20\r\n\r\n"
      ";\r\n; Keys to set once user is validated...\r\n;\r\nKEYS 5\r\n"
      ";\r\n; Communication Port\r\n;\r\nPORT COM2\r\n\r\n"
      ";\r\n; Dial String\r\n;\r\nDIAL atdp\r\n\r\n"
      ";\r\n; Hang-up String\r\n;\r\nHANGUP ATH0 \r\n\r\n"
      ";\r\n; Location of the LASTUSER file\r\n;\r\nINFO \r\n\r\n"
      ";\r\n; Init string\r\n;\r\nINIT at&f\r\n\r\n"
      ";\r\n; Carrier waiting delay\r\n;\r\nWAIT 45\r\n\r\n"
      ";\r\n; Session time\r\n;\r\nTIME 300\r\n\r\n"
      ";\r\n; Your area code\r\n;\r\nAREA 5145\r\n\r\n"
      ";\r\n; Number of retries\r\n;\r\nRETRY 7\r\n\r\n"
      ";\r\n; Allow long distance?\r\n;\r\nLD\r\n\r\n";
  EXPECT_EQ(ConfigFileText(SampleAnswers()), want);
}

TEST(ConfigToolFileText, LongDistanceOffIsACommentedBlockOfFourLines) {
  ConfigAnswers a = SampleAnswers();
  const std::string on = ConfigFileText(a);
  a.long_distance = false;
  const std::string off = ConfigFileText(a);
  const std::string common = on.substr(0, on.size() - std::string(";\r\n; Allow long distance?\r\n;\r\nLD\r\n\r\n").size());
  EXPECT_EQ(off, common + "; Allow long distance?\r\n;\r\n; LD\r\n\r\n");
  EXPECT_EQ(off.find('\x1a'), std::string::npos);
}

}  // namespace
}  // namespace vortane
