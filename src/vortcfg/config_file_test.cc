#include "vortcfg/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_test_support.h"

namespace vortane {
namespace {

using testenv::TestEnv;
using testenv::WriteFile;

// The values after reading `text` as vortane.cfg.
ConfigFile ValuesOf(const std::string& text) {
  WriteFile("vortane.cfg", text);
  ConfigFile v;
  DosTextFile f;
  EXPECT_TRUE(DosTextOpen(&f, "vortane.cfg"));
  EXPECT_TRUE(ReadConfigFile(&f, &v));
  DosTextClose(&f);
  return v;
}

void ExpectDefaults(const ConfigFile& c, const std::string& what) {
  const Settings& v = c.settings;
  EXPECT_EQ(c.port, 1) << what;
  EXPECT_EQ(v.validated_level, 3) << what;
  EXPECT_EQ(v.toggle_keys, 0) << what;
  EXPECT_EQ(v.wait_seconds, 30) << what;
  EXPECT_EQ(v.retry_count, 3) << what;
  EXPECT_EQ(v.session_time, 30) << what;
  EXPECT_EQ(v.init_string, "ATZ") << what;
  EXPECT_EQ(v.hang_up_string, "ATH0") << what;
  EXPECT_EQ(v.dial_string, "ATDT") << what;
  EXPECT_EQ(v.user_file, "user.bbs") << what;
  EXPECT_EQ(v.info_file, "lastuser.bbs") << what;
  EXPECT_EQ(v.area_code, "514") << what;
  // LD is asked anew and REALNAME=NUMBER stays a line of its own.
  EXPECT_FALSE(v.call_long_distance) << what;
  EXPECT_FALSE(v.real_name_is_number) << what;
}

TEST(VortcfgConfigFile, NothingUsableLeavesVortanesDefaults) {
  TestEnv env;
  const char* texts[] = {
      "",
      "\r\n\r\n",
      "; LEVEL 9\r\n;PORT 2\r\n   ; WAIT 5\r\n",
      // Lines that count for vortane but no question shows: LD is asked anew,
      // MAXILOG and REALNAME=NUMBER are kept as lines.
      "LD\r\nMAXILOG c:\\bbs\\max.log\r\nREALNAME=NUMBER\r\n",
      "\tLEVEL 9\r\nLEVL 9\r\nXPORT 2\r\n",
      // Out of range: vortane ignores such a line, so the earlier value stays.
      "LEVEL 70000\r\nLEVEL -1\r\nPORT 65536\r\nWAIT 300\r\nRETRY 256\r\nKEYS 256\r\nTIME 70000\r\n",
  };
  for (const char* text : texts) ExpectDefaults(ValuesOf(text), text);
}

TEST(VortcfgConfigFile, KeysAreReadAsVortaneReadsThem) {
  TestEnv env;
  const std::pair<const char*, int> cases[] = {
      {"KEY# 3\r\n", 4},           {"KEYS 129\r\nKEY# 3\r\n", 4}, {"KEY# 3\r\nKEYS 6\r\n", 6},
      {"KEY# 8\r\n", 128},         {"KEY# 9\r\n", 0},             {"KEY# 3\r\nKEY# 12\r\n", 4},
      {"KEYS 5\r\nKEY# X\r\n", 5},
  };
  // However the file gave them, the keys read are the mask.
  for (auto& [text, mask] : cases) {
    const Settings s = ValuesOf(text).settings;
    EXPECT_EQ(s.toggle_keys, mask) << text;
    EXPECT_FALSE(s.key_number_mode) << text;
  }
}

// Every line is kept as read, for the rewrite in place; a file without bytes,
// or of one empty line, has none.
TEST(VortcfgConfigFile, TheLinesAreKeptAsRead) {
  TestEnv env;
  ConfigFile v = ValuesOf("maxilog c:\\bbs\\max.log\r\nLEVEL 5\r\n\r\n  REALNAME=NUMBER\r\n; MAXILOG\r\n\tx");
  EXPECT_EQ(v.old_lines, (std::vector<std::string>{"maxilog c:\\bbs\\max.log", "LEVEL 5", "", "  REALNAME=NUMBER",
                                                   "; MAXILOG", "\tx"}));
  EXPECT_EQ(v.settings.validated_level, 5);
  for (const char* text : {"", "\r\n", "\x1a; after the end"}) EXPECT_TRUE(ValuesOf(text).old_lines.empty()) << text;
  EXPECT_EQ(ValuesOf("\r\n\r\n").old_lines, (std::vector<std::string>{"", ""}));
}

TEST(VortcfgConfigFile, EveryKeywordIsRead) {
  TestEnv env;
  ConfigFile v = ValuesOf(
      "userfile c:\\bbs\\users.bbs\r\n"
      "  level 20\r\n"
      "PORT2\r\n"
      "hangup ath\r\n"
      "dial atdp  \r\n"
      "INFO   c:\\bbs\\lastus.bbs\r\n"
      "init at&f\r\n"
      "wait $2d\r\n"
      "time 300\r\n"
      "area 5145\r\n"
      "retry +5\r\n"
      "keys 129\r\n");
  EXPECT_EQ(v.settings.user_file, "C:\\BBS\\USERS.BBS");
  EXPECT_EQ(v.settings.validated_level, 20);
  EXPECT_EQ(v.port, 2);
  EXPECT_EQ(v.settings.hang_up_string, "ATH");
  EXPECT_EQ(v.settings.dial_string, "ATDP  ");  // trailing blanks are part of a text value
  EXPECT_EQ(v.settings.info_file, "C:\\BBS\\LASTUS.BBS");
  EXPECT_EQ(v.settings.init_string, "AT&F");
  EXPECT_EQ(v.settings.wait_seconds, 45);
  EXPECT_EQ(v.settings.session_time, 300);
  EXPECT_EQ(v.settings.area_code, "514");
  EXPECT_EQ(v.settings.retry_count, 5);
  EXPECT_EQ(v.settings.toggle_keys, 129);
}

TEST(VortcfgConfigFile, NumberAndTextEdgeCases) {
  TestEnv env;
  // Blanks behind the digits do not count; a value that is no number is
  // ignored as vortane ignores it, so the earlier value stays; but a PORT that
  // is no number names no port (0), as for vortane, which then stops.
  ConfigFile v = ValuesOf("LEVEL 20 \r\nWAIT x\r\nRETRY\r\nPORT COM2\r\nTIME 5 ;min\r\nKEYS 3x\r\n");
  EXPECT_EQ(v.settings.validated_level, 20);
  EXPECT_EQ(v.settings.wait_seconds, 30);
  EXPECT_EQ(v.settings.retry_count, 3);
  EXPECT_EQ(v.port, 0);
  EXPECT_EQ(v.settings.session_time, 30);
  EXPECT_EQ(v.settings.toggle_keys, 0);
  // The later line wins, an out-of-range one does not count, an empty text is
  // a value; an AREA that is no area code does not count either.
  v = ValuesOf("LEVEL 5\r\nLEVEL 7\r\nWAIT 20\r\nWAIT 300\r\nUSERFILE\r\nAREA\r\n");
  EXPECT_EQ(v.settings.validated_level, 7);
  EXPECT_EQ(v.settings.wait_seconds, 20);
  EXPECT_EQ(v.settings.user_file, "");
  EXPECT_EQ(v.settings.area_code, "514");
  EXPECT_EQ(ValuesOf("AREA 415\r\nAREA (415)\r\n").settings.area_code, "415");
  // The upper limits themselves are accepted.
  v = ValuesOf("LEVEL 65535\r\nPORT 65535\r\nTIME 65535\r\nWAIT 255\r\nRETRY 255\r\nKEYS 255\r\nKEYS 0\r\n");
  EXPECT_EQ(v.settings.validated_level, 65535);
  EXPECT_EQ(v.port, 65535);
  EXPECT_EQ(v.settings.session_time, 65535);
  EXPECT_EQ(v.settings.wait_seconds, 255);
  EXPECT_EQ(v.settings.retry_count, 255);
  EXPECT_EQ(v.settings.toggle_keys, 0);
}

TEST(VortcfgConfigFile, DosTextLayout) {
  TestEnv env;
  // Lines end at CR LF, CR or LF alone, as vortane reads them; a Ctrl-Z ends
  // the file.
  ConfigFile v = ValuesOf("LEVEL 9\nWAIT 5\rRETRY 7\n");
  EXPECT_EQ(v.settings.validated_level, 9);
  EXPECT_EQ(v.settings.wait_seconds, 5);
  EXPECT_EQ(v.settings.retry_count, 7);
  v = ValuesOf("USERFILE a\nb\r\nLEVEL 9\x1aLEVEL 10\r\nWAIT 5\r\n");
  EXPECT_EQ(v.settings.user_file, "A");
  EXPECT_EQ(v.settings.validated_level, 9);
  EXPECT_EQ(v.settings.wait_seconds, 30);
  // A last line without a line end still counts.
  EXPECT_EQ(ValuesOf("WAIT 5\r\nRETRY 7").settings.retry_count, 7);
  // Binary junk, long lines included, stops nothing; the line after it counts.
  std::string junk;
  for (int round = 0; round < 100; ++round)
    for (int c = 0; c < 256; ++c)
      if (c != 0x1a) junk.push_back(static_cast<char>(c));
  EXPECT_EQ(ValuesOf(junk + "\rLEVEL 11\r").settings.validated_level, 11);
}

}  // namespace
}  // namespace vortane
