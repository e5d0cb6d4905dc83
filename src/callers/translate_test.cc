#include "callers/translate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "callers/fault_test_support.h"
#include "console/log.h"
#include "console/notes_test_support.h"
#include "modem/env_test_support.h"

namespace vortane {
namespace {

// The translation steps as the run takes them: what they note is written.
Translation Translated(Console& console, const PhoneField& n, const NumberRules& rules) {
  return testenv::Written(console, [&](Notes* notes) { return TranslateNumber(n, rules, notes); });
}
OldStyleTranslation OldStyle(Console& console, const PhoneField& n) {
  return testenv::Written(console, [&](Notes* notes) { return TranslateOldStyle(n, notes); });
}
DeTranslation ReadBack(Console& console, const std::string& n, const std::string& task_hex = "") {
  return testenv::Written(console, [&](Notes* notes) { return DeTranslate(n, task_hex, notes); });
}

using testenv::ModemTestEnv;
using testenv::ReadFile;
using testenv::WriteFile;

struct Env : ModemTestEnv {
  Env() { EXPECT_FALSE(OpenLog(console())); }
  NumberRules rules{.home_area = "201", .call_ld = false, .user_file = "user.bbs", .task_hex = ""};
  // The log's lines, each without its stamp (the clock stands still here).
  std::vector<std::string> LogMessages() {
    std::vector<std::string> lines;
    std::string log = ReadFile("vortane.log");
    size_t stamp = LogStamp(console()).size();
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
  std::string dial;
  bool long_distance;
  int rule_line;  // the line that applied, 0 for none
};

TEST(TranslateTest, CallXlatRules) {
  const RuleCase cases[] = {
      {"home area dropped", "1-201-\r\n", "555-0134", false, 1},
      {"prefix replaced", "1-201-555- 9,555-\r\n", "9,555-0134", false, 1},
      {"every number long distance", "1- 1- $\r\n", "1-201-555-0134", true, 1},
      {"first rule that applies wins", "1-415- 9,415- $\r\n1-201-\r\n1- 1- $\r\n", "555-0134", false, 2},
      // A line that is empty or only blanks is no rule, wherever it stands.
      {"an empty line is skipped", "1-415- 415- $\r\n\r\n1-201-\r\n", "555-0134", false, 3},
      {"a line of blanks is skipped", "   \r\n1-201-555- 9,555-\r\n", "9,555-0134", false, 2},
      {"an empty last line leaves no rule applying", "1-415-\r\n\r\n", "1-201-555-0134", true, 0},
      {"blanks around and between fields", "   1-201-555-    9,555-    $ area 555  \r\n", "9,555-0134", true, 1},
      {"marker must begin with $", "1-201- 9, LD$\r\n", "9,555-0134", false, 1},
      {"a last line without CR", "1-201-", "555-0134", false, 1},
      // The dial string is dialled whole, however long the replacement makes it.
      {"an outside-line prefix keeps the whole number", "1- 9,1- $\r\n", "9,1-201-555-0134", true, 1},
      {"longer than a phone field", "1- 9,,,,,,1-\r\n", "9,,,,,,1-201-555-0134", false, 1},
      // No rule applies: the long-distance form is dialled, and that is a
      // long-distance call whatever the last line's marker says.
      {"no rule applies", "1-415- 415- $\r\n1-416- 416-\r\n", "1-201-555-0134", true, 0},
      {"empty file", "", "1-201-555-0134", true, 0},
      {"rules after a Ctrl-Z do not count", "1-416-\r\n\x1a" "1-201-\r\n", "1-201-555-0134", true, 0},
      // Lines ended by LF alone, as a Linux editor writes them.
      {"LF line ends", "1-415- 415- $\n1-201-555- 9,555-\n1- 1- $\n", "9,555-0134", false, 2},
      {"CR line ends", "1-415- 415- $\r1-201-\r", "555-0134", false, 2},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    WriteFile("CallXlat.Txt", c.callxlat);
    const Translation t = Translated(env.console(), MakePhoneField("(201)555-0134"), env.rules);
    EXPECT_EQ(t.dial, c.dial);
    EXPECT_EQ(t.distance.long_distance, c.long_distance);
    EXPECT_EQ(t.rule.table, "CALLXLAT.TXT");
    EXPECT_EQ(t.rule.line, c.rule_line);
    // The rules need no old method and write nothing.
    EXPECT_EQ(env.StatusWindowText(), "");
    EXPECT_EQ(ReadFile("vortane.log"), "");
  }
}

TEST(TranslateTest, WithoutEitherTableTheAreaCodeDecides) {
  Env env;
  const Translation t = Translated(env.console(), MakePhoneField("(201)555-0134"), env.rules);
  EXPECT_EQ(t.dial, "555-0134");
  EXPECT_FALSE(t.distance.long_distance);
  EXPECT_FALSE(t.old_style.applied);
  EXPECT_EQ(t.old_style.number, "(201)555-0134");
  EXPECT_EQ(t.rule.table, "");
  // The two texts share a row and wrap at the window's 76 columns.
  EXPECT_EQ(env.StatusWindowText(), "...Using old method...Can't find your OLD STYLE translation file, TRANSLAT.T|XT|");
  // The number reached the area-code test unchanged.
  EXPECT_TRUE(env.Trace().starts_with("areacode 201\r\nld_same_area (201)555-0134" + std::string(2, ' ') + "\r\n"));
}

// With the old method a pair that applied gives the dial string as it
// stands; whether the call is long distance is decided on the number as it is
// stored, by the area code and CALL_LD.LST.
TEST(TranslateTest, OldMethodDialsTheTranslationAndDecidesOnTheStoredNumber) {
  struct {
    const char* what;
    const char* translat;
    const char* call_ld;  // nullptr: none
    const char* number;
    bool ld;
    std::string dial;
    bool long_distance;
  } cases[] = {
      {"home area, written long", "(201) 1-201-\r\n", nullptr, "(201)555-0134", false, "1-201-555-0134", false},
      {"home area, LD on", "(201) 1-201-\r\n", nullptr, "(201)555-0134", true, "1-201-555-0134", false},
      {"home area exchange dropped", "(201)555- 555-\r\n", nullptr, "(201)555-0134", false, "555-0134", false},
      {"outside-line prefix", "(201) 9,\r\n", nullptr, "(201)555-0134", true, "9,555-0134", false},
      {"other area, LD on", "(415) 1-415-\r\n", nullptr, "(415)555-0134", true, "1-415-555-0134", true},
      {"other area, LD off: refused", "(415) 1-415-\r\n", nullptr, "(415)555-0134", false, "", true},
      {"listed exchange, LD on", "(201) 1-\r\n", "555\r\n", "(201)555-0134", true, "1-555-0134", true},
      {"listed exchange, LD off: refused", "(201) 1-\r\n", "555\r\n", "(201)555-0134", false, "", true},
      // No pair applied: the area code and the list give the dial form.
      {"no pair applied", "(415) 1-415-\r\n", nullptr, "(201)555-0134", false, "555-0134", false},
      {"no pair applied, other area", "(416) 1-416-\r\n", nullptr, "(415)555-0134", true, "1-(415)555-0134",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    env.rules.call_ld = c.ld;
    WriteFile("translat.txt", c.translat);
    if (c.call_ld) WriteFile("call_ld.lst", c.call_ld);
    const Translation t = Translated(env.console(), MakePhoneField(c.number), env.rules);
    EXPECT_EQ(t.dial, c.dial);
    EXPECT_EQ(t.distance.long_distance, c.long_distance);
    EXPECT_EQ(t.rule.table, "TRANSLAT.TXT");
  }
}

TEST(TranslateTest, OldStyleTranslation) {
  struct {
    const char* what;
    const char* translat;
    const char* number;
    const char* phone_text;
    bool translated;
    Lines log;
  } cases[] = {
      {"pair applied", "(201) 1-201-\r\n", "(201)555-0134", "1-201-555-0134", true,
       {" (201)555-0134  1-201-  (201)"}},
      {"stops at the first pair applied", "(415) 9,\r\n(201) 1-201-\r\n555 666\r\n", "(201)555-0134",
       "1-201-555-0134", true,
       {" (201)555-0134  9,  (415)", " (201)555-0134  1-201-  (201)"}},
      {"first occurrence only", "555 666\r\n", "(555)555-0134", "(666)555-0134", true,
       {" (555)555-0134  666  555"}},
      {"a line beginning with a blank never applies", " (201) 1-201-\r\n", "(201)555-0134",
       "(201)555-0134", false, {" (201)555-0134  (201)  "}},
      {"a line without a blank is no pair", "(201)\r\n", "(201)555-0134",
       "(201)555-0134", false, {}},
      {"word 2 empty replaces by nothing", "(201) \r\n", "(201)555-0134", "555-0134", true,
       {" (201)555-0134    (201)"}},
      {"anything after word 2 is ignored", "(201)   1-201-  extra words\r\n", "(201)555-0134",
       "1-201-555-0134", true, {" (201)555-0134  1-201-  (201)"}},
      {"### lines are read forwards", "(201) 1-201- ###\r\n", "(201)555-0134",
       "1-201-555-0134", true, {" (201)555-0134  1-201-  (201)"}},
      {"longer than a phone field is kept whole", "(201) 9,,,,1-201-\r\n", "(201)555-0134",
       "9,,,,1-201-555-0134", true, {" (201)555-0134  9,,,,1-201-  (201)"}},
      {"lines ended by LF alone", "(415) 9,\n(201) 1-201-\n", "(201)555-0134", "1-201-555-0134", true,
       {" (201)555-0134  9,  (415)", " (201)555-0134  1-201-  (201)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    WriteFile("TRANSLAT.TXT", c.translat);
    const OldStyleTranslation t = OldStyle(env.console(), MakePhoneField(c.number));
    EXPECT_EQ(t.applied, c.translated);
    EXPECT_EQ(t.number, c.phone_text);
    EXPECT_EQ(env.LogMessages(), c.log);
    EXPECT_EQ(env.StatusWindowText(), c.translated ? "  Translated to " + std::string(c.phone_text) + "|" : "");
  }
}

TEST(TranslateTest, DeTranslation) {
  struct {
    const char* what;
    const char* translat;
    const char* phone_text;
    const char* result;  // the number afterwards
    bool changed;
    Lines pair_lines;  // the log lines after the task line
  } cases[] = {
      {"dial form back to the stored shape", "(201) 1-201-\r\n", "1-201-555-0134", "(201)555-0134", true,
       {" 1-201-555-0134  (201)  1-201-", " 1-201-555-0134 De-Translated to (201)555-0134."}},
      // A number in the stored shape is never read backwards: the table is
      // not even opened.
      {"a canonical number is left alone", "(514)555- 555-\r\n", "(514)555-0134", "(514)555-0134", false, {}},
      {"whatever its other characters", "X 555\r\n", "(201)555-01X4", "(201)555-01X4", false, {}},
      {"a near miss is still read", "(201) 1-201-\r\n(514) 514\r\n", "(514)555-01345", "((514))555-01345", true,
       {" (514)555-01345  (201)  1-201-", " (514)555-01345  (514)  514",
        " (514)555-01345 De-Translated to ((514))555-01345."}},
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
    WriteFile("translat.TXT", c.translat);
    const DeTranslation back = ReadBack(env.console(), c.phone_text, "0A");
    EXPECT_EQ(back.number, c.result);
    EXPECT_EQ(back.changed, c.changed);
    Lines log = {" 0A"};
    log.insert(log.end(), c.pair_lines.begin(), c.pair_lines.end());
    EXPECT_EQ(env.LogMessages(), log);
    EXPECT_EQ(env.StatusWindowText(),
              c.changed ? std::string(c.phone_text) + " De-Translated to " + c.result + ".|" : "");
  }
}

TEST(TranslateTest, DeTranslateWithoutTable) {
  Env env;
  const DeTranslation back = ReadBack(env.console(), "1-201-555-0134");
  EXPECT_FALSE(back.changed);
  EXPECT_EQ(back.number, "1-201-555-0134");
  // Without /T the task line holds the stamp and a blank only.
  EXPECT_EQ(env.LogMessages(), Lines{" "});
  EXPECT_EQ(env.StatusWindowText(), "Can't find your OLD STYLE translation file, TRANSLAT.TXT|");
}

TEST(TranslateTest, BinaryAndHugeTablesAreHarmless) {
  Env env;
  // Lines far longer than a text, NULs and lines ended every way: every rule
  // is read as its first 255 characters and none of them applies.
  std::string junk;
  for (int i = 0; i < 2000; ++i) junk += std::string(300, 'x') + '\0' + "\n" + std::string(300, 'y') + " 1- $\r\n\r";
  WriteFile("callxlat.txt", junk);
  const Translation t = Translated(env.console(), MakePhoneField("(201)555-0134"), env.rules);
  EXPECT_EQ(t.dial, "1-201-555-0134");
  EXPECT_TRUE(t.distance.long_distance);
}

// A table that is there but cannot be read is a fault of the set-up: the run
// stops with the I/O error code before anything is dialled, instead of going
// on as if the table were missing.
TEST(TranslateTest, UnreadableTablesAreAnIoErrorStop) {
  for (const char* table : {"callxlat.txt", "translat.txt"}) {
    SCOPED_TRACE(table);
    Env env;
    std::filesystem::create_directory(table);
    EXPECT_EQ(testenv::ExitCodeOfFault(env.console(),
                                       Translated(env.console(), MakePhoneField("(201)555-0134"), env.rules).fault),
              100);
  }
  Env env;
  std::filesystem::create_directory("translat.txt");
  EXPECT_EQ(testenv::ExitCodeOfFault(env.console(), ReadBack(env.console(), "1-201-555-0134").fault), 100);
}

}  // namespace
}  // namespace vortane
