#include "vortcfg/current_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/state_test_support.h"

namespace vortane {
namespace {

using testenv::TestEnv;
using testenv::WriteFile;

// The current values after reading `text` as vortane.cfg.
CurrentValues ValuesOf(const std::string& text) {
  WriteFile("vortane.cfg", text);
  CurrentValues v = DefaultCurrentValues();
  DosTextFile f;
  EXPECT_TRUE(DosTextOpen(&f, "vortane.cfg"));
  EXPECT_TRUE(ReadCurrentValues(&f, &v));
  DosTextClose(&f);
  return v;
}

void ExpectDefaults(const CurrentValues& v, const std::string& what) {
  EXPECT_EQ(v.port, 1) << what;
  EXPECT_EQ(v.level, 3) << what;
  EXPECT_EQ(v.keys, 0) << what;
  EXPECT_EQ(v.wait, 30) << what;
  EXPECT_EQ(v.retry, 3) << what;
  EXPECT_EQ(v.minutes, 30) << what;
  EXPECT_EQ(v.init, "ATZ") << what;
  EXPECT_EQ(v.hangup, "ATH0") << what;
  EXPECT_EQ(v.dial, "ATDT") << what;
  EXPECT_EQ(v.user_file, "user.bbs") << what;
  EXPECT_EQ(v.info_file, "lastuser.bbs") << what;
  EXPECT_EQ(v.area, "514") << what;
}

TEST(ConfigToolCurrentValues, NothingUsableLeavesVortanesDefaults) {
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

TEST(ConfigToolCurrentValues, KeysAreReadAsVortaneReadsThem) {
  TestEnv env;
  const std::pair<const char*, int> cases[] = {
      {"KEY# 3\r\n", 4},           {"KEYS 129\r\nKEY# 3\r\n", 4}, {"KEY# 3\r\nKEYS 6\r\n", 6},
      {"KEY# 8\r\n", 128},         {"KEY# 9\r\n", 0},             {"KEY# 3\r\nKEY# 12\r\n", 4},
      {"KEYS 5\r\nKEY# X\r\n", 5},
  };
  for (auto& [text, mask] : cases) EXPECT_EQ(ValuesOf(text).keys, mask) << text;
}

// Every line is kept as read, for the rewrite in place; a file without bytes,
// or of one empty line, has none.
TEST(ConfigToolCurrentValues, TheLinesAreKeptAsRead) {
  TestEnv env;
  CurrentValues v = ValuesOf("maxilog c:\\bbs\\max.log\r\nLEVEL 5\r\n\r\n  REALNAME=NUMBER\r\n; MAXILOG\r\n\tx");
  EXPECT_EQ(v.old_lines, (std::vector<std::string>{"maxilog c:\\bbs\\max.log", "LEVEL 5", "", "  REALNAME=NUMBER",
                                                   "; MAXILOG", "\tx"}));
  EXPECT_EQ(v.level, 5);
  for (const char* text : {"", "\r\n", "\x1a; after the end"}) EXPECT_TRUE(ValuesOf(text).old_lines.empty()) << text;
  EXPECT_EQ(ValuesOf("\r\n\r\n").old_lines, (std::vector<std::string>{"", ""}));
}

TEST(ConfigToolCurrentValues, EveryKeywordIsRead) {
  TestEnv env;
  CurrentValues v = ValuesOf(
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
  EXPECT_EQ(v.user_file, "C:\\BBS\\USERS.BBS");
  EXPECT_EQ(v.level, 20);
  EXPECT_EQ(v.port, 2);
  EXPECT_EQ(v.hangup, "ATH");
  EXPECT_EQ(v.dial, "ATDP  ");  // trailing blanks are part of a text value
  EXPECT_EQ(v.info_file, "C:\\BBS\\LASTUS.BBS");
  EXPECT_EQ(v.init, "AT&F");
  EXPECT_EQ(v.wait, 45);
  EXPECT_EQ(v.minutes, 300);
  EXPECT_EQ(v.area, "514");
  EXPECT_EQ(v.retry, 5);
  EXPECT_EQ(v.keys, 129);
}

TEST(ConfigToolCurrentValues, NumberAndTextEdgeCases) {
  TestEnv env;
  // Blanks behind the digits do not count; a value that is no number is
  // ignored as vortane ignores it, so the earlier value stays; but a PORT that
  // is no number names no port (0), as for vortane, which then stops.
  CurrentValues v = ValuesOf("LEVEL 20 \r\nWAIT x\r\nRETRY\r\nPORT COM2\r\nTIME 5 ;min\r\nKEYS 3x\r\n");
  EXPECT_EQ(v.level, 20);
  EXPECT_EQ(v.wait, 30);
  EXPECT_EQ(v.retry, 3);
  EXPECT_EQ(v.port, 0);
  EXPECT_EQ(v.minutes, 30);
  EXPECT_EQ(v.keys, 0);
  // The later line wins, an out-of-range one does not count, an empty text is
  // a value; an AREA that is no area code does not count either.
  v = ValuesOf("LEVEL 5\r\nLEVEL 7\r\nWAIT 20\r\nWAIT 300\r\nUSERFILE\r\nAREA\r\n");
  EXPECT_EQ(v.level, 7);
  EXPECT_EQ(v.wait, 20);
  EXPECT_EQ(v.user_file, "");
  EXPECT_EQ(v.area, "514");
  EXPECT_EQ(ValuesOf("AREA 415\r\nAREA (415)\r\n").area, "415");
  // The upper limits themselves are accepted.
  v = ValuesOf("LEVEL 65535\r\nPORT 65535\r\nTIME 65535\r\nWAIT 255\r\nRETRY 255\r\nKEYS 255\r\nKEYS 0\r\n");
  EXPECT_EQ(v.level, 65535);
  EXPECT_EQ(v.port, 65535);
  EXPECT_EQ(v.minutes, 65535);
  EXPECT_EQ(v.wait, 255);
  EXPECT_EQ(v.retry, 255);
  EXPECT_EQ(v.keys, 0);
}

TEST(ConfigToolCurrentValues, DosTextLayout) {
  TestEnv env;
  // Lines end at CR LF, CR or LF alone, as vortane reads them; a Ctrl-Z ends
  // the file.
  CurrentValues v = ValuesOf("LEVEL 9\nWAIT 5\rRETRY 7\n");
  EXPECT_EQ(v.level, 9);
  EXPECT_EQ(v.wait, 5);
  EXPECT_EQ(v.retry, 7);
  v = ValuesOf("USERFILE a\nb\r\nLEVEL 9\x1aLEVEL 10\r\nWAIT 5\r\n");
  EXPECT_EQ(v.user_file, "A");
  EXPECT_EQ(v.level, 9);
  EXPECT_EQ(v.wait, 30);
  // A last line without a line end still counts.
  EXPECT_EQ(ValuesOf("WAIT 5\r\nRETRY 7").retry, 7);
  // Binary junk, long lines included, stops nothing; the line after it counts.
  std::string junk;
  for (int round = 0; round < 100; ++round)
    for (int c = 0; c < 256; ++c)
      if (c != 0x1a) junk.push_back(static_cast<char>(c));
  EXPECT_EQ(ValuesOf(junk + "\rLEVEL 11\r").level, 11);
}

}  // namespace
}  // namespace vortane
