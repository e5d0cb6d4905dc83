// The verdict on one number against a small folder of tables, and the
// promise that it writes nothing.
#include "vortsim/number_verdict.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/record_test_support.h"
#include "console/console_test_support.h"
#include "platform/child_test_support.h"
#include "platform/program_run_test_support.h"

namespace vortane {
namespace {

using testenv::ConsoleTestEnv;
using testenv::MakeRecord;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;
using testenv::WriteRecords;

// A BBS in area 201 with every table: one bad exchange, one other user, a PBX
// prefix for the home area and long distance for the rest.
void SmallFolder(const std::string& extra_config = "") {
  WriteFile("vortane.cfg", "AREA 201\r\nUSERFILE user.bbs\r\nINFO lastuser.bbs\r\n" + extra_config);
  WriteFile("number.bad", "\r\n(201)555-6###\r\n911\r\n");
  WriteFile("callxlat.txt", "1-201-555- 9,555-\r\n1-201-\r\n\r\n1- 9,1- $\r\n");
  WriteRecords("user.bbs", {MakeRecord("MARC TREMBLAY", "(201)555-0134"), MakeRecord("JANE ROE", "(201)555-0177"),
                            MakeRecord("ANN LEE", "201 555 0188")});
  WriteRecords("lastuser.bbs", {MakeRecord("MARC TREMBLAY", "(201)555-0134")});
}

TEST(NumberVerdictTest, EachStepSaysWhy) {
  struct Case {
    const char* number;
    int code;
    std::vector<std::string> lines;  // each appears in the report
  } cases[] = {
      {"201 555 0134", 0,
       {"Caller: MARC TREMBLAY\n", "Repaired: (201)555-0134 (rebuilt from its digits)\n",
        "Bad-number list: not listed\n", "Duplicates: none in USER.BBS\n",
        "Translation: CALLXLAT.TXT line 1 applies: \"1-201-555- 9,555-\"\n", "Dial string: 9,555-0134\n",
        "Distance: local: the rule has no $ marker (LD is off)\n", "Outcome: exit code 0, calls back: ATDT9,555-0134\n"}},
      {"(201)444-1234", 0,
       {"Repaired: not needed, (201)444-1234 passes as it is\n", "CALLXLAT.TXT line 2 applies: \"1-201-\"\n",
        "Dial string: 444-1234\n"}},
      {"(201)555-6543", 3,
       {"Bad-number list: NUMBER.BAD line 2 matches: \"(201)555-6###\"\n",
        "Outcome: exit code 3, the number is listed as bad"}},
      {"201-555-0177", 4, {"Duplicates: \"JANE ROE\" (record 1)\n", "Outcome: exit code 4, another user"}},
      // The empty line 3 is no rule, so line 4 decides.
      {"(415)555-0134", 5,
       {"CALLXLAT.TXT line 4 applies: \"1- 9,1- $\"\n", "Dial string: 9,1-415-555-0134\n",
        "Distance: long distance: the rule's marker begins with $ (LD is off)\n", "Outcome: exit code 5, long distance"}},
      {"555-12", 0,
       {"Repaired: cannot be repaired; the caller would be asked to type the number again\n",
        "Outcome: exit code 0, the caller would be asked for the number"}},
      // Another user's number written another way is the same number.
      {"(201)555-0188", 4, {"Duplicates: \"ANN LEE\" (record 2)\n"}},
      // What is no well-formed number is never dialled: the caller is asked.
      {"1-800-FLOWERS", 0,
       {"Repaired: cannot be repaired", "Translation: none until the caller has typed a complete number\n",
        "Outcome: exit code 0, the caller would be asked for the number"}},
      {"call me later", 0, {"Repaired: cannot be repaired", "Outcome: exit code 0, the caller would be asked"}},
      {"(415)555-013456", 0, {"Repaired: cannot be repaired", "Outcome: exit code 0, the caller would be asked"}},
      {"1 (212) 555-0134", 0, {"Repaired: cannot be repaired", "Outcome: exit code 0, the caller would be asked"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    ConsoleTestEnv env;
    Console& console = env.console();
    SmallFolder();
    std::string report;
    EXPECT_EQ(NumberVerdict(console, c.number, {}, &report), c.code);
    for (const std::string& line : c.lines) EXPECT_NE(report.find(line), std::string::npos) << line << report;
  }
}

// An AREA that is no area code is not put in front of a seven-digit number:
// the earlier value stays.
TEST(NumberVerdictTest, AnAreaThatIsNoAreaCodeIsNotUsed) {
  ConsoleTestEnv env;
  Console& console = env.console();
  SmallFolder("AREA (415)\r\n");
  std::string report;
  EXPECT_EQ(NumberVerdict(console, "555-0134", {}, &report), 0);
  EXPECT_NE(report.find("Repaired: (201)555-0134 (rebuilt from its digits)\n"), std::string::npos) << report;
}

TEST(NumberVerdictTest, TheOldMethodAndItsExchangeList) {
  ConsoleTestEnv env;
  Console& console = env.console();
  SmallFolder("LD\r\n");
  std::filesystem::remove("callxlat.txt");
  WriteFile("translat.txt", "(201) 1-201-\r\n");
  WriteFile("call_ld.lst", "123\r\n556 across the lake\r\n");
  std::string report;
  EXPECT_EQ(NumberVerdict(console, "(201)556-0134", {}, &report), 0);
  for (const char* line : {"Translation: TRANSLAT.TXT line 1 applies: \"(201) 1-201-\"\n",
                           "Dial string: 1-201-556-0134\n",
                           "Distance: long distance: exchange 556 of the home area is listed in CALL_LD.LST, line 2 "
                           "(LD is on)\n"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << report;
  }
}

// Where a run would stop on its set-up before it screens the number, that is
// the outcome, with the run's exit code: the port first, then the last-caller
// file. The tables' steps are still shown.
TEST(NumberVerdictTest, ASetUpFaultIsTheOutcome) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::function<void()> make;  // changes to the small folder
    bool as_nobody;
    int code;
    const char* outcome;
  } cases[] = {
      {"no last-caller file", {}, [] { unlink("lastuser.bbs"); }, false, 1, "LASTUSER.BBS not found"},
      {"/T2 without its file", {"/T2"}, nullptr, false, 1, "LASTUS02.BBS not found"},
      {"a short last-caller file", {}, [] { WriteFile("lastuser.bbs", "short"); }, false, 1,
       "lastuser.bbs: shorter than one 180-byte record"},
      {"a directory in its place", {}, [] { unlink("lastuser.bbs"); mkdir("lastuser.bbs", 0755); }, false, 1,
       "lastuser.bbs: Is a directory"},
      {"an unreadable last-caller file", {}, [] { chmod("lastuser.bbs", 0); }, true, 1,
       "lastuser.bbs: Permission denied"},
      {"a last-caller file that cannot be written back", {}, [] { chmod(".", 0555); }, true, 100,
       "I/O error on lastuser.bbs: Permission denied (the record could not be written back)"},
      {"/P3", {"/P3"}, nullptr, false, 7, "only COM1 and COM2 are supported (port 3)"},
      {"PORT 0, and no last-caller file", {}, [] {
         WriteFile("vortane.cfg", "AREA 201\r\nPORT 0\r\n");
         unlink("lastuser.bbs");
       }, false, 7, "only COM1 and COM2 are supported (port 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleTestEnv env;
    Console& console = env.console();
    chmod(".", 0755);
    SmallFolder();
    if (c.make) c.make();
    std::string report;
    int code = -1;
    {
      testenv::Unprivileged as_nobody(c.as_nobody);
      ASSERT_TRUE(as_nobody.ok());
      code = NumberVerdict(console, "201 555 0134", c.switches, &report);
    }
    chmod(".", 0755);
    EXPECT_EQ(code, c.code) << report;
    const std::string outcome = "Outcome: exit code " + std::to_string(c.code) +
                                ", the run stops before it screens the number: " + c.outcome + "\n";
    EXPECT_NE(report.find(outcome), std::string::npos) << outcome << report;
    EXPECT_NE(report.find("Dial string: 9,555-0134\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("calls back"), std::string::npos) << report;
  }
}

// Every file of the folder, with its bytes.
std::map<std::string, std::string> Folder() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    files[e.path().filename().string()] = e.is_regular_file() ? ReadFile(e.path().string()) : "(not a file)";
  }
  return files;
}

int RunVortsim(const std::vector<std::string>& args) { return testenv::RunProgram(VORTSIM_BIN, args).exit_code; }

// Not even the log, the trace or a repaired record: the folder is byte for
// byte as it was, whatever the verdict, with /D and /T too.
TEST(NumberVerdictTest, VortsimWritesNothingAndExitsWithTheVerdict) {
  ConsoleTestEnv env;
  SmallFolder();
  WriteRecords("lastus01.bbs", {MakeRecord("MARC TREMBLAY", "201 555 0134")});
  const auto before = Folder();
  EXPECT_EQ(RunVortsim({"--number", "201 555 0134", "/D", "/T1"}), 0);
  EXPECT_EQ(RunVortsim({"--number", "(201)555-6543"}), 3);
  EXPECT_EQ(RunVortsim({"--number", "(201)555-0177"}), 4);
  EXPECT_EQ(RunVortsim({"--number", "(415)555-0134"}), 5);
  EXPECT_EQ(RunVortsim({"--number"}), 64);
  EXPECT_EQ(Folder(), before);
}

}  // namespace
}  // namespace vortane
