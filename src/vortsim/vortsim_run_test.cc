// Runs of the built vortsim program in a temporary directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <spawn.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "core/user_record.h"
#include "console/console_test_support.h"
#include "platform/child_test_support.h"
#include "platform/pty_test_support.h"
#include "sim/demo_records.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that vortsim gets
// the test's own environment.
extern char** environ;

namespace vortane {
namespace {

using testenv::FileExists;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

// An exit_code of -1 means the program did not exit by itself, for example because a signal killed
// it.
struct SimRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs build/vortsim with `args` in the current directory, standard input from
// /dev/null; SIGTERM is sent as soon as the file `signal_when` exists.
SimRun RunVortsim(std::vector<std::string> args, const char* signal_when = nullptr) {
  std::vector<char*> argv;
  // The program's name has to go in before the pointers are taken: argv points into the strings of
  // args, and a later insert could move them.
  args.insert(args.begin(), VORTSIM_BIN);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Output goes to files, not pipes, so the child cannot block on a full pipe while this function
  // only waits for it.
  posix_spawn_file_actions_addopen(&fa, 1, ".vortsim.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, ".vortsim.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, VORTSIM_BIN, &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  if (signal_when) {
    // At most 1000 waits of 5 ms, about 5 seconds. The signal is sent after that even if the file
    // never appeared, so waitpid is not left waiting for a run that goes on by itself.
    for (int i = 0; i < 1000 && !FileExists(signal_when); ++i) usleep(5000);
    kill(pid, SIGTERM);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  SimRun r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(".vortsim.out");
  r.err = ReadFile(".vortsim.err");
  // Removed after reading, so that tests which list the folder see just their own files and those
  // vortsim made.
  std::remove(".vortsim.out");
  std::remove(".vortsim.err");
  return r;
}

// A caller whose number needs no repair, in lastuser.bbs.
void WriteCaller() {
  UserRecord r{};
  StoreText(&r, field::kName, "MARC TREMBLAY");
  StoreText(&r, field::kPhone, "(514)555-0134");
  StoreText(&r, field::kPassword, "SECRET");
  SetLevel(&r, 10);
  // The whole record is written with its length given, since its zero bytes would end a C string.
  WriteFile("lastuser.bbs", std::string(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize));
}

TEST(VortsimRunTest, ScenarioErrorNamesTheLineAndRunsNothing) {
  TestEnv env;
  WriteFile("vortane.cfg", "");
  WriteFile("bad.scn", "carrier\n# a comment\ndial 4000 result BUSY\n");
  SimRun r = RunVortsim({"--sent", "sent.bin", "bad.scn", "/D"});
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_EQ(r.err, "bad.scn:3: 'result' needs a text in double quotes (found 'BUSY')\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testenv::FolderNames(), (std::set<std::string>{"bad.scn", "vortane.cfg"}));
}

TEST(VortsimRunTest, MissingScenario) {
  TestEnv env;
  WriteFile("vortane.cfg", "");
  SimRun r = RunVortsim({"missing.scn"});
  EXPECT_EQ(r.exit_code, 66);
  EXPECT_EQ(r.err, "vortsim: cannot open missing.scn: No such file or directory\n");
  // The configuration is there and valid to read, so the missing scenario alone has to stop the
  // run before it opens a log.
  EXPECT_EQ(testenv::FolderNames(), std::set<std::string>{"vortane.cfg"});
}

TEST(VortsimRunTest, WrongCommandLines) {
  TestEnv env;
  WriteFile("s.scn", "");
  // In order: a day February does not have, an hour past 23, month and day without leading zeros,
  // no date at all, an option without its value, no scenario, an unknown option, and an empty file
  // name.
  const std::vector<std::string> cases[] = {
      {"--start", "2024-02-30 10:00:00", "s.scn"},
      {"--start", "1991-03-05 24:00:00", "s.scn"},
      {"--start", "1991-3-5 12:00:00", "s.scn"},
      {"--start", "yesterday", "s.scn"},
      {"--start"},
      {},
      {"--frobnicate", "s.scn"},
      {"--sent", "", "s.scn"},
  };
  for (const auto& args : cases) {
    SimRun r = RunVortsim(args);
    EXPECT_EQ(r.exit_code, 64) << ::testing::PrintToString(args);
    // The leading line break in the searched text requires that a message of its own stands before
    // the usage line.
    EXPECT_NE(r.err.find("\nusage: vortsim [--real-time] [--start \"YYYY-MM-DD HH:MM:SS\"] [--sent FILE] "
                         "[--transcript FILE] SCENARIO [SWITCH...]\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(testenv::FolderNames(), std::set<std::string>{"s.scn"});
  // A --start of 29 February in a leap year is a date.
  WriteFile("vortane.cfg", "");
  // The refused command lines needed neither a configuration nor a caller, but this one really
  // runs and needs both.
  WriteCaller();
  SimRun r = RunVortsim({"--start", "2024-02-29 23:59:58", "s.scn"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The log writes the year as years since 1900, so 2024 appears as 124 and 1991 as 91.
  EXPECT_NE(r.out.find("  124/2/29  23:59:58 =-=-=-=-=-=-= Vortane  v2.01\u03b5 =-=-=-=-=-=-=\n"), std::string::npos)
      << r.out;
}

TEST(VortsimRunTest, HelpAndVersionTouchNothing) {
  TestEnv env;
  SimRun help = RunVortsim({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: vortsim [--real-time]")) << help.out;
  for (const char* word : {"--real-time", "--start", "--sent", "--transcript", "vortsim(1)"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  // story.scn does not exist here; the version is printed without looking for it, and exit code 0
  // shows that.
  SimRun version = RunVortsim({"--version", "story.scn"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "vortsim 2.01\n");
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(testenv::FolderNames().empty());
}

TEST(VortsimRunTest, RunWithoutCarrier) {
  TestEnv env;
  WriteFile("vortane.cfg", "WAIT 5\r\nRETRY 1\r\n");
  WriteCaller();
  WriteFile("quiet.scn", "# nobody on line, and the modem answers no dial\n");
  // This is the real clock. The waits of WAIT and RETRY pass in simulated time, so the whole run
  // has to finish within a few real seconds.
  auto start = std::chrono::steady_clock::now();
  SimRun r = RunVortsim({"--start", "1991-03-05 12:00:00", "--sent", "sent.bin", "--transcript", "line.txt",
                         "quiet.scn", "/D"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no real waiting";
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("Exit code 0: normal end")) << r.out;
  EXPECT_NE(r.out.find("\n  91/3/5  12:00:00 =-=-=-=-=-=-= Vortane  v2.01\u03b5 =-=-=-=-=-=-=\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" Failed to Connect!\n"), std::string::npos) << r.out;
  // Hanging up is the last thing sent to the modem, even though no call was ever connected.
  EXPECT_TRUE(ReadFile("sent.bin").ends_with("ATH1M0\r"));
  // The transcript spells the carriage return as a backslash and an r, while sent.bin holds the
  // byte itself.
  EXPECT_NE(ReadFile("line.txt").find("sent \"ATH1M0\\r\""), std::string::npos);
  // The run's own files are there: the log and the trace.
  EXPECT_TRUE(ReadFile("vortane.log").ends_with(" Failed to Connect!\r\n"));
  EXPECT_TRUE(FileExists("vortane.deb"));
}

TEST(VortsimRunTest, AStopSignalEndsARealTimeRunWithItsReport) {
  TestEnv env;
  WriteFile("vortane.cfg", "");
  WriteCaller();
  WriteFile("quiet.scn", "");
  auto start = std::chrono::steady_clock::now();
  // The log is opened once the run handles stop signals.
  SimRun r = RunVortsim({"--real-time", "quiet.scn"}, "vortane.log");
  // If the log never appeared, the helper would poll for about 5 seconds, so this limit also fails
  // a run that does not get as far as its log.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // 128 plus 15, the number of SIGTERM. The program catches the signal and exits by itself; killed
  // outright it would give -1 here.
  EXPECT_EQ(r.exit_code, 143);
  EXPECT_TRUE(r.out.starts_with("Exit code 143: stopped by signal 15 (SIGTERM).\n")) << r.out;
  EXPECT_NE(r.out.find("Log lines written by this run (vortane.log):\n"), std::string::npos) << r.out;
}

// Each piece appears in `text`, in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  // The search goes on behind the last match, so a piece listed twice must really occur twice: the
  // two ATDT555-0134 entries of the demo story stand for two dial commands.
  size_t at = 0;
  for (const std::string& piece : pieces) {
    size_t found = text.find(piece, at);
    EXPECT_NE(found, std::string::npos) << "missing after byte " << at << ": " << piece;
    // Without a match there is no place to go on from, and the later pieces would only add
    // misleading failures.
    if (found == std::string::npos) return;
    at = found + piece.size();
  }
}

// The demo folder with its records, in the current directory.
void DemoFolder() {
  // Copies what is inside the demo folder, not the folder itself, so the files lie where vortsim
  // looks for them. The function returns void because ASSERT_TRUE demands that, and a failure
  // there ends this function but not the test that called it.
  std::filesystem::copy(VORTANE_SOURCE_DIR "/demo", ".", std::filesystem::copy_options::recursive);
  std::string error;
  ASSERT_TRUE(WriteDemoRecords(".", &error)) << error;
}

// The prompt together with the caller's Y, which the program sends back to the line.
const std::string kAskName = "\n\rHello, we're back again huh? Is your name\n\rMARC TREMBLAY [y,n] ? Y\n\r";

TEST(VortsimRunTest, TheDemoStory) {
  TestEnv env;
  DemoFolder();
  SimRun r = RunVortsim({"--sent", "sent.bin", "story.scn"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The pieces follow the report's layout: first the exit code and the dial commands, then the log
  // lines, then the changes in the record. A piece moved to another section would not be found.
  ExpectInOrder(r.out, {"Exit code 0", "ATDT555-0134", "ATDT555-0134", " Bad Format `514 555 0134' changed to (514)555-0134.",
                        " Retry #1", " Retry #2, last attempt was BUSY.", " Connected!", " Userfile updated.",
                        "phone: \"514 555 0134\" -> \"(514)555-0134\"", "keys: 1 -> 1 2 3", "level: 10 -> 20"});
  // Every byte to the line, in order: the first call, the modem set-up and the
  // two attempts, the second call.
  ExpectInOrder(ReadFile("sent.bin"),
                {"Vortane  v2.01\xEE\n\r\n\r", "Press ENTER to continue...\r\n\rThanks!\n\r",
                 "Checking for dups...Please wait!\n\r", "Get ready, we will call you back in a few secs...\n\r",
                 "ATZ\rATS7=45\r", "ATDT555-0134\r", "ATH0\r", "ATDT555-0134\r", "\n\r", kAskName,
                 "\n\rPlease enter your password: ......", "\n\rPlease enter your password: ......",
                 "\f\n\r\n\rThank you!", "Press ENTER to continue...\r\n\rThanks!\n\r"});
  // What is typed at the password prompt goes back to the line as dots, so neither spelling may
  // show up among the bytes sent.
  EXPECT_EQ(ReadFile("sent.bin").find("secert"), std::string::npos);
  EXPECT_EQ(ReadFile("sent.bin").find("SECRET"), std::string::npos);
  // Every rule of the story is used.
  EXPECT_EQ(r.out.find("never used"), std::string::npos) << r.out;
}

// How often `part` occurs in `text`.
int Count(const std::string& text, const std::string& part) {
  // The search moves on by one character, so overlapping matches count as well: "aa" occurs twice
  // in "aaa".
  int n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// A terminal that sends CR LF for ENTER, at 2400 bps (the LF 4 ms behind its
// CR), and a caller who presses ENTER after the "Y": the right password is
// taken at the first attempt.
TEST(VortsimRunTest, CrLfAndAnEarlyEnterCostNoPasswordAttempt) {
  TestEnv env;
  DemoFolder();
  // At 2400 bps a character of ten bits takes about 4 ms, hence the 300 and 304 in the two
  // password rules. The first sends the CR of the early ENTER, the second its LF together with the
  // password and the final CR.
  WriteFile("crlf.scn",
            "carrier\n"
            "when \"Press ENTER to continue...\\r\" after 300 send \"\\r\\n\" every\n"
            "dial 0 echo, 3000 result \"CONNECT 2400\", 8000 carrier\n"
            "when \"[y,n] ? \" after 700 send \"Y\"\n"
            "# The ENTER after the Y: its CR, then its LF with the password and the next CR.\n"
            "when \"password: \" contains after 300 send \"\\r\"\n"
            "when \"password: \" after 304 send \"\\nsecret\\r\" every\n");
  SimRun r = RunVortsim({"--sent", "sent.bin", "crlf.scn"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ExpectInOrder(r.out, {" Connected!", " Userfile updated.", "level: 10 -> 20"});
  const std::string sent = ReadFile("sent.bin");
  // One prompt in all: the early CR LF was not taken as an empty password, which would have
  // brought a second prompt.
  EXPECT_EQ(Count(sent, "Please enter your password: "), 1) << sent;
  // Six dots for the six letters of the password, and the form feed right behind them shows that
  // it was accepted there and then.
  ExpectInOrder(sent, {"\n\rPlease enter your password: ......\f"});
}

// A rule whose text has a typing mistake never fires: the report names it and
// its line, and a dial line no attempt took.
TEST(VortsimRunTest, ScenarioLinesNeverUsedAreListed) {
  TestEnv env;
  DemoFolder();
  WriteFile("typo.scn",
            "carrier\n"
            "when \"Press ENTER to continue...\\r\" after 300 send \"\\r\" every\n"
            "dial 0 echo, 3000 result \"CONNECT 2400\", 8000 carrier\n"
            "dial 4000 result \"BUSY\"\n"
            "when \"[y,n] ? \" after 700 send \"Y\"\n"
            "\n"
            "when \"pasword: \" after 900 send \"secret\\r\"\n");
  SimRun r = RunVortsim({"typo.scn"});
  EXPECT_EQ(r.exit_code, 6) << r.out;
  // The section must be the very end of the report, so nothing may be printed behind it.
  EXPECT_TRUE(r.out.ends_with("Scenario lines never used:\n"
                              "  line 4: dial\n"
                              "  line 7: when \"pasword: \"\n"))
      << r.out;
}

// A setting that is not a number is named on standard error (the output is no
// terminal), in the log, and the setting keeps its value: WAIT stays 45.
TEST(VortsimRunTest, ASettingThatIsNoNumberIsNamed) {
  TestEnv env;
  DemoFolder();
  const std::string cfg = ReadFile("vortane.cfg");
  const int line = Count(cfg, "\n") + 1;
  WriteFile("vortane.cfg", cfg + "WAIT 45s\r\n");
  SimRun r = RunVortsim({"--sent", "sent.bin", "story.scn"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string named =
      "Not a number, vortane.cfg line " + std::to_string(line) + " ignored: WAIT 45s (WAIT stays 45)";
  // The whole of standard error is compared, so the message must come once and alone.
  EXPECT_EQ(r.err, named + "\n");
  EXPECT_NE(r.out.find(" " + named + "\n"), std::string::npos) << r.out;
  // The WAIT value reaches the modem in its S7 register, which proves that the old 45 was really
  // used and not just named in the message.
  EXPECT_NE(ReadFile("sent.bin").find("ATS7=45\r"), std::string::npos);
}

// An escape sequence in the caller's record reaches neither the log nor the
// trace: its bytes are blanks there, and the lines keep their length.
TEST(VortsimRunTest, ControlCharactersNeverReachTheLogOrTheTrace) {
  TestEnv env;
  DemoFolder();
  std::string record = ReadFile("lastuser.bbs");
  // Two terminal sequences inside the name, cursor up and erase line, which could rewrite earlier
  // lines when the log is shown on a terminal.
  const std::string name = "MARC\x1b[1A\x1b[2K TREMBLAY";
  // As many bytes are replaced as are put in, so the record keeps its size and the fields behind
  // the name stay in place.
  record.replace(0, name.size(), name);
  WriteFile("lastuser.bbs", record);
  // The caller's own record in the user file, which holds the same number.
  std::string users = ReadFile("user.bbs");
  const size_t own = users.find("MARC TREMBLAY");
  ASSERT_NE(own, std::string::npos);
  // The same name has to stand in both files, again without changing the length, or the records
  // behind it would shift.
  users.replace(own, name.size(), name);
  WriteFile("user.bbs", users);
  WriteFile("quiet.scn", "carrier\nwhen \"Press ENTER to continue...\\r\" after 300 send \"\\r\" every\n");
  SimRun r = RunVortsim({"quiet.scn", "/D"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string log = ReadFile("vortane.log"), trace = ReadFile("vortane.deb");
  // Each escape byte has become one blank, while the harmless rest of the sequence, such as "[1A",
  // stays readable.
  EXPECT_NE(log.find("Calling back `MARC [1A [2K TREMBLAY'"), std::string::npos) << log;
  for (const std::string* file : {&log, &trace}) {
    for (size_t i = 0; i < file->size(); ++i) {
      // Plain char may be signed; without the cast a byte of 0x80 or more could be negative and
      // count as a control character.
      const unsigned char c = static_cast<unsigned char>((*file)[i]);
      // A CR counts as a line end only with an LF behind it, and an LF only with a CR before it.
      // Either one alone is reported like other control characters.
      const bool line_end = (c == '\r' && i + 1 < file->size() && (*file)[i + 1] == '\n') ||
                            (c == '\n' && i > 0 && (*file)[i - 1] == '\r');
      if (line_end) continue;
      EXPECT_FALSE(c < 0x20 || c == 0x7F) << "byte " << static_cast<int>(c) << " at " << i;
    }
  }
}

TEST(VortsimRunTest, WrongPasswordEndsWithCode6AndTheRecordKeepsItsLevel) {
  TestEnv env;
  DemoFolder();
  WriteFile("wrong.scn",
            "carrier\n"
            "when \"Press ENTER to continue...\\r\" after 300 send \"\\r\" every\n"
            "dial 0 echo, 6000 result \"CONNECT 2400\", 8000 carrier\n"
            "when \"[y,n] ? \" after 700 send \"Y\"\n"
            "when \"password: \" after 900 send \"guess\\r\" every\n");
  SimRun r = RunVortsim({"--sent", "sent.bin", "wrong.scn", "/E"});
  EXPECT_EQ(r.exit_code, 6) << r.out;
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), std::string("\xB8\x06\x4C\xCD\x21", 5)) << "the rehearsal leaves it too";
  // The corrected phone number is kept although the password was wrong; only the level must stay
  // as it was, which the next check covers.
  ExpectInOrder(r.out, {"Exit code 6", " Connected!", " Wrong password. Userfile NOT updated!", "phone:"});
  EXPECT_EQ(r.out.find("level:"), std::string::npos);
  // The rule answers every prompt with "guess", five letters and so five dots. Three prompts, then
  // the farewell text and the hang-up: the third wrong answer ends the call.
  ExpectInOrder(ReadFile("sent.bin"),
                {kAskName, "\n\rPlease enter your password: .....", "\n\rPlease enter your password: .....",
                 "\n\rPlease enter your password: .....",
                 "\n\rIt seems you can not re-enter the BBS since you do not remember your \n\r"
                 "password. IF you want to get validated, please call back the BBS and \n\rtry again.",
                 "ATH0\r"});
  EXPECT_EQ(ReadFile("sent.bin").find("guess"), std::string::npos);
}

TEST(VortsimRunTest, LongDistanceCallerIsValidatedThenCut) {
  TestEnv env;
  DemoFolder();
  // LD permits long distance calls. Without it a number in another area ends the run with code 5
  // and no dialling.
  WriteFile("vortane.cfg", ReadFile("vortane.cfg") + "LD\r\n");
  WriteFile("ld.scn",
            "carrier\n"
            "when \"Press ENTER to continue...\\r\" after 300 send \"\\r\" every\n"
            "dial 0 echo, 6000 result \"CONNECT 2400\", 8000 carrier\n"
            "when \"[y,n] ? \" after 700 send \"Y\"\n"
            "when \"password: \" after 900 send \"secret\\r\"\n");
  // The caller lives in another area.
  std::string record = ReadFile("lastuser.bbs");
  // The phone field starts at byte 93. The new number has the same 12 characters as the demo's
  // "514 555 0134", so nothing else in the record moves.
  record.replace(93, 12, "418 555 0134");
  WriteFile("lastuser.bbs", record);
  SimRun r = RunVortsim({"--sent", "sent.bin", "ld.scn"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The line cut after the farewell is no failed call-back.
  ExpectInOrder(r.out, {"ATDT1-418-555-0134", " Telephone number being dialed is 1-418-555-0134.", " Userfile updated.",
                        "level: 10 -> 20"});
  EXPECT_EQ(r.out.find("Failed to Connect!"), std::string::npos) << r.out;
  // The record is raised and the farewell sent before the line is cut with ATH0, so the caller
  // still learns of the new access.
  ExpectInOrder(ReadFile("sent.bin"), {"ATDT1-418-555-0134\r", kAskName, "\f\n\r\n\rThank you!",
                                        "Your access has been raised.", "ATH0\r", "ATH1M0\r"});
}

// The mends to the number steps, each as the caller on line would meet it in
// a copy of the demo folder.
TEST(VortsimRunTest, SoundNumbers) {
  const std::string on_line = "carrier\nwhen \"Press ENTER to continue...\\r\" after 300 send \"\\r\" every\n";
  struct Case {
    const char* what;
    const char* stored;
    std::map<std::string, std::string> files;  // written ("" removes the file)
    std::string config;                        // added to vortane.cfg
    std::string scenario;                      // after the caller on line
    int exit_code;
    std::vector<std::string> report;  // in this order in vortsim's report
    std::string absent;               // nowhere in the report
  } cases[] = {
      {"a canonical number is never de-translated", "(514)555-0134",
       {{"callxlat.txt", ""}, {"translat.txt", "(514)555- 555-\r\n"}}, "", "", 0,
       {"ATDT555-0134", " Telephone number being dialed is 555-0134."}, "De-Translated"},
      {"an old-method translation is dialled as written", "(514)555-0134",
       {{"callxlat.txt", ""}, {"translat.txt", "(514) 1-514-\r\n"}}, "", "", 0,
       {"ATDT1-514-555-0134", "ATDT1-514-555-0134"}, "no L.D."},
      {"a stray empty line of CALLXLAT.TXT is no rule", "(415)555-0134", {{"callxlat.txt", "1-514-\r\n\r\n"}}, "",
       "", 5, {"Exit code 5", " Not calling `MARC TREMBLAY' at (415)555-0134, no L.D. !"}, "ATDT"},
      {"the dial string is dialled whole", "(415)555-0134", {{"callxlat.txt", "1- 9,1- $\r\n"}}, "LD\r\n", "", 0,
       {"ATDT9,1-415-555-0134", " Telephone number being dialed is 9,1-415-555-0134."}, ""},
      {"an empty answer keeps the stored number", "555-12", {}, "", "at 60000 hangup\n", 0,
       {"Exit code 0"}, "phone:"},
      {"a silent caller is dropped after 3 minutes", "555-12", {}, "", "", 0,
       {" No keystroke for 3 minutes in the number dialogue: counted as a hang-up."}, "124"},
      {"a number typed with CR LF is taken at once", "555-12", {}, "",
       "when \"phone number: \" after 500 send \"(514)555-0177\\r\\n\"\n", 0,
       {"ATDT555-0177", "phone: \"555-12\" -> \"(514)555-0177\""}, ""},
      {"an answer ended with ENTER counts as the line drops, and the refusal names it", "(415)555-01", {}, "",
       "when \"phone number: \" after 500 send \"(415)555-0134\\r\" hangup\n", 5,
       {"Exit code 5", " Complete number ? -=> (415)555-0134.",
        " Not calling `MARC TREMBLAY' at (415)555-0134, no L.D. !", "phone: \"(415)555-01\" -> \"(415)555-0134\""},
       "Carrier lost"},
      {"a fragment is no complete number", "(415)555-01", {}, "",
       "when \"phone number: \" after 500 send \"(514)55\" hangup\n", 0,
       {" Carrier lost while the number was typed: `(514)55' is no answer.", " Failed to Connect!"},
       "Complete number"},
      {"a refusal by CALLXLAT.TXT says why", "(415)555-0134", {{"sorry.msg", "No long distance, sorry.\r\n"}}, "", "",
       5, {"Exit code 5"}, ""},
      {"an unreadable NUMBER.BAD stops the run", "(514)555-0134", {{"number.bad", "/"}}, "", "", 100,
       {"Exit code 100"}, "ATDT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    DemoFolder();
    std::string record = ReadFile("lastuser.bbs");
    std::string phone(c.stored);
    phone.resize(15, '\0');
    record.replace(93, 15, phone);
    WriteFile("lastuser.bbs", record);
    WriteFile("vortane.cfg", ReadFile("vortane.cfg") + c.config);
    for (const auto& [name, bytes] : c.files) {
      std::filesystem::remove(name);
      if (bytes == "/") {
        std::filesystem::create_directory(name);
      } else if (!bytes.empty()) {
        WriteFile(name, bytes);
      }
    }
    WriteFile("caller.scn", on_line + c.scenario);
    SimRun r = RunVortsim({"--sent", "sent.bin", "caller.scn"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    ExpectInOrder(r.out, c.report);
    if (!c.absent.empty()) {
      EXPECT_EQ(r.out.find(c.absent), std::string::npos) << r.out;
    }
    if (std::string(c.what) == "a refusal by CALLXLAT.TXT says why") {
      ExpectInOrder(ReadFile("sent.bin"), {"\fNo long distance, sorry.\n\rPress ENTER to continue...\r", "ATH0\r"});
    }
  }
}

// vortsim --example: the folder written, and what it refuses. An option is
// never taken for the folder's name, and nothing is written then.
TEST(VortsimRunTest, ExampleCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    // Only the beginning is compared, because some of the messages go on after it.
    std::string err_start;
  };
  const Case cases[] = {
      {{"--example"}, 64, "vortsim: --example needs the name of a new folder\n"},
      {{"--example", "--help"}, 64, "vortsim: --example needs the name of a new folder, not --help"},
      {{"--example=--help"}, 64, "vortsim: --example needs the name of a new folder, not --help"},
      {{"--example="}, 64, "vortsim: --example needs the name of a new folder\n"},
      {{"--example", "bbs", "story.scn"}, 64, "vortsim: --example takes nothing after the folder: story.scn\n"},
      {{"--example", "here"}, 73, "vortsim: here is already there; the example goes into a new folder\n"},
      {{"--example", "no/such/bbs"}, 73, "vortsim: cannot create no/such/bbs: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    TestEnv env;
    // Made for every case, not just the one that names it, so that the checks below can also show
    // that a refused command leaves an existing folder empty.
    std::filesystem::create_directory("here");
    SimRun r = RunVortsim(c.args);
    std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.exit_code, c.exit_code) << shown;
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(testenv::FolderNames(), std::set<std::string>{"here"}) << shown;
    EXPECT_EQ(testenv::FolderNames("here"), std::set<std::string>{}) << shown;
  }
}

TEST(VortsimRunTest, TheExampleFolderRehearsesTheDemoStory) {
  TestEnv env;
  // The blank in the name makes the quoting in the printed command necessary, and the equals sign
  // tries the other way of giving the folder.
  SimRun made = RunVortsim({"--example=my bbs"});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(made.err, "");
  // It says how to run it, with the folder quoted for the shell and this
  // vortsim by its full path.
  EXPECT_NE(made.out.find("    cd 'my bbs' && " + std::filesystem::canonical(VORTSIM_BIN).string() +
                          " --real-time story.scn\n"),
            std::string::npos)
      << made.out;
  // RunVortsim works in the current directory, so the move is what makes the second run use the
  // files just written.
  std::filesystem::current_path("my bbs");
  SimRun r = RunVortsim({"story.scn"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  ExpectInOrder(r.out, {"Exit code 0", " Retry #2, last attempt was BUSY.", " Userfile updated.",
                        "phone: \"514 555 0134\" -> \"(514)555-0134\"", "keys: 1 -> 1 2 3", "level: 10 -> 20"});
}

// On a terminal smaller than 80 by 25 nothing is drawn, one line on standard
// error says why, and the run sends and logs what it does on a terminal of
// the screen's size. A terminal that does not tell its size is drawn on.
TEST(VortsimRunTest, TerminalSmallerThanTheScreenGetsNothingDrawn) {
  struct Size {
    unsigned short cols, rows;
    // What is expected, not an input: whether the program draws its screen at this size.
    bool drawn;
  };
  // A size that is drawn has to come first, because its bytes and log are what the small terminals
  // are compared with. 79 by 25 and 80 by 24 each miss the limit by one, and 0 by 0 is the
  // terminal that does not tell its size.
  const Size sizes[] = {{80, 25, true}, {0, 0, true}, {60, 20, false}, {79, 25, false}, {80, 24, false}};
  std::string sent_when_drawn, log_when_drawn;
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + " by " + std::to_string(size.rows));
    TestEnv env;
    DemoFolder();
    testenv::PtyPair terminal;
    ASSERT_TRUE(terminal.ok());
    // winsize takes the rows before the columns, the other way round than Size. It is set before
    // the child starts, so the program finds the size from the beginning.
    winsize ws{size.rows, size.cols, 0, 0};
    ASSERT_EQ(ioctl(terminal.master, TIOCSWINSZ, &ws), 0);
    testenv::ChildOptions opt;
    opt.output_fd = terminal.slave;
    // Kept apart from the terminal, so that the message about the size can be compared exactly and
    // the screen holds standard output alone.
    opt.errors = "err.txt";
    // The fixed start time gives each run the same times in its log; without it the logs of two
    // runs could not be compared for equality.
    pid_t pid = testenv::StartChild(VORTSIM_BIN, {"--start", "2026-12-21 10:00:00", "--sent", "sent.bin", "story.scn"},
                                    opt);
    ASSERT_GT(pid, 0);
    std::string screen;
    // The terminal is emptied while the child runs. Its buffer is limited, and a program that
    // draws a lot would block once it is full and never end.
    testenv::ChildEnd end = testenv::WaitChild(pid, 30000, [&] { testenv::ReadAvailable(terminal.master, &screen, 5); });
    // Output written just before the end may still wait in the terminal, so it is read once more
    // after the child is gone.
    testenv::ReadAvailable(terminal.master, &screen, 20);
    EXPECT_EQ(end.exit_code, 0);
    std::string log = ReadFile("vortane.log");
    if (size.drawn) {
      EXPECT_NE(screen.find(" Program status "), std::string::npos);
      EXPECT_EQ(ReadFile("err.txt"), "");
      // The first drawn run sets the standard, and the second one leaves it alone.
      if (sent_when_drawn.empty()) {
        sent_when_drawn = ReadFile("sent.bin");
        log_when_drawn = log;
      }
      continue;
    }
    EXPECT_EQ(ReadFile("err.txt"), "The screen needs 80 by 25; this terminal is " + std::to_string(size.cols) + " by " +
                                       std::to_string(size.rows) + ", so nothing is drawn.\n");
    // Only the report, no cursor or colour sequence.
    EXPECT_TRUE(screen.starts_with("Exit code 0: ")) << screen.substr(0, 80);
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files of raw line bytes.
    EXPECT_TRUE(ReadFile("sent.bin") == sent_when_drawn);
    EXPECT_EQ(log, log_when_drawn);
  }
}

}  // namespace
}  // namespace vortane
