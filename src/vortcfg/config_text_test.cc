#include "vortcfg/config_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/dos_text.h"
#include "console/console_test_support.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

ConfigFile SampleAnswers() {
  ConfigFile a;
  a.port = 2;
  Settings& s = a.settings;
  s.validated_level = 20;
  s.toggle_keys = 5;
  s.wait_seconds = 45;
  s.retry_count = 7;
  s.session_time = 300;
  s.init_string = "at&f";
  s.hang_up_string = "ATH0 ";
  s.dial_string = "atdp";
  s.user_file = "c:\\bbs\\users.bbs";
  s.info_file = "";
  s.call_long_distance = true;
  s.area_code = "5145";
  return a;
}

TEST(VortcfgFileText, AllLinesInOrder) {
  const std::string want =
      ";\r\n; Drive:\\path\\userfile.ext\r\n;\r\nUSERFILE c:\\bbs\\users.bbs\r\n\r\n"
      ";\r\n; Security level once validated\r\n;\r\nLEVEL 20\r\n\r\n"
      ";\r\n; Keys to set once user is validated...\r\n;\r\nKEYS 5\r\n"
      ";\r\n; Communication Port\r\n;\r\nPORT 2\r\n\r\n"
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

TEST(VortcfgFileText, LongDistanceOffIsACommentedBlockOfFourLines) {
  ConfigFile a = SampleAnswers();
  const std::string on = ConfigFileText(a);
  a.settings.call_long_distance = false;
  const std::string off = ConfigFileText(a);
  const std::string common = on.substr(0, on.size() - std::string(";\r\n; Allow long distance?\r\n;\r\nLD\r\n\r\n").size());
  EXPECT_EQ(off, common + "; Allow long distance?\r\n;\r\n; LD\r\n\r\n");
  EXPECT_EQ(off.find('\x1a'), std::string::npos);
}

// The old file is written over in place: each setting's last line takes the
// answer, its earlier lines go, every other line stays where it stood, and a
// setting the file lacks comes at the end in its block.
TEST(VortcfgFileText, TheOldFileIsRewrittenInPlace) {
  const ConfigFile a = SampleAnswers();
  const std::string fresh = ConfigFileText(a);
  // The blocks of a new file from the one of `keyword` on.
  auto from = [&fresh](const std::string& keyword) { return fresh.substr(fresh.find(";\r\n; " + keyword)); };
  const std::string all_but_ld =
      "USERFILE x\r\nlevel 1\r\nKEYS 1\r\nPORT 1\r\nDIAL x\r\nHANGUP x\r\nINFO x\r\nINIT x\r\nWAIT 1\r\n"
      "TIME 1\r\nAREA 418\r\nRETRY 1\r\n";
  const std::string all_answered =
      "USERFILE c:\\bbs\\users.bbs\r\nLEVEL 20\r\nKEYS 5\r\nPORT 2\r\nDIAL atdp\r\nHANGUP ATH0 \r\nINFO \r\n"
      "INIT at&f\r\nWAIT 45\r\nTIME 300\r\nAREA 5145\r\nRETRY 7\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> old;
    bool ld;
    std::string want;
  };
  const Case cases[] = {
      {"comments, blank lines and unknown keywords stay in place",
       {"; my board", "", "USERFILE x", "\tLEVEL 9", "FOO bar", "MAXILOG bbs.log", "level 1", "; end"}, true,
       "; my board\r\n\r\nUSERFILE c:\\bbs\\users.bbs\r\n\tLEVEL 9\r\nFOO bar\r\nMAXILOG bbs.log\r\nLEVEL 20\r\n"
       "; end\r\n" + from("Keys")},
      {"the last line of a setting takes the answer, the earlier ones go",
       {"LEVEL 5", "; between", "  Level 7", "KEY# 3", "KEYS 2", "KEY# 4"}, true,
       "; between\r\nLEVEL 20\r\nKEYS 5\r\n" + fresh.substr(0, fresh.find(";\r\n; Security")) +
           from("Communication")},
      {"every setting there: nothing is added", {"; mine", "LD", all_but_ld}, false,
       "; mine\r\n; LD\r\n" + all_answered},
      {"without an LD line, the last \"; LD\" is the place of the answer",
       {"; LD", all_but_ld, "  ; ld  ", "; after"}, true, "; LD\r\n" + all_answered + "LD\r\n; after\r\n"},
      {"switched off, a \"; LD\" stays as it was written", {"  ; ld", all_but_ld}, false, "  ; ld\r\n" + all_answered},
      {"no LD line and no \"; LD\": the block comes at the end", {all_but_ld}, false,
       all_answered + "; Allow long distance?\r\n;\r\n; LD\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigFile with_old = a;
    with_old.settings.call_long_distance = c.ld;
    // The lines of `all_but_ld` as separate lines.
    for (const std::string& text : c.old) {
      if (text.find("\r\n") == std::string::npos) {
        with_old.old_lines.push_back(text);
        continue;
      }
      size_t start = 0;
      for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        with_old.old_lines.push_back(text.substr(start, end - start));
      if (start < text.size()) with_old.old_lines.push_back(text.substr(start));
    }
    EXPECT_EQ(ConfigFileText(with_old), c.want);
  }
}

// A value as long as the file can hold behind its keyword ("USERFILEXXX...",
// 247 characters of value in a 255-character line) is kept by Enter; written
// back with the usual blank behind the keyword, its line would have grown past
// the 255 characters that are read, and the value would have lost its last
// character. Found by fuzzing.
TEST(VortcfgFileText, LongestKeptValuesReadBackWhole) {
  TestEnv env;
  ConfigFile a = SampleAnswers();
  Settings& s = a.settings;
  s.user_file = std::string(255 - 8, 'U');
  s.hang_up_string = std::string(255 - 6, 'H');
  s.dial_string = std::string(255 - 5, 'D');  // one short of the limit: the blank still fits
  s.info_file = std::string(255 - 4, 'F');
  s.init_string = std::string(255 - 4, 'I');
  WriteFile("vortane.cfg", ConfigFileText(a));
  ConfigFile read;
  DosTextFile f;
  ASSERT_TRUE(DosTextOpen(&f, "vortane.cfg"));
  EXPECT_TRUE(ReadConfigFile(&f, &read));
  DosTextClose(&f);
  const Settings& v = read.settings;
  EXPECT_EQ(v.user_file, s.user_file);
  EXPECT_EQ(v.hang_up_string, s.hang_up_string);
  EXPECT_EQ(v.dial_string, s.dial_string);
  EXPECT_EQ(v.info_file, s.info_file);
  EXPECT_EQ(v.init_string, s.init_string);
  EXPECT_EQ(v.validated_level, 20);  // the lines around them are read as before
  const std::string text = ConfigFileText(a);
  EXPECT_NE(text.find("\r\nUSERFILEUUU"), std::string::npos);
  EXPECT_NE(text.find("\r\nDIAL DDD"), std::string::npos);
}

}  // namespace
}  // namespace vortane
