#include "config/reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "console/log.h"
#include "config/state_test_support.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "core/exit.h"
#include "platform/process.h"

namespace vortane {
namespace {

using testenv::TestEnv;
using testenv::WriteFile;

// Reads `text` as vortane.cfg with fresh state.
void Read(const std::string& text) {
  TestEnv::ResetState();
  WriteFile("vortane.cfg", text);
  EXPECT_FALSE(ReadSettings());
}

TEST(ReaderTest, EmptyFileAndCommentsGiveDefaults) {
  TestEnv env;
  for (const char* text : {"", "; comment\r\n;LD\r\n   ; LD\r\n", "\r\n\r\n"}) {
    Read(text);
    const Settings& s = g_settings;
    EXPECT_EQ(s.UserFile, "user.bbs");
    EXPECT_EQ(s.ValidatedLevel, 3);
    EXPECT_EQ(g_run.PortNumber, 1);
    EXPECT_EQ(s.HangUpString, "ATH0");
    EXPECT_EQ(s.DialString, "ATDT");
    EXPECT_EQ(s.InfoFile, "lastuser.bbs");
    EXPECT_EQ(s.InitString, "ATZ");
    EXPECT_EQ(s.CarrierWait, 30);
    EXPECT_EQ(s.SessionTime, 30);
    EXPECT_EQ(s.AreaCode, "514");
    EXPECT_EQ(s.RetryCount, 3);
    EXPECT_FALSE(s.CallLongDistance);
    EXPECT_EQ(s.ToggleKeys, 0);
    EXPECT_EQ(g_log.LogFileName, "vortane.log");
    EXPECT_FALSE(g_log.MaxiLog);
  }
}

TEST(ReaderTest, NumberLines) {
  TestEnv env;
  struct Case {
    const char* text;
    int level;
  } cases[] = {
      {"LEVEL 20", 20},   {"LEVEL $14", 20},       {"LEVEL +20", 20},  {"level20", 20},
      {"   Level 20", 20}, {"LEVEL 5\r\nLEVEL 7", 7}, {"\tLEVEL 20", 3},  {"LEVEL 65535", 65535},
      // Blanks and tabs behind the digits cannot be seen, and do not count.
      {"LEVEL 20 ", 20},  {"LEVEL 20\t", 20},       {"LEVEL 20 \t ", 20},
      // No number at all, or inside the number rule but outside the field: the
      // line is ignored, and the level keeps the value it had.
      {"LEVEL 20 ;x", 3}, {"LEVEL", 3},            {"LEVEL X", 3},     {"LEVEL 9\r\nLEVEL 25   ; validated", 9},
      {"LEVEL -1", 3},    {"LEVEL 70000", 3},      {"LEVEL 9\r\nLEVEL 70000", 9},
  };
  for (const Case& c : cases) {
    Read(c.text);
    EXPECT_EQ(g_settings.ValidatedLevel, c.level) << c.text;
  }
}

TEST(ReaderTest, PortLines) {
  TestEnv env;
  const std::pair<const char*, int> cases[] = {
      {"PORT2", 2}, {"PORT 2", 2}, {"  port 2", 2}, {"PORT 2 ", 2},
      // Not numbers: named, and no port is taken (the run stops with code 7)
      // rather than COM1, which may be another node's line.
      {"PORT=2", 0}, {"PORT COM2", 0}, {"PORT 2\r\nPORT COM1", 0},
      // Out of range: named and ignored.
      {"PORT 2\r\nPORT 70000", 2},
  };
  for (auto& [text, port] : cases) {
    Read(text);
    EXPECT_EQ(g_run.PortNumber, port) << text;
  }
  // With /P2, the file's PORT has no effect.
  TestEnv::ResetState();
  g_run.PortNumber = 2;
  g_run.PortFromCommandLine = true;
  WriteFile("vortane.cfg", "PORT 1\r\n");
  EXPECT_FALSE(ReadSettings());
  EXPECT_EQ(g_run.PortNumber, 2);
}

TEST(ReaderTest, TextLines) {
  TestEnv env;
  Read("USERFILE\r\ndial atdt \r\nAREA 5145\r\ninit  at&f\r\nINFO c:\\bbs\\lastuser.bbs");
  EXPECT_EQ(g_settings.UserFile, "");
  EXPECT_EQ(g_settings.DialString, "ATDT ");
  EXPECT_EQ(g_settings.AreaCode, "514");
  EXPECT_EQ(g_settings.InitString, "AT&F");
  EXPECT_EQ(g_settings.InfoFile, "C:\\BBS\\LASTUSER.BBS");
}

TEST(ReaderTest, LongDistanceFlag) {
  TestEnv env;
  for (const char* on : {"LD", "ld", "LD NO", "LDX", "  LD"}) {
    Read(on);
    EXPECT_TRUE(g_settings.CallLongDistance) << on;
  }
  for (const char* off : {"; LD", ";LD", "   ;LD", "\tLD"}) {
    Read(off);
    EXPECT_FALSE(g_settings.CallLongDistance) << off;
  }
}

TEST(ReaderTest, KeysAndKeyNumbers) {
  TestEnv env;
  struct Case {
    const char* text;
    int mask;
    bool key_number_mode;
  };
  const Case cases[] = {
      {"KEYS 3", 3, false},
      {"KEY# 3", 4, true},
      {"KEY# 1", 1, true},
      {"KEY# 8", 128, true},
      {"KEYS 255", 255, false},
      // The later line wins, whichever of the two keywords it has.
      {"KEY# 3\r\nKEYS 3", 3, false},
      {"KEY# 3\r\nKEYS 6", 6, false},
      {"KEYS 6\r\nKEY# 3", 4, true},
      {"KEY# 3\r\nKEY# 5", 16, true},
      // A key number outside 1 to 8, or a value that is no number, is ignored.
      {"KEY# 0", 0, false},
      {"KEY# 9", 0, false},
      {"KEY# 12", 0, false},
      {"KEY# X", 0, false},
      {"KEYS 256", 0, false},
      {"KEY# 3\r\nKEY# 12", 4, true},
      {"KEY# 3\r\nKEYS X", 4, true},
      {"KEYS 6\r\nKEY# 9", 6, false},
  };
  for (const Case& c : cases) {
    Read(c.text);
    EXPECT_EQ(g_settings.ToggleKeys, c.mask) << c.text;
    EXPECT_EQ(g_settings.KeyNumberMode, c.key_number_mode) << c.text;
  }
}

// A number line that is ignored is named with its line number, its text and
// the value the setting keeps, and a line with no keyword with its text, in
// the status window, the trace and the log. Blank lines and comments are not.
TEST(ReaderTest, IgnoredLinesAreNamed) {
  TestEnv env;
  struct Case {
    std::string text;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"WAIT 30 \r\nLEVEL 20\r\nKEYS 6\t\r\n", {}},
      {"; settings\r\nLEVEL 25   ; validated level\r\n",
       {"Not a number, vortane.cfg line 2 ignored: LEVEL 25   ; validated level (LEVEL stays 3)"}},
      {"WAIT 20\r\n  WAIT 45s\r\nWAIT 300\r\n",
       {"Not a number, vortane.cfg line 2 ignored: WAIT 45s (WAIT stays 20)",
        "Value out of range, vortane.cfg line 3 ignored: WAIT 300 (WAIT stays 20)"}},
      {"RETRY\r\nTIME x\r\nPORT COM2\r\n",
       {"Not a number, vortane.cfg line 1 ignored: RETRY (RETRY stays 3)",
        "Not a number, vortane.cfg line 2 ignored: TIME x (TIME stays 30)",
        "Not a number, vortane.cfg line 3: PORT COM2 (no port: only 1 and 2 are)"}},
      {"KEY# 3\r\nKEY# 12\r\nKEYS 300\r\n",
       {"Value out of range, vortane.cfg line 2 ignored: KEY# 12 (KEYS stays 4)",
        "Value out of range, vortane.cfg line 3 ignored: KEYS 300 (KEYS stays 4)"}},
      // A control character in the line is shown as a blank.
      {"LEVEL 2\x1b[2J\r\n", {"Not a number, vortane.cfg line 1 ignored: LEVEL 2 [2J (LEVEL stays 3)"}},
      // A line indented with a tab begins with no keyword, and is named for
      // its tab, shown; an indented comment means nothing either way.
      {"; settings\r\n\r\n  \t \r\n  WIAT 20\r\nLEVLE 99\r\n\tLEVEL 9\r\nWAIT 20\r\n  \t\tport\t2\r\n\t; note\r\n",
       {"Unknown setting, vortane.cfg line 4 ignored: WIAT 20", "Unknown setting, vortane.cfg line 5 ignored: LEVLE 99",
        "Begins with a tab, vortane.cfg line 6 ignored: <TAB>LEVEL 9 (only spaces may stand before a keyword)",
        "Begins with a tab, vortane.cfg line 8 ignored: <TAB><TAB>port<TAB>2 (only spaces may stand before a keyword)"}},
      // An AREA that is no area code, three digits the first 2 to 9.
      {"AREA 415\r\nAREA (415)\r\narea 41\r\nAREA 041\r\nAREA\r\nAREA 5145\r\n",
       {"Not an area code, vortane.cfg line 2 ignored: AREA (415) (AREA stays 415)",
        "Not an area code, vortane.cfg line 3 ignored: area 41 (AREA stays 415)",
        "Not an area code, vortane.cfg line 4 ignored: AREA 041 (AREA stays 415)",
        "Not an area code, vortane.cfg line 5 ignored: AREA (AREA stays 415)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestEnv::ResetState();
    g_run.DebugMode = true;
    EXPECT_FALSE(OpenTrace());
    WriteFile("vortane.cfg", c.text);
    EXPECT_FALSE(ReadSettings());
    CloseTrace();
    std::vector<std::string> status = MessageLines();
    std::vector<std::string> shown(status.begin() + 1, status.end());  // behind "Reading config file."
    EXPECT_EQ(shown, c.messages);
    std::string trace = testenv::ReadFile("vortane.deb");
    for (const std::string& m : c.messages) EXPECT_NE(trace.find("\r\n" + m + "\r\n"), std::string::npos) << trace;
    // The log is not open yet: its lines wait for it.
    std::vector<std::string> held;
    for (const std::string& m : c.messages) held.push_back(" " + m);
    EXPECT_EQ(g_log.held, held);
    // The same lines, for the configuration check.
    EXPECT_EQ(NamedConfigLines().size(), c.messages.size());
  }
}

// A file of many such lines (a binary file in its place) is named for its
// first hundred lines and then once as a whole; the check lists them all.
TEST(ReaderTest, ManyIgnoredLinesAreNamedOnce) {
  TestEnv env;
  std::string text;
  for (int i = 0; i < 150; ++i) text += "WIAT " + std::to_string(i) + "\r\n";
  WriteFile("vortane.cfg", text);
  EXPECT_FALSE(ReadSettings());
  std::vector<std::string> status = MessageLines();
  ASSERT_EQ(status.size(), 102u);  // behind "Reading config file."
  EXPECT_EQ(status[100], "Unknown setting, vortane.cfg line 100 ignored: WIAT 99");
  EXPECT_EQ(status[101], "More lines of vortane.cfg named; vortane --check-config lists them all");
  ASSERT_EQ(g_log.held.size(), 101u);
  EXPECT_EQ(g_log.held.back(), " " + status[101]);
  ASSERT_EQ(NamedConfigLines().size(), 150u);
  EXPECT_EQ(NamedConfigLines()[149].number, 150);
  EXPECT_EQ(NamedConfigLines()[149].text, "Unknown setting, ignored: WIAT 149");
}

TEST(ReaderTest, MaxiLog) {
  TestEnv env;
  Read("MAXILOG");
  EXPECT_TRUE(g_log.MaxiLog);
  EXPECT_FALSE(g_log.SharedLog);
  EXPECT_EQ(g_log.LogFileName, "vortane.log");
  Read("MAXILOG c:\\bbs\\max.log");
  EXPECT_TRUE(g_log.SharedLog);
  EXPECT_EQ(g_log.LogFileName, "C:\\BBS\\MAX.LOG");
  Read("MAXILOG c:\\bbs\\vortane.log");
  EXPECT_FALSE(g_log.SharedLog);
  EXPECT_EQ(g_log.LogFileName, "C:\\BBS\\VORTANE.LOG");
  Read("REALNAME=NUMBER");
  EXPECT_TRUE(g_settings.RealNameIsNumber);
}

TEST(ReaderTest, LineRules) {
  TestEnv env;
  // A line ends at CR LF, CR or LF alone: a file a Linux editor wrote reads
  // as one written on DOS.
  Read("LEVEL 20\nWAIT 10\nRETRY 5\rTIME 40\r\nINIT AT&F\n");
  EXPECT_EQ(g_settings.ValidatedLevel, 20);
  EXPECT_EQ(g_settings.CarrierWait, 10);
  EXPECT_EQ(g_settings.RetryCount, 5);
  EXPECT_EQ(g_settings.SessionTime, 40);
  EXPECT_EQ(g_settings.InitString, "AT&F");
  Read("USERFILE a\nb");
  EXPECT_EQ(g_settings.UserFile, "A");
  // Ctrl-Z ends the file; a last line without CR is read; 255 characters count.
  Read("LEVEL 20\x1a\r\nLEVEL 30");
  EXPECT_EQ(g_settings.ValidatedLevel, 20);
  Read("WAIT 10");
  EXPECT_EQ(g_settings.CarrierWait, 10);
  Read("USERFILE " + std::string(300, 'x') + "\r\nLEVEL 9");
  EXPECT_EQ(g_settings.UserFile.size(), 255u - 9u);
  EXPECT_EQ(g_settings.ValidatedLevel, 9);
  // Binary junk never breaks the reader.
  std::string junk;
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 37) % 256 == 0x1a ? 1 : (i * 37) % 256);
  Read(junk + "\rLEVEL 11\r\n");
  EXPECT_EQ(g_settings.ValidatedLevel, 11);
}

TEST(ReaderTest, TaskTag) {
  TestEnv env;
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"lastuser.bbs", "01", "lastus01.bbs"},
      {"lastuser.bbs", "0A", "lastus0A.bbs"},
      {"lastuser.bbs", "er", "lastuser.bbs"},
      {"LASTUSER.BBS", "er", "LASTUSer.BBS"},
      {"C:\\BBS\\LASTUSER.BBS", "01", "C:\\BBS\\LASTUS01.BBS"},
      {"LASTUSER.BBSX", "01", "LASTUS01.BBS"},
      {"A.BBS", "01", "01.BBS"},
      // A one-character file name: the tag replaces it, and the folder part is
      // never touched (cutting two characters off the name would reach into
      // the folder and give C:\BBS01.BBS).
      {"C:\\BBS\\A.BBS", "01", "C:\\BBS\\01.BBS"},
      // A dot in a directory name is not the one before the extension.
      {"C:\\BBS.V2\\LASTUSER.BBS", "01", "C:\\BBS.V2\\LASTUS01.BBS"},
      // No dot: the last two characters are replaced.
      {"C:\\BBS\\LASTUSER", "01", "C:\\BBS\\LASTUS01"},
  };
  for (auto& [info, tag, want] : cases) EXPECT_EQ(ApplyTaskTag(info, tag), want) << info << " " << tag;
  TestEnv::ResetState();
  g_run.TaskTag = "01";
  WriteFile("vortane.cfg", "INFO c:\\bbs\\lastuser.bbs\r\n");
  EXPECT_FALSE(ReadSettings());
  EXPECT_EQ(g_settings.InfoFile, "C:\\BBS\\LASTUS01.BBS");
}

