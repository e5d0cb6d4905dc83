#include "callers/translate.h"

#include <gtest/gtest.h>

#include <vector>

#include "callers/caller_state.h"
#include "config/settings.h"
#include "console/log.h"
#include "modem/modem_test_env.h"

namespace vortane {
namespace {

using testenv::ModemTestEnv;
using testenv::ReadFile;
using testenv::WriteFile;

std::string Nuls(size_t n) { return std::string(n, '\0'); }

std::string StatusText() { return ModemTestEnv::StatusWindowText(); }

struct Env : ModemTestEnv {
  Env() {
    g_callers = CallerState{};
    g_settings.AreaCode = "201";
    OpenLog();
  }
  // The log's lines, each without its stamp (the clock stands still here).
  static std::vector<std::string> LogMessages() {
    std::vector<std::string> lines;
    std::string log = ReadFile("vortane.log");
    size_t stamp = LogStamp().size();
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find("\r\n", at);
      if (end == std::string::npos) end = log.size();
      lines.push_back(log.substr(at + stamp, end - at - stamp));
      at = end + 2;
    }
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST(TranslateTest, LongDistanceForm) {
  struct {
    const char* number;
    const char* form;
  } cases[] = {
      {"(201)555-0134", "1-201-555-0134"},
      {"", "1-"},
      {"5550134", "1-5550-134"},       // dashes after the digits at positions 4 and 8
      {"201-555-0134", "1-2015550134"},  // positions 4 and 8 hold no digit
      {"(2x1)5 5-0134", "1-21-55-0134"},
      {"123456789012345", "1-1234-5678-9012345"},
  };
  for (const auto& c : cases) EXPECT_EQ(LongDistanceForm(MakePhoneField(c.number)), c.form) << c.number;
}

struct RuleCase {
  const char* what;
  const char* callxlat;
  std::string dial;  // all 15 bytes
  bool long_distance;
};

TEST(TranslateTest, CallXlatRules) {
  const RuleCase cases[] = {
      {"home area dropped", "1-201-\r\n", "555-0134" + Nuls(7), false},
      {"prefix replaced", "1-201-555- 9,555-\r\n", "9,555-0134" + Nuls(5), false},
      {"every number long distance", "1- 1- $\r\n", "1-201-555-0134" + Nuls(1), true},
      {"first rule that applies wins", "1-415- 9,415- $\r\n1-201-\r\n1- 1- $\r\n", "555-0134" + Nuls(7), false},
      {"a blank line applies to all and ends the search", "1-415- 415- $\r\n\r\n1-201-\r\n",
       "1-201-555-0134" + Nuls(1), false},
      {"blanks around and between fields", "   1-201-555-    9,555-    $ area 555  \r\n", "9,555-0134" + Nuls(5),
       true},
      {"marker must begin with $", "1-201- 9, LD$\r\n", "9,555-0134" + Nuls(5), false},
      {"a last line without CR", "1-201-", "555-0134" + Nuls(7), false},
      {"longer than the field keeps 15", "1- 9,,,1-\r\n", "9,,,1-201-555-0", false},
      // No rule applies: the long-distance form is dialled, and that is a
      // long-distance call whatever the last line's marker says.
      {"no rule applies", "1-415- 415- $\r\n1-416- 416-\r\n", "1-201-555-0134" + Nuls(1), true},
      {"empty file", "", "1-201-555-0134" + Nuls(1), true},
      {"rules after a Ctrl-Z do not count", "1-416-\r\n\x1a" "1-201-\r\n", "1-201-555-0134" + Nuls(1), true},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    WriteFile("CallXlat.Txt", c.callxlat);
    g_run.IsLongDistance = !c.long_distance;
    PhoneField number = MakePhoneField("(201)555-0134");
    TranslateNumber(&number);
    EXPECT_EQ(FieldBytes(number), c.dial);
    EXPECT_EQ(g_run.IsLongDistance, c.long_distance);
    // The rules need no old method and write nothing.
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(ReadFile("vortane.log"), "");
  }
}

TEST(TranslateTest, WithoutEitherTableTheAreaCodeDecides) {
  Env env;
  PhoneField number = MakePhoneField("(201)555-0134");
  TranslateNumber(&number);
  EXPECT_EQ(FieldBytes(number), "555-0134" + Nuls(7));
  EXPECT_FALSE(g_run.IsLongDistance);
  EXPECT_FALSE(g_run.OldStyleTranslated);
  EXPECT_EQ(g_callers.PhoneText, "(201)555-0134");
  // The two texts share a row and wrap at the window's 76 columns.
  EXPECT_EQ(StatusText(), "...Using old method...Can't find your OLD STYLE translation file, TRANSLAT.T|XT|");
  // The number reached the area-code test unchanged.
  EXPECT_TRUE(env.Trace().starts_with("areacode 201\r\nld_same_area (201)555-0134" + std::string(2, ' ') + "\r\n"));
}

TEST(TranslateTest, OldMethodTranslatesThenDecides) {
  Env env;
  g_settings.CallLongDistance = true;
  WriteFile("translat.txt", "(201) 9,\r\n");
  PhoneField number = MakePhoneField("(201)555-0134");
  TranslateNumber(&number);
  EXPECT_TRUE(g_run.OldStyleTranslated);
  EXPECT_EQ(g_callers.PhoneText, "9,555-0134");
  // "9," is no area code of the home area.
  EXPECT_TRUE(g_run.IsLongDistance);
  EXPECT_EQ(FieldBytes(number), "1-9,555-0134" + Nuls(3));
  EXPECT_EQ(StatusText(), "...Using old method...  Translated to 9,555-0134|");
}

TEST(TranslateTest, OldStyleTranslation) {
  struct {
    const char* what;
    const char* translat;
    const char* number;
    std::string field;  // all 15 bytes
    const char* phone_text;
    bool translated;
    Lines log;
  } cases[] = {
      {"pair applied", "(201) 1-201-\r\n", "(201)555-0134", "1-201-555-0134" + Nuls(1), "1-201-555-0134", true,
       {" (201)555-0134  1-201-  (201)"}},
      {"stops at the first pair applied", "(415) 9,\r\n(201) 1-201-\r\n555 666\r\n", "(201)555-0134",
       "1-201-555-0134" + Nuls(1), "1-201-555-0134", true,
       {" (201)555-0134  9,  (415)", " (201)555-0134  1-201-  (201)"}},
      {"first occurrence only", "555 666\r\n", "(555)555-0134", "(666)555-0134" + Nuls(2), "(666)555-0134", true,
       {" (555)555-0134  666  555"}},
      {"a line beginning with a blank never applies", " (201) 1-201-\r\n", "(201)555-0134",
       "(201)555-0134" + Nuls(2), "(201)555-0134", false, {" (201)555-0134  (201)  "}},
      {"a line without a blank is no pair", "(201)\r\n", "(201)555-0134", "(201)555-0134" + Nuls(2),
       "(201)555-0134", false, {}},
      {"word 2 empty replaces by nothing", "(201) \r\n", "(201)555-0134", "555-0134" + Nuls(7), "555-0134", true,
       {" (201)555-0134    (201)"}},
      {"anything after word 2 is ignored", "(201)   1-201-  extra words\r\n", "(201)555-0134",
       "1-201-555-0134" + Nuls(1), "1-201-555-0134", true, {" (201)555-0134  1-201-  (201)"}},
      {"### lines are read forwards", "(201) 1-201- ###\r\n", "(201)555-0134", "1-201-555-0134" + Nuls(1),
       "1-201-555-0134", true, {" (201)555-0134  1-201-  (201)"}},
      {"longer than the field keeps 15", "(201) 9,,,,1-201-\r\n", "(201)555-0134", "9,,,,1-201-555-",
       "9,,,,1-201-555-0134", true, {" (201)555-0134  9,,,,1-201-  (201)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    WriteFile("TRANSLAT.TXT", c.translat);
    g_run.OldStyleTranslated = !c.translated;
    PhoneField number = MakePhoneField(c.number);
    TranslateOldStyle(&number);
    EXPECT_EQ(FieldBytes(number), c.field);
    EXPECT_EQ(g_callers.PhoneText, c.phone_text);
    EXPECT_EQ(g_run.OldStyleTranslated, c.translated);
    EXPECT_EQ(Env::LogMessages(), c.log);
    EXPECT_EQ(StatusText(), c.translated ? "  Translated to " + std::string(c.phone_text) + "|" : "");
  }
}

TEST(TranslateTest, DeTranslation) {
  struct {
    const char* what;
    const char* translat;
    const char* phone_text;
    const char* result;  // PhoneText afterwards
    bool changed;
    Lines pair_lines;  // the log lines after the task line
  } cases[] = {
      {"dial form back to the stored shape", "(201) 1-201-\r\n", "1-201-555-0134", "(201)555-0134", true,
       {" 1-201-555-0134  (201)  1-201-", " 1-201-555-0134 De-Translated to (201)555-0134."}},
      {"a canonical number is not spared", "X 555\r\n", "(201)555-0134", "(201)X-0134", true,
       {" (201)555-0134  X  555", " (201)555-0134 De-Translated to (201)X-0134."}},
      {"### lines are skipped", "(201) 1-201- ###\r\n(###) 1-###-\r\n", "1-201-555-0134", "1-201-555-0134",
       false, {}},
      {"one word never applies", "1-201- \r\n1-201-\r\n", "1-201-555-0134", "1-201-555-0134", false,
       {" 1-201-555-0134  1-201-  "}},
      {"an empty word 1 removes word 2", " 1-\r\n", "1-201-555-0134", "201-555-0134", true,
       {" 1-201-555-0134    1-", " 1-201-555-0134 De-Translated to 201-555-0134."}},
      {"stops at the first pair applied", "(415) 1-415-\r\n(201) 1-201-\r\n(555) 555\r\n", "1-201-555-0134",
       "(201)555-0134", true,
       {" 1-201-555-0134  (415)  1-415-", " 1-201-555-0134  (201)  1-201-",
        " 1-201-555-0134 De-Translated to (201)555-0134."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    g_run.TaskHex = "0A";
    WriteFile("translat.TXT", c.translat);
    g_callers.PhoneText = c.phone_text;
    g_callers.DeTranslated = !c.changed;
    DeTranslate();
    EXPECT_EQ(g_callers.PhoneText, c.result);
    EXPECT_EQ(g_callers.DeTranslated, c.changed);
    Lines log = {" 0A"};
    log.insert(log.end(), c.pair_lines.begin(), c.pair_lines.end());
    EXPECT_EQ(Env::LogMessages(), log);
    EXPECT_EQ(StatusText(), c.changed ? std::string(c.phone_text) + " De-Translated to " + c.result + ".|" : "");
  }
}

TEST(TranslateTest, DeTranslateWithoutTable) {
  Env env;
  g_callers.PhoneText = "1-201-555-0134";
  g_callers.DeTranslated = true;
  DeTranslate();
  EXPECT_FALSE(g_callers.DeTranslated);
  EXPECT_EQ(g_callers.PhoneText, "1-201-555-0134");
  // Without /T the task line holds the stamp and a blank only.
  EXPECT_EQ(Env::LogMessages(), Lines{" "});
  EXPECT_EQ(StatusText(), "Can't find your OLD STYLE translation file, TRANSLAT.TXT|");
}

TEST(TranslateTest, BinaryAndHugeTablesAreHarmless) {
  Env env;
  // Lines far longer than a text, NULs and stray LFs: every rule is read as
  // its first 255 characters and none of them applies.
  std::string junk;
  for (int i = 0; i < 2000; ++i) junk += std::string(300, 'x') + '\0' + "\n 1- $\r\n";
  WriteFile("callxlat.txt", junk);
  PhoneField number = MakePhoneField("(201)555-0134");
  TranslateNumber(&number);
  EXPECT_EQ(FieldBytes(number), "1-201-555-0134" + Nuls(1));
  EXPECT_TRUE(g_run.IsLongDistance);
}

}  // namespace
}  // namespace vortane
