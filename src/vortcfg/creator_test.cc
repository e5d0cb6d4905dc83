// Scripted runs of the built vortcfg in a temporary directory, with the answers
// piped to standard input.
#include "vortcfg/creator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "config/reader.h"
#include "config/settings.h"
#include "core/text.h"
#include "platform/child_test_support.h"
#include "console/console_test_support.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

struct RunResult {
  int exit_code = -1;  // -1 when ended by a signal
  std::string out;
  std::string err;
  off_t consumed = 0;  // bytes of the input the program read
};

std::string TempFile(const std::string& bytes) {
  char name[] = "/tmp/vortcfg-io-XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return name;
}

// Runs vortcfg in the current directory with `input` as standard input.
RunResult RunVortcfg(const std::string& input) {
  const std::string in_name = TempFile(input), out_name = TempFile(""), err_name = TempFile("");
  int in_fd = open(in_name.c_str(), O_RDONLY);
  pid_t pid = fork();
  if (pid == 0) {
    int out_fd = open(out_name.c_str(), O_WRONLY | O_TRUNC);
    int err_fd = open(err_name.c_str(), O_WRONLY | O_TRUNC);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    alarm(30);  // a hang fails the test instead of holding it up
    execl(VORTCFG_BIN, "vortcfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.consumed = lseek(in_fd, 0, SEEK_CUR);
  close(in_fd);
  r.out = ReadFile(out_name);
  r.err = ReadFile(err_name);
  for (const std::string& n : {in_name, out_name, err_name}) unlink(n.c_str());
  return r;
}

// The answer lines of a script, each ended with LF.
std::string Script(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Enter at every question, with `key` at the long-distance one.
std::string EnterEverywhere(const std::string& key) {
  return Script({"", "", "", "", "", "", "", "", "", "", "", key, ""});
}

// The values of the file as the lines show them; the defaults are those of a
// run without any file.
struct FileValues {
  std::string user = "user.bbs", level = "3", keys = "0", port = "1", dial = "ATDT", hangup = "ATH0",
              info = "lastuser.bbs", init = "ATZ", wait = "30", time = "30", area = "514", retry = "3";
  bool ld = false;
  // The old file's lines as the rewrite leaves them, its settings' lines
  // with their answers, and the keywords of the settings among them, whose
  // blocks are not added behind them.
  std::vector<std::string> old = {};
  std::set<std::string> placed = {};
};

std::string ExpectedFile(const FileValues& v) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> blocks = {
      {"USERFILE", {";", "; Drive:\\path\\userfile.ext", ";", "USERFILE " + v.user, ""}},
      {"LEVEL", {";", "; Security level once validated", ";", "LEVEL " + v.level, ""}},
      {"KEYS", {";", "; Keys to set once user is validated...", ";", "KEYS " + v.keys}},
      {"PORT", {";", "; Communication Port", ";", "PORT " + v.port, ""}},
      {"DIAL", {";", "; Dial String", ";", "DIAL " + v.dial, ""}},
      {"HANGUP", {";", "; Hang-up String", ";", "HANGUP " + v.hangup, ""}},
      {"INFO", {";", "; Location of the LASTUSER file", ";", "INFO " + v.info, ""}},
      {"INIT", {";", "; Init string", ";", "INIT " + v.init, ""}},
      {"WAIT", {";", "; Carrier waiting delay", ";", "WAIT " + v.wait, ""}},
      {"TIME", {";", "; Session time", ";", "TIME " + v.time, ""}},
      {"AREA", {";", "; Your area code", ";", "AREA " + v.area, ""}},
      {"RETRY", {";", "; Number of retries", ";", "RETRY " + v.retry, ""}},
      {"LD", v.ld ? std::vector<std::string>{";", "; Allow long distance?", ";", "LD", ""}
                  : std::vector<std::string>{"; Allow long distance?", ";", "; LD", ""}},
  };
  std::vector<std::string> lines = v.old;
  for (const auto& [keyword, block] : blocks)
    if (!v.placed.contains(keyword)) lines.insert(lines.end(), block.begin(), block.end());
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Every setting of the questions.
const std::set<std::string> kAllPlaced = {"USERFILE", "LEVEL", "KEYS", "PORT",  "DIAL",  "HANGUP", "INFO",
                                          "INIT",     "WAIT",  "TIME", "AREA", "RETRY", "LD"};

// The "KEYS n" line of a written file.
std::string KeysLine(const std::string& written) {
  const std::string file = "\r\n" + written;
  size_t at = file.find("\r\nKEYS ");
  if (at == std::string::npos) return "";
  return file.substr(at + 2, file.find('\r', at + 2) - at - 2);
}

const char kEndOfInputMessage[] =
    "vortcfg: end of input before all questions were answered; vortane.cfg left unchanged.\n";

// A file in lower case holding every keyword, the ones no question asks about
// too. Its last line, KEY# 3, is what the keys are: key 3, the mask 4.
const char kLowerCaseFile[] =
    "; my settings\r\n"
    "maxilog c:\\bbs\\max.log\r\n"
    "realname=number\r\n"
    "userfile c:\\bbs\\users.bbs\r\n"
    "level 20\r\n"
    "port $2\r\n"
    "hangup ath\r\n"
    "dial atdp\r\n"
    "info c:\\bbs\\lastus.bbs\r\n"
    "init at&f\r\n"
    "wait 45\r\n"
    "time 60\r\n"
    "area 4185\r\n"
    "retry 5\r\n"
    "ld\r\n"
    "keys 129\r\n"
    "key# 3\r\n";

// kLowerCaseFile rewritten in place: the comment, MAXILOG and REALNAME=NUMBER
// as they were, each setting on its line, the keys on the line of the last
// KEY# and KEYS, the last of them, with the answers `v` gives.
std::vector<std::string> LowerCaseFileRewritten(const FileValues& v) {
  return {"; my settings", "maxilog c:\\bbs\\max.log", "realname=number", "USERFILE " + v.user, "LEVEL " + v.level,
          "PORT " + v.port, "HANGUP " + v.hangup, "DIAL " + v.dial, "INFO " + v.info, "INIT " + v.init,
          "WAIT " + v.wait, "TIME " + v.time, "AREA " + v.area, "RETRY " + v.retry, v.ld ? "LD" : "; LD",
          "KEYS " + v.keys};
}

// What vortane reads from vortane.cfg, as far as a rewrite could change it.
struct ReadByVortane {
  Settings settings;
  uint16_t port = 0;
  bool maxi_log = false, shared_log = false;
  std::string log_file;
};

ReadByVortane VortaneReads() {
  testenv::TestConsole console;
  Configuration c;
  EXPECT_FALSE(ReadSettings(console.console(), {}, &c));
  return {c.settings, c.port.number(), c.log.maxi_log, c.log.shared_log, c.log.file_name};
}

void ExpectSameReading(const ReadByVortane& a, const ReadByVortane& b) {
  EXPECT_EQ(a.settings.toggle_keys, b.settings.toggle_keys);
  EXPECT_EQ(a.settings.real_name_is_number, b.settings.real_name_is_number);
  EXPECT_EQ(a.settings.validated_level, b.settings.validated_level);
  EXPECT_EQ(a.settings.user_file, b.settings.user_file);
  EXPECT_EQ(a.settings.info_file, b.settings.info_file);
  EXPECT_EQ(a.settings.dial_string, b.settings.dial_string);
  EXPECT_EQ(a.settings.area_code, b.settings.area_code);
  EXPECT_EQ(a.settings.wait_seconds, b.settings.wait_seconds);
  EXPECT_EQ(a.settings.call_long_distance, b.settings.call_long_distance);
  EXPECT_EQ(a.port, b.port);
  EXPECT_EQ(a.maxi_log, b.maxi_log);
  EXPECT_EQ(a.shared_log, b.shared_log);
  EXPECT_EQ(a.log_file, b.log_file);
}

TEST(VortcfgRun, NoFileEnterEverywhere) {
  TestEnv env;
  RunResult r = RunVortcfg(EnterEverywhere("N"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Standard output is no terminal: no screen clearing, and no echo of the answers.
  EXPECT_EQ(r.out,
            "Vortane Config Creater, v1.61\n"
            "Valid only for Vortane up to version 1.89\n"
            "\n"
            "\n"
            "Enter COM port #(1):1\n"
            "Security level when user is validated: (3)"
            "Keys to toggle when user is validated: ()"
            "Number of seconds to wait for carrier: (30)"
            "Number of retries to connect (3): "
            "Modem INIT string: (ATZ)\n"
            "Nb of minutes the user will have for this session if he makes\n"
            "it back to the bbs: (30)\n"
            "Modem HANG-UP string: (ATH0)"
            "Dial string: (ATDT)"
            "Location of your user file (user.bbs)\n"
            "Location of your info file (lastuser.bbs)\n"
            "Do you want VORTANE to make long distance calls [Y/N] N\n"
            "Please enter your area code: (514)\n"
            "\n"
            "Thanks.. Please wait.. Creating config file...\n");
  EXPECT_EQ(ReadFile("vortane.cfg"), ExpectedFile({}));
  EXPECT_EQ(testenv::FolderNames(), std::set<std::string>{"vortane.cfg"});
  struct stat st{};
  ASSERT_EQ(stat("vortane.cfg", &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask);
}

// Enter at every question changes nothing the next run of vortane does: the
// shared log, the real name and a key given by KEY# stay as they were.
TEST(VortcfgRun, EnterEverywhereWritesTheFileBackUpperCased) {
  TestEnv env;
  WriteFile("vortane.cfg", kLowerCaseFile);
  const ReadByVortane before = VortaneReads();
  RunResult r = RunVortcfg(EnterEverywhere("y"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  for (const char* shown : {"\n\nReading existing VORTANE.CFG.\n\nEnter COM port #(2):2\n",
                            "validated: (20)", "validated: (3)", "carrier: (45)", "connect (5): ",
                            "INIT string: (AT&F)\n", "bbs: (60)\n", "HANG-UP string: (ATH)",
                            "Dial string: (ATDP)", "user file (C:\\BBS\\USERS.BBS)\n",
                            "info file (C:\\BBS\\LASTUS.BBS)\n", "[Y/N] Y\n", "area code: (418)\n"})
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
  // The port as its decimal number, the keys as the mask of key 3; the
  // comment, MAXILOG and REALNAME=NUMBER lines as they were.
  const FileValues v = {.user = "C:\\BBS\\USERS.BBS", .level = "20", .keys = "4", .port = "2",
                        .dial = "ATDP", .hangup = "ATH", .info = "C:\\BBS\\LASTUS.BBS", .init = "AT&F",
                        .wait = "45", .time = "60", .area = "418", .retry = "5", .ld = true};
  EXPECT_EQ(ReadFile("vortane.cfg"), ExpectedFile({.old = LowerCaseFileRewritten(v), .placed = kAllPlaced}));
  ExpectSameReading(VortaneReads(), before);
  // And once more: a file vortcfg wrote is written back byte for byte.
  const std::string written = ReadFile("vortane.cfg");
  EXPECT_EQ(RunVortcfg(EnterEverywhere("y")).exit_code, 0);
  EXPECT_EQ(ReadFile("vortane.cfg"), written);
}

TEST(VortcfgRun, TypedAnswersAreWrittenAsTyped) {
  TestEnv env;
  WriteFile("vortane.cfg", kLowerCaseFile);
  RunResult r = RunVortcfg(Script({" 1 (COM1)", "100", "13", "60", "9", "atz&f1", " 90 minutes", "ath0", "atdt9,",
                             "d:\\max\\user.bbs", "d:\\max\\lastusr.bbs", "x1?Y", "5145"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("Enter COM port #(2):1\nSecurity"), std::string::npos);
  // Keys other than Y and N leave no trace on the screen.
  EXPECT_NE(r.out.find("calls [Y/N] Y\nPlease"), std::string::npos);
  const FileValues v = {.user = "d:\\max\\user.bbs", .level = "100", .keys = "5", .port = "1",
                        .dial = "atdt9,", .hangup = "ath0", .info = "d:\\max\\lastusr.bbs", .init = "atz&f1",
                        .wait = "60", .time = "90", .area = "5145", .retry = "9", .ld = true};
  EXPECT_EQ(ReadFile("vortane.cfg"), ExpectedFile({.old = LowerCaseFileRewritten(v), .placed = kAllPlaced}));
}

TEST(VortcfgRun, KeyAnswers) {
  TestEnv env;
  const std::pair<const char*, const char*> cases[] = {
      {"13", "KEYS 5"}, {"31", "KEYS 5"}, {"313", "KEYS 5"}, {"19x", "KEYS 1"},
      {"0", "KEYS 0"},  {"none", "KEYS 0"}, {"87654321", "KEYS 255"},
  };
  for (auto& [answer, line] : cases) {
    WriteFile("vortane.cfg", "KEYS 6\r\n");
    RunResult r = RunVortcfg(Script({"", "", answer, "", "", "", "", "", "", "", "", "N", ""}));
    EXPECT_EQ(r.exit_code, 0) << answer;
    EXPECT_EQ(KeysLine(ReadFile("vortane.cfg")), line) << answer;
  }
  // The next run shows the keys of the mask 5 as 31, and Enter keeps them.
  WriteFile("vortane.cfg", "");
  RunVortcfg(Script({"", "", "13", "", "", "", "", "", "", "", "", "N", ""}));
  RunResult r = RunVortcfg(EnterEverywhere("N"));
  EXPECT_NE(r.out.find("Keys to toggle when user is validated: (31)"), std::string::npos);
  EXPECT_EQ(KeysLine(ReadFile("vortane.cfg")), "KEYS 5");
}

TEST(VortcfgRun, NumericAnswersOutsideTheRuleOrRangeAreAskedAgain) {
  TestEnv env;
  RunResult r = RunVortcfg(Script({"", "abc", "70000", "-1", "$14", "", "300", "255 seconds", "x", "\t7", "",
                             "256", "", "", "", "", "", "n", ""}));
  EXPECT_EQ(r.exit_code, 0);
  const std::string level = "Security level when user is validated: (3)";
  const std::string wait = "Number of seconds to wait for carrier: (30)";
  const std::string retry = "Number of retries to connect (3): ";
  const std::string minutes =
      "Nb of minutes the user will have for this session if he makes\nit back to the bbs: (30)\n";
  const std::string again65535 = "Please enter a number from 0 to 65535.\n";
  const std::string again255 = "Please enter a number from 0 to 255.\n";
  EXPECT_NE(r.out.find(level + again65535 + level + again65535 + level + again65535 + level + "Keys"),
            std::string::npos);
  EXPECT_NE(r.out.find(wait + again255 + wait + retry + again255 + retry + "Modem"), std::string::npos);
  EXPECT_NE(r.out.find(minutes + again255 + minutes + "Modem HANG-UP"), std::string::npos);
  EXPECT_EQ(ReadFile("vortane.cfg"), ExpectedFile({.level = "20", .wait = "255", .retry = "7"}));
}

// vortane works on COM1 and COM2 alone: any other port answer is asked again,
// and so is an empty answer while the file's port is neither. The port taken
// is written in decimal.
TEST(VortcfgRun, PortAnswersOtherThan1And2AreAskedAgain) {
  TestEnv env;
  const std::string again = "Please enter 1 for COM1 or 2 for COM2.\n";
  const std::string one = "Enter COM port #(1):", none = "Enter COM port #(0):", three = "Enter COM port #(3):";
  struct Case {
    const char* file;  // nullptr: none
    std::vector<std::string> answers;
    std::string shown;  // the prompt and what follows it up to the next question
    std::string line;
  };
  const Case cases[] = {
      {nullptr, {"COM2", "3", "0", "-1", "x 2", "2"},
       one + again + one + again + one + again + one + again + one + again + one + "2\n",
       "PORT 2"},
      {nullptr, {""}, one + "1\n", "PORT 1"},
      {nullptr, {" $2 (the modem)"}, one + "2\n", "PORT 2"},
      {"PORT COM2\r\n", {"", "  ", "1"}, none + again + none + again + none + "1\n", "PORT 1"},
      {"PORT 3\r\n", {"", "2"}, three + again + three + "2\n", "PORT 2"},
      {"port 2\r\n", {""}, "Enter COM port #(2):2\n", "PORT 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.front());
    unlink("vortane.cfg");
    if (c.file) WriteFile("vortane.cfg", c.file);
    std::vector<std::string> script = c.answers;
    for (const char* rest : {"", "", "", "", "", "", "", "", "", "", "N", ""}) script.push_back(rest);
    RunResult r = RunVortcfg(Script(script));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(c.shown + "Security"), std::string::npos) << r.out;
    EXPECT_NE(("\r\n" + ReadFile("vortane.cfg")).find("\r\n" + c.line + "\r\n"), std::string::npos);
  }
  // Input that ends while the port is refused leaves no file.
  unlink("vortane.cfg");
  EXPECT_EQ(RunVortcfg(Script({"COM2"})).exit_code, 1);
  EXPECT_TRUE(testenv::FolderNames().empty());
}

// An area code answer vortane would not take is asked again: it would go in
// front of every seven-digit number. What vortane takes is written as typed.
TEST(VortcfgRun, AreaAnswersThatAreNoAreaCodeAreAskedAgain) {
  TestEnv env;
  const std::string ask = "Please enter your area code: (514)\n";
  const std::string again = "Please enter an area code: three digits, the first from 2 to 9.\n";
  RunResult r = RunVortcfg(Script({"", "", "", "", "", "", "", "", "", "", "", "N", "(415)", "41", "041", "1-415",
                                   " 415 "}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find(ask + again + ask + again + ask + again + ask + again + ask + "\nThanks"), std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile("vortane.cfg"), ExpectedFile({.area = " 415 "}));
  // The file's AREA, when it is no area code, is neither shown nor kept.
  WriteFile("vortane.cfg", "AREA (415)\r\n");
  r = RunVortcfg(EnterEverywhere("N"));
  EXPECT_NE(r.out.find(ask + "\nThanks"), std::string::npos);
  EXPECT_EQ(ReadFile("vortane.cfg"), ExpectedFile({.old = {"AREA 514"}, .placed = {"AREA"}}));
}

TEST(VortcfgRun, ValuesTheFileHoldsOutsideTheQuestionsRanges) {
  TestEnv env;
  // TIME above 255 is shown and kept by Enter; lines vortane ignores (out of
  // range, or no number) leave the default.
  // Of two LEVEL lines the last takes the answer, and the first goes.
  WriteFile("vortane.cfg", "TIME 300\r\nWAIT 300\r\nLEVEL 70000\r\nRETRY -1\r\nPORT 2\r\nLEVEL x\r\n");
  RunResult r = RunVortcfg(EnterEverywhere("N"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("bbs: (300)\n"), std::string::npos);
  EXPECT_NE(r.out.find("carrier: (30)"), std::string::npos);
  const std::set<std::string> placed = {"TIME", "WAIT", "RETRY", "PORT", "LEVEL"};
  EXPECT_EQ(ReadFile("vortane.cfg"),
            ExpectedFile({.old = {"TIME 300", "WAIT 30", "RETRY 3", "PORT 2", "LEVEL 3"}, .placed = placed}));
  // A typed 300 is refused. The defaults written by the first run now come
  // from the file, upper-cased.
  r = RunVortcfg(Script({"", "", "", "", "", "", "300", "255", "", "", "", "", "N", ""}));
  EXPECT_NE(r.out.find("Please enter a number from 0 to 255.\n"), std::string::npos);
  EXPECT_EQ(ReadFile("vortane.cfg"),
            ExpectedFile({.user = "USER.BBS", .info = "LASTUSER.BBS",
                          .old = {"TIME 255", "WAIT 30", "RETRY 3", "PORT 2", "LEVEL 3"}, .placed = placed}));
}

TEST(VortcfgRun, TheFilesLongDistanceSettingDoesNotCount) {
  TestEnv env;
  // The LD line, switched off, stays in its place as "; LD", which is the
  // place of the next answer.
  WriteFile("vortane.cfg", "LD\r\n");
  RunVortcfg(EnterEverywhere("n"));
  EXPECT_EQ(ReadFile("vortane.cfg"), ExpectedFile({.old = {"; LD"}, .placed = {"LD"}}));
  RunVortcfg(EnterEverywhere("Y"));
  EXPECT_EQ(ReadFile("vortane.cfg"),
            ExpectedFile({.user = "USER.BBS", .info = "LASTUSER.BBS", .old = {"LD"}, .placed = {"LD"}}));
}

TEST(VortcfgRun, AnyLineEndInTheScript) {
  TestEnv env;
  const std::vector<std::string> answers = {"2", "", "2", "", "", "", "", "", "", "", "", "Y", "613"};
  const std::string want = ExpectedFile({.keys = "2", .port = "2", .area = "613", .ld = true});
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::string script;
    for (const std::string& a : answers) script += a + end;
    unlink("vortane.cfg");
    RunResult r = RunVortcfg(script + "rest");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(ReadFile("vortane.cfg"), want) << "line end " << (end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
    // Nothing behind the last answer is taken from the input; the LF of a last
    // CR LF is left too, as looking for it could wait on a terminal.
    EXPECT_EQ(r.consumed, static_cast<off_t>(script.size() - (std::string(end) == "\r\n" ? 1 : 0)));
  }
  // The letter on the same line as the area code, and the last answer without a line end.
  unlink("vortane.cfg");
  EXPECT_EQ(RunVortcfg("2\n\n2\n\n\n\n\n\n\n\n\nY613").exit_code, 0);
  EXPECT_EQ(ReadFile("vortane.cfg"), want);
}

TEST(VortcfgRun, EndOfInputLeavesTheOldFile) {
  TestEnv env;
  const std::vector<std::string> all = {"2", "9", "1", "9", "9", "x", "9", "x", "x", "x", "x", "Y", "613"};
  for (size_t given = 0; given < all.size(); ++given) {
    std::vector<std::string> part(all.begin(), all.begin() + given);
    WriteFile("vortane.cfg", kLowerCaseFile);
    chmod("vortane.cfg", 0600);
    RunResult r = RunVortcfg(Script(part));
    EXPECT_EQ(r.exit_code, 1) << given;
    EXPECT_EQ(r.err, kEndOfInputMessage) << given;
    EXPECT_EQ(r.out.find("Thanks"), std::string::npos) << given;
    EXPECT_EQ(ReadFile("vortane.cfg"), kLowerCaseFile) << given;
    EXPECT_EQ(testenv::FolderNames(), std::set<std::string>{"vortane.cfg"}) << given;
  }
  // A refused number with nothing after it.
  EXPECT_EQ(RunVortcfg(Script({"", "abc"})).exit_code, 1);
  // Without a file, nothing is created.
  unlink("vortane.cfg");
  RunResult r = RunVortcfg(Script({"", "", ""}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(testenv::FolderNames().empty());
}

// Every line no question sets stays where it stood, whatever it holds:
// comments, unknown keywords, MAXILOG and REALNAME=NUMBER in any case, with
// blanks or control characters; KEY# is the place of the KEYS line of its
// mask, and LD switched off becomes "; LD".
TEST(VortcfgRun, EveryOtherLineStaysInItsPlace) {
  TestEnv env;
  WriteFile("vortane.cfg",
            "; KEY# 3\r\nLD\r\nFOO\r\n\r\n   Key#4\r\n\tLEVEL 9\r\nMaxiLog\tx\r\nREALNAME=NUMBER\r\n  maxilog\r\n");
  RunResult r = RunVortcfg(EnterEverywhere("N"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Keys to toggle when user is validated: (4)"), std::string::npos);
  EXPECT_EQ(ReadFile("vortane.cfg"),
            ExpectedFile({.old = {"; KEY# 3", "; LD", "FOO", "", "KEYS 8", "\tLEVEL 9", "MaxiLog\tx", "REALNAME=NUMBER",
                                  "  maxilog"},
                          .placed = {"KEYS", "LD"}}));
}

// An answer of blanks (spaces or tabs) is an empty answer: the value read stays.
TEST(VortcfgRun, AnAnswerOfBlanksKeepsTheValue) {
  TestEnv env;
  WriteFile("vortane.cfg", "USERFILE c:\\bbs\\users.bbs\r\nKEYS 6\r\nPORT 2\r\nDIAL ATDP\r\nAREA 418\r\n");
  RunResult r = RunVortcfg(Script({" ", "", "  ", "", "", "\t", "", " \t ", "   ", " ", "\t", "N", "  "}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile("vortane.cfg"),
            ExpectedFile({.old = {"USERFILE C:\\BBS\\USERS.BBS", "KEYS 6", "PORT 2", "DIAL ATDP", "AREA 418"},
                          .placed = {"USERFILE", "KEYS", "PORT", "DIAL", "AREA"}}));
}

TEST(VortcfgRun, AFileInCapitalsIsTheOneReplaced) {
  TestEnv env;
  WriteFile("VORTANE.CFG", "LEVEL 20\r\n");
  chmod("VORTANE.CFG", 0640);
  RunResult r = RunVortcfg(EnterEverywhere("N"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("Reading existing VORTANE.CFG."), std::string::npos);
  EXPECT_EQ(testenv::FolderNames(), std::set<std::string>{"VORTANE.CFG"});
  EXPECT_EQ(ReadFile("VORTANE.CFG"), ExpectedFile({.old = {"LEVEL 20"}, .placed = {"LEVEL"}}));
  struct stat st{};
  ASSERT_EQ(stat("VORTANE.CFG", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Whether vortane.cfg can be written is found out before the first question:
// a file that can be written neither way ends the run there, with the old
// file as it was. A folder that takes no new file, with vortane.cfg writable,
// has the file written in place.
TEST(VortcfgRun, WhetherTheFileCanBeWrittenIsKnownBeforeTheFirstQuestion) {
  struct Case {
    const char* name;
    bool directory;      // vortane.cfg is a directory
    bool file;           // vortane.cfg is a file holding LEVEL 20
    mode_t file_mode;
    bool as_nobody;      // in a folder nobody may not write
    int code;
    const char* err;
  } cases[] = {
      {"a directory in its place", true, false, 0, false, 1,
       "vortcfg: cannot write vortane.cfg: Is a directory; nothing asked, nothing written.\n"},
      {"read-only folder and file", false, true, 0644, true, 1,
       "vortcfg: cannot write vortane.cfg: Permission denied; nothing asked, nothing written.\n"},
      {"read-only folder, no file", false, false, 0, true, 1,
       "vortcfg: cannot write vortane.cfg: Permission denied; nothing asked, nothing written.\n"},
      {"read-only folder, writable file", false, true, 0666, true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    chmod(".", 0755);
    mkdir("bbs", 0755);
    ASSERT_EQ(chdir("bbs"), 0);
    if (c.directory) mkdir("vortane.cfg", 0755);
    if (c.file) {
      WriteFile("vortane.cfg", "LEVEL 20\r\n");
      chmod("vortane.cfg", c.file_mode);
    }
    RunResult r;
    if (c.as_nobody) {
      chmod(".", 0555);
      testenv::Unprivileged as_nobody;  // root writes anywhere
      ASSERT_TRUE(as_nobody.ok());
      r = RunVortcfg(EnterEverywhere("N"));
    } else {
      r = RunVortcfg(EnterEverywhere("N"));
    }
    chmod(".", 0755);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(testenv::FolderNames(), c.file || c.directory ? std::set<std::string>{"vortane.cfg"}
                                                             : std::set<std::string>{});
    if (c.code == 0) {
      EXPECT_EQ(ReadFile("vortane.cfg"), ExpectedFile({.old = {"LEVEL 20"}, .placed = {"LEVEL"}}));
      struct stat st{};
      ASSERT_EQ(stat("vortane.cfg", &st), 0);
      EXPECT_EQ(st.st_uid, geteuid()) << "written in place, still the owner's file";
    } else {
      EXPECT_EQ(r.out.find("Enter COM port"), std::string::npos) << r.out;
      if (c.file) {
        EXPECT_EQ(ReadFile("vortane.cfg"), "LEVEL 20\r\n");
      }
    }
    ASSERT_EQ(chdir(".."), 0);
  }
}

// A vortane.cfg that is another user's link (the folder's owner planted it)
// is never written through, and the message names the link's owner; a first
// vortane.cfg gets 0666 less the umask, so the sysops of a group can all
// rewrite it.
TEST(VortcfgRun, AnotherUsersLinkIsNeverWrittenThroughAndANewFileIsTheGroups) {
  TestEnv env;
  const mode_t old_mask = umask(002);
  RunResult made = RunVortcfg(EnterEverywhere("N"));
  umask(old_mask);
  EXPECT_EQ(made.exit_code, 0) << made.err;
  struct stat st{};
  ASSERT_EQ(stat("vortane.cfg", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  if (geteuid() != 0) return;  // only root can plant another user's link

  unlink("vortane.cfg");
  WriteFile("secret-cfg", "LEVEL 20\r\n");
  chmod("secret-cfg", 0600);
  ASSERT_EQ(symlink("secret-cfg", "vortane.cfg"), 0);
  ASSERT_EQ(lchown("vortane.cfg", testenv::kNobody, testenv::kNobody), 0);
  RunResult r = RunVortcfg(EnterEverywhere("N"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "vortcfg: cannot write vortane.cfg: vortane.cfg is a symbolic link of user nobody (uid 65534), not of this "
            "run's user: nothing is written through it; nothing asked, nothing written.\n");
  EXPECT_EQ(ReadFile("secret-cfg"), "LEVEL 20\r\n");
  unlink("secret-cfg");
}

TEST(VortcfgRun, StopSignalLeavesTheOldFile) {
  TestEnv env;
  WriteFile("vortane.cfg", kLowerCaseFile);
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    alarm(30);
    execl(VORTCFG_BIN, "vortcfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string some = Script({"2", "20", "13"});
  ASSERT_EQ(write(in[1], some.data(), some.size()), static_cast<ssize_t>(some.size()));
  // Once the answers have been taken the program waits at the fourth question.
  for (int i = 0; i < 1000; ++i) {
    int left = 0;
    if (ioctl(in[0], FIONREAD, &left) == 0 && left == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(in[0]);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(in[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(ReadFile("vortane.cfg"), kLowerCaseFile);
  EXPECT_EQ(testenv::FolderNames(), std::set<std::string>{"vortane.cfg"});
}

TEST(VortcfgRun, GarbageInputNeverLeavesAHalfFile) {
  TestEnv env;
  std::mt19937 random(4);
  for (int round = 0; round < 20; ++round) {
    std::string input;
    size_t size = random() % 3000;
    for (size_t i = 0; i < size; ++i) input.push_back(static_cast<char>(random() % 256));
    // Half of the rounds have lines short enough to end before the input does.
    if (round % 2) input = Script({input.substr(0, input.size() / 4), "", "", "", "", "", "", "", "", "", "", "y", ""});
    WriteFile("vortane.cfg", "LEVEL 20\r\n");
    RunResult r = RunVortcfg(input);
    ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << round << " " << r.exit_code;
    EXPECT_EQ(testenv::FolderNames(), std::set<std::string>{"vortane.cfg"}) << round;
    if (r.exit_code == 1) {
      EXPECT_EQ(ReadFile("vortane.cfg"), "LEVEL 20\r\n") << round;
    }
  }
}

// What vortane reads from vortane.cfg in the current directory.
Settings VortaneReads(uint16_t* port) {
  testenv::TestConsole console;
  Configuration c;
  EXPECT_FALSE(ReadSettings(console.console(), {}, &c));
  *port = c.port.number();
  return c.settings;
}

TEST(VortcfgRoundTrip, VortaneReadsWhatTheOperatorAnswered) {
  TestEnv env;
  RunResult r = RunVortcfg(Script({"2", "100", "13", "60", "9", "atz&f1", "90", "ath0", "atdt9,",
                             "d:\\max\\user.bbs", "d:\\max\\lastusr.bbs", "Y", "5145"}));
  ASSERT_EQ(r.exit_code, 0);
  uint16_t port = 0;
  Settings s = VortaneReads(&port);
  EXPECT_EQ(port, 2);
  EXPECT_EQ(s.validated_level, 100);
  EXPECT_EQ(s.toggle_keys, 5);
  EXPECT_EQ(s.wait_seconds, 60);
  EXPECT_EQ(s.retry_count, 9);
  EXPECT_EQ(s.init_string, "ATZ&F1");
  EXPECT_EQ(s.session_time, 90);
  EXPECT_EQ(s.hang_up_string, "ATH0");
  EXPECT_EQ(s.dial_string, "ATDT9,");
  EXPECT_EQ(s.user_file, "D:\\MAX\\USER.BBS");
  EXPECT_EQ(s.info_file, "D:\\MAX\\LASTUSR.BBS");
  EXPECT_TRUE(s.call_long_distance);
  EXPECT_EQ(s.area_code, "514");
  EXPECT_FALSE(s.key_number_mode);
}

TEST(VortcfgRoundTrip, ATypedCtrlZIsDropped) {
  TestEnv env;
  // A Ctrl-Z in the file would end vortane's reading there: every setting
  // written after the INIT line would be lost without a word.
  RunResult r = RunVortcfg(Script({"", "", "", "", "7", "at\x1az", "", "", "", "", "", "N", "613"}));
  ASSERT_EQ(r.exit_code, 0);
  const std::string file = ReadFile("vortane.cfg");
  EXPECT_EQ(file.find('\x1a'), std::string::npos);
  EXPECT_NE(file.find("\r\nINIT atz\r\n"), std::string::npos);
  uint16_t port = 0;
  Settings s = VortaneReads(&port);
  EXPECT_EQ(s.init_string, "ATZ");
  EXPECT_EQ(s.area_code, "613");
  EXPECT_EQ(s.retry_count, 7);
}

TEST(VortcfgRoundTrip, EnterEverywhereChangesNothingVortaneReads) {
  TestEnv env;
  // Files whose values are kept by Enter at every question; vortane must read
  // the rewritten file exactly as the file it replaced (the dropped keywords
  // aside).
  const char* files[] = {
      "",
      "TIME 300\r\nWAIT 300\r\nLEVEL 70000\r\nRETRY x\r\n",
      "  dial atdt  \r\nUSERFILE\r\nINIT\tx\r\nkeys $ff\r\narea 5\r\nPORT $2\r\n",
      "HANGUP ;x\r\nINFO a\nb\r\nLEVEL 0\r\nLEVEL 1\r\nPORT +1 \r\n",
      // Written by a Linux editor: every line counts.
      "USERFILE /srv/bbs/users.bbs\nLEVEL 20\nWAIT 45\nAREA 415\nKEYS 3\nRETRY 5\n",
      "AREA (415)\r\nAREA 41\r\n",
  };
  for (const char* text : files) {
    WriteFile("vortane.cfg", text);
    uint16_t port_before = 0, port_after = 0;
    Settings before = VortaneReads(&port_before);
    ASSERT_EQ(RunVortcfg(EnterEverywhere("N")).exit_code, 0) << text;
    Settings after = VortaneReads(&port_after);
    EXPECT_EQ(port_after, port_before) << text;
    EXPECT_EQ(after.user_file, UpperCase(before.user_file)) << text;
    EXPECT_EQ(after.info_file, UpperCase(before.info_file)) << text;
    EXPECT_EQ(after.validated_level, before.validated_level) << text;
    EXPECT_EQ(after.hang_up_string, before.hang_up_string) << text;
    EXPECT_EQ(after.dial_string, before.dial_string) << text;
    EXPECT_EQ(after.init_string, before.init_string) << text;
    EXPECT_EQ(after.wait_seconds, before.wait_seconds) << text;
    EXPECT_EQ(after.session_time, before.session_time) << text;
    EXPECT_EQ(after.area_code, before.area_code) << text;
    EXPECT_EQ(after.retry_count, before.retry_count) << text;
    EXPECT_EQ(after.toggle_keys, before.toggle_keys) << text;
  }
}

}  // namespace
}  // namespace vortane