TEST(ReaderTest, AFileWithoutReadPermissionIsNamedWithTheReason) {
  TestEnv env;
  WriteFile("vortane.cfg", "LEVEL 5\r\n");
  ASSERT_EQ(chmod("vortane.cfg", 0000), 0);
  ASSERT_EQ(chmod(".", 0777), 0);
  // Root reads any file, so root tries as the user nobody.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    const Fault fault = ReadSettings();
    // What the end of a run then writes on standard error: the messages the
    // screen showed, then the notes.
    AddEndNotesFirst(MessageLines());
    EndProcess(fault.kind == Fault::kExitCode ? fault.code : 1);
  }
  close(fds[1]);
  std::string err;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot become the user nobody here";
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(err.ends_with("VORTANE.CFG not found in current directory..\nvortane.cfg: Permission denied\n")) << err;
}

TEST(ReaderTest, TraceLines) {
  TestEnv env;
  TestEnv::ResetState();
  g_run.DebugMode = true;
  g_run.TaskTag = "01";
  EXPECT_FALSE(OpenTrace());
  WriteFile("vortane.cfg", "KEY# 3\r\nWAIT 300\r\nuserfile c:\\bbs\\user.bbs\r\n");
  EXPECT_FALSE(ReadSettings());
  CloseTrace();
  std::string trace = testenv::ReadFile("vortane.deb");
  std::string body = trace.substr(trace.find("file.\r\n") + 7 + 49);
  EXPECT_EQ(body,
            "Value out of range, vortane.cfg line 2 ignored: WAIT 300 (WAIT stays 30)\r\n"
            "(userfile)   C:\\Bbs\\User.Bbs\r\n"
            "(level)      3\r\n"
            "(port)       1\r\n"
            "(hangup)     ATH0\r\n"
            "(dial)       ATDT\r\n"
            "(info)       Lastus01.Bbs\r\n"
            "(init)       ATZ\r\n"
            "(wait)       30\r\n"
            "(time)       30\r\n"
            "(area)       514\r\n"
            "(retry)      3\r\n"
            "(ld)         FALSE\r\n"
            "(Toggle Key) 3\r\n"
            "(Toggle Val) 4\r\n");
}

TEST(ReaderTest, MissingFileEndsWithCode2) {
  TestEnv env;
  TestEnv::ResetState();
  g_run.DebugMode = true;
  EXPECT_FALSE(OpenTrace());
  EXPECT_EQ(ReadSettings(), EndsWithCode(kExitNoConfig));
  std::string trace = testenv::ReadFile("vortane.deb");
  EXPECT_NE(trace.find("VORTANE.CFG not found.\r\n"), std::string::npos);
  std::string status = ScreenRow(22) + ScreenRow(23) + ScreenRow(24);
  EXPECT_NE(status.find("Reading config file."), std::string::npos);
  EXPECT_NE(status.find("VORTANE.CFG not found in current directory.."), std::string::npos);
  EXPECT_EQ(g_screen.bells, 1);
  // A file in another letter case is found.
  TestEnv::ResetState();
  WriteFile("VORTANE.CFG", "LEVEL 12\r\n");
  EXPECT_FALSE(ReadSettings());
  EXPECT_EQ(g_settings.ValidatedLevel, 12);
}

}  // namespace
}  // namespace vortane
