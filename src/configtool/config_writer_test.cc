#include "configtool/config_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "configtool/current_values.h"
#include "platform/dos_text.h"
#include "config/state_test_support.h"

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

// A value as long as the file can hold behind its keyword ("USERFILEXXX...",
// 247 characters of value in a 255-character line) is kept by Enter; written
// back with the usual blank behind the keyword, its line would have grown past
// the 255 characters that are read, and the value would have lost its last
// character. Found by fuzzing.
TEST(ConfigToolFileText, LongestKeptValuesReadBackWhole) {
  TestEnv env;
  ConfigAnswers a = SampleAnswers();
  a.user_file = std::string(255 - 8, 'U');
  a.hangup = std::string(255 - 6, 'H');
  a.dial = std::string(255 - 5, 'D');  // one short of the limit: the blank still fits
  a.info_file = std::string(255 - 4, 'F');
  a.init = std::string(255 - 4, 'I');
  WriteFile("vortane.cfg", ConfigFileText(a));
  CurrentValues v = DefaultCurrentValues();
  DosTextFile f;
  ASSERT_TRUE(DosTextOpen(&f, "vortane.cfg"));
  EXPECT_TRUE(ReadCurrentValues(&f, &v));
  DosTextClose(&f);
  EXPECT_EQ(v.user_file, a.user_file);
  EXPECT_EQ(v.hangup, a.hangup);
  EXPECT_EQ(v.dial, a.dial);
  EXPECT_EQ(v.info_file, a.info_file);
  EXPECT_EQ(v.init, a.init);
  EXPECT_EQ(v.level, 20);  // the lines around them are read as before
  const std::string text = ConfigFileText(a);
  EXPECT_NE(text.find("\r\nUSERFILEUUU"), std::string::npos);
  EXPECT_NE(text.find("\r\nDIAL DDD"), std::string::npos);
}

}  // namespace
}  // namespace vortane
