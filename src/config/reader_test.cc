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
#include "console/console_test_support.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "core/exit_codes.h"
#include "platform/process.h"

namespace vortane {
namespace {

using testenv::ConsoleTestEnv;
using testenv::TestEnv;
using testenv::WriteFile;

// Reads `text` as vortane.cfg with fresh state, as a run without /P and /T.
Configuration Read(testenv::ConsoleTestEnv& env, const std::string& text, const ReadRequest& request = {}) {
  env.Fresh();
  Console& console = env.console();
  WriteFile("vortane.cfg", text);
  Configuration config;
  EXPECT_FALSE(ReadSettings(console, request, &config));
  return config;
}

// Reads the vortane.cfg that is there.
Fault ReadHere(Console& console, const ReadRequest& request = {}) {
  Configuration config;
  return ReadSettings(console, request, &config);
}

TEST(ReaderTest, EmptyFileAndCommentsGiveDefaults) {
  ConsoleTestEnv env;
  for (const char* text : {"", "; comment\r\n;LD\r\n   ; LD\r\n", "\r\n\r\n"}) {
    const Configuration config = Read(env, text);
    const Settings& s = config.settings;
    EXPECT_EQ(s.user_file, "user.bbs");
    EXPECT_EQ(s.validated_level, 3);
    EXPECT_EQ(config.port.index, 0);
    EXPECT_EQ(s.hang_up_string, "ATH0");
    EXPECT_EQ(s.dial_string, "ATDT");
    EXPECT_EQ(s.info_file, "lastuser.bbs");
    EXPECT_EQ(s.init_string, "ATZ");
    EXPECT_EQ(s.wait_seconds, 30);
    EXPECT_EQ(s.session_time, 30);
    EXPECT_EQ(s.area_code, "514");
    EXPECT_EQ(s.retry_count, 3);
    EXPECT_FALSE(s.call_long_distance);
    EXPECT_EQ(s.toggle_keys, 0);
    EXPECT_EQ(config.log.file_name, "vortane.log");
    EXPECT_FALSE(config.log.maxi_log);
    EXPECT_TRUE(config.named_lines.empty());
  }
}

TEST(ReaderTest, NumberLines) {
  ConsoleTestEnv env;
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
    const Configuration config = Read(env, c.text);
    EXPECT_EQ(config.settings.validated_level, c.level) << c.text;
  }
}

TEST(ReaderTest, PortLines) {
  ConsoleTestEnv env;
  // The 1-based number the file gives, and the zero-based port it names.
  const std::tuple<const char*, int, bool> cases[] = {
      {"", 1, true}, {"PORT2", 2, true}, {"PORT 2", 2, true}, {"  port 2", 2, true}, {"PORT 2 ", 2, true},
      {"PORT 1", 1, true}, {"PORT 3", 3, false},
      // Not numbers: named, and no port is taken (the run stops with code 7)
      // rather than COM1, which may be another node's line.
      {"PORT=2", 0, false}, {"PORT COM2", 0, false}, {"PORT 2\r\nPORT COM1", 0, false},
      // Out of range: named and ignored.
      {"PORT 2\r\nPORT 70000", 2, true},
  };
  for (auto& [text, number, supported] : cases) {
    const Port port = Read(env, text).port;
    EXPECT_EQ(port.number(), number) << text;
    EXPECT_EQ(port.index, static_cast<uint16_t>(number - 1)) << text;
    EXPECT_EQ(port.supported(), supported) << text;
  }
  // With /P, the file's PORT has no effect, not even a line that is no number.
  for (const char* text : {"PORT 1\r\n", "PORT COM1\r\n"}) {
    const Configuration config = Read(env, text, ReadRequest{"", true, 2});
    EXPECT_EQ(config.port.index, 1) << text;
    EXPECT_TRUE(config.named_lines.empty()) << text;
    EXPECT_EQ(config.value_lines.port, 0) << text;
  }
  EXPECT_FALSE(Read(env, "PORT 1\r\n", ReadRequest{"", true, 0}).port.supported());
}

TEST(ReaderTest, TextLines) {
  ConsoleTestEnv env;
  const Settings s =
      Read(env, "USERFILE\r\ndial atdt \r\nAREA 5145\r\ninit  at&f\r\nINFO c:\\bbs\\lastuser.bbs").settings;
  EXPECT_EQ(s.user_file, "");
  EXPECT_EQ(s.dial_string, "ATDT ");
  EXPECT_EQ(s.area_code, "514");
  EXPECT_EQ(s.init_string, "AT&F");
  EXPECT_EQ(s.info_file, "C:\\BBS\\LASTUSER.BBS");
}

TEST(ReaderTest, LongDistanceFlag) {
  ConsoleTestEnv env;
  for (const char* on : {"LD", "ld", "LD NO", "LDX", "  LD"}) {
    EXPECT_TRUE(Read(env, on).settings.call_long_distance) << on;
  }
  for (const char* off : {"; LD", ";LD", "   ;LD", "\tLD"}) {
    EXPECT_FALSE(Read(env, off).settings.call_long_distance) << off;
  }
}

TEST(ReaderTest, KeysAndKeyNumbers) {
  ConsoleTestEnv env;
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
    const Settings s = Read(env, c.text).settings;
    EXPECT_EQ(s.toggle_keys, c.mask) << c.text;
    EXPECT_EQ(s.key_number_mode, c.key_number_mode) << c.text;
  }
}

// A number line that is ignored is named with its line number, its text and
// the value the setting keeps, and a line with no keyword with its text, in
// the status window, the trace and the log. Blank lines and comments are not.
TEST(ReaderTest, IgnoredLinesAreNamed) {
  ConsoleTestEnv env;
  Console& console = env.console();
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
    env.Fresh();
    EXPECT_FALSE(OpenTrace(console));
    WriteFile("vortane.cfg", c.text);
    Configuration config;
    EXPECT_FALSE(ReadSettings(console, {}, &config));
    CloseTrace(console);
    std::vector<std::string> status = MessageLines(console.screen);
    std::vector<std::string> shown(status.begin() + 1, status.end());  // behind "Reading config file."
    EXPECT_EQ(shown, c.messages);
    std::string trace = testenv::ReadFile("vortane.deb");
    for (const std::string& m : c.messages) EXPECT_NE(trace.find("\r\n" + m + "\r\n"), std::string::npos) << trace;
    // The log is not open yet: its lines wait for it.
    std::vector<std::string> held;
    for (const std::string& m : c.messages) held.push_back(" " + m);
    EXPECT_EQ(console.log.held, held);
    // The same lines, for the configuration check.
    ASSERT_EQ(config.named_lines.size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_NE(c.messages[i].find(" line " + std::to_string(config.named_lines[i].number)), std::string::npos);
    }
  }
}

// A file of many such lines (a binary file in its place) is named for its
// first hundred lines and then once as a whole; the check lists them all.
TEST(ReaderTest, ManyIgnoredLinesAreNamedOnce) {
  ConsoleTestEnv env;
  Console& console = env.console();
  std::string text;
  for (int i = 0; i < 150; ++i) text += "WIAT " + std::to_string(i) + "\r\n";
  WriteFile("vortane.cfg", text);
  Configuration config;
  EXPECT_FALSE(ReadSettings(console, {}, &config));
  std::vector<std::string> status = MessageLines(console.screen);
  ASSERT_EQ(status.size(), 102u);  // behind "Reading config file."
  EXPECT_EQ(status[100], "Unknown setting, vortane.cfg line 100 ignored: WIAT 99");
  EXPECT_EQ(status[101], "More lines of vortane.cfg named; vortane --check-config lists them all");
  ASSERT_EQ(console.log.held.size(), 101u);
  EXPECT_EQ(console.log.held.back(), " " + status[101]);
  ASSERT_EQ(config.named_lines.size(), 150u);
  EXPECT_EQ(config.named_lines[149].number, 150);
  EXPECT_EQ(config.named_lines[149].text, "Unknown setting, ignored: WIAT 149");
}

TEST(ReaderTest, MaxiLog) {
  ConsoleTestEnv env;
  Console& console = env.console();
  LogSettings log = Read(env, "MAXILOG").log;
  EXPECT_TRUE(log.maxi_log);
  EXPECT_FALSE(log.shared_log);
  EXPECT_EQ(log.file_name, "vortane.log");
  log = Read(env, "MAXILOG c:\\bbs\\max.log").log;
  EXPECT_TRUE(log.shared_log);
  EXPECT_EQ(log.file_name, "C:\\BBS\\MAX.LOG");
  log = Read(env, "MAXILOG c:\\bbs\\vortane.log").log;
  EXPECT_FALSE(log.shared_log);
  EXPECT_EQ(log.file_name, "C:\\BBS\\VORTANE.LOG");
  // The reader leaves the log itself alone: the run hands it these settings.
  EXPECT_FALSE(console.log.settings.maxi_log);
  EXPECT_TRUE(Read(env, "REALNAME=NUMBER").settings.real_name_is_number);
}

TEST(ReaderTest, LineRules) {
  ConsoleTestEnv env;
  // A line ends at CR LF, CR or LF alone: a file a Linux editor wrote reads
  // as one written on DOS.
  Settings s = Read(env, "LEVEL 20\nWAIT 10\nRETRY 5\rTIME 40\r\nINIT AT&F\n").settings;
  EXPECT_EQ(s.validated_level, 20);
  EXPECT_EQ(s.wait_seconds, 10);
  EXPECT_EQ(s.retry_count, 5);
  EXPECT_EQ(s.session_time, 40);
  EXPECT_EQ(s.init_string, "AT&F");
  s = Read(env, "USERFILE a\nb").settings;
  EXPECT_EQ(s.user_file, "A");
  // Ctrl-Z ends the file; a last line without CR is read; 255 characters count.
  s = Read(env, "LEVEL 20\x1a\r\nLEVEL 30").settings;
  EXPECT_EQ(s.validated_level, 20);
  s = Read(env, "WAIT 10").settings;
  EXPECT_EQ(s.wait_seconds, 10);
  s = Read(env, "USERFILE " + std::string(300, 'x') + "\r\nLEVEL 9").settings;
  EXPECT_EQ(s.user_file.size(), 255u - 9u);
  EXPECT_EQ(s.validated_level, 9);
  // Binary junk never breaks the reader.
  std::string junk;
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 37) % 256 == 0x1a ? 1 : (i * 37) % 256);
  s = Read(env, junk + "\rLEVEL 11\r\n").settings;
  EXPECT_EQ(s.validated_level, 11);
}

TEST(ReaderTest, TaskTag) {
  ConsoleTestEnv env;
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
  EXPECT_EQ(Read(env, "INFO c:\\bbs\\lastuser.bbs\r\n", ReadRequest{"01"}).settings.info_file, "C:\\BBS\\LASTUS01.BBS");
}

TEST(ReaderTest, AFileWithoutReadPermissionIsNamedWithTheReason) {
  ConsoleTestEnv env;
  Console& console = env.console();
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
    const Fault fault = ReadHere(console);
    // What the end of a run then writes on standard error: the messages the
    // screen showed, then the notes.
    std::vector<std::string> lines = MessageLines(console.screen);
    lines.insert(lines.end(), fault.notes.begin(), fault.notes.end());
    EndProcess(&console.streams, fault.kind == Fault::kExitCode ? fault.code : 1, lines);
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
  ConsoleTestEnv env;
  Console& console = env.console();
  env.Fresh();
  EXPECT_FALSE(OpenTrace(console));
  WriteFile("vortane.cfg", "KEY# 3\r\nWAIT 300\r\nuserfile c:\\bbs\\user.bbs\r\n");
  EXPECT_FALSE(ReadHere(console, ReadRequest{"01"}));
  CloseTrace(console);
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
  ConsoleTestEnv env;
  Console& console = env.console();
  env.Fresh();
  EXPECT_FALSE(OpenTrace(console));
  EXPECT_EQ(ReadHere(console), EndsWithCode(kExitNoConfig));
  std::string trace = testenv::ReadFile("vortane.deb");
  EXPECT_NE(trace.find("VORTANE.CFG not found.\r\n"), std::string::npos);
  std::string status = ScreenRow(console.screen, 22) + ScreenRow(console.screen, 23) + ScreenRow(console.screen, 24);
  EXPECT_NE(status.find("Reading config file."), std::string::npos);
  EXPECT_NE(status.find("VORTANE.CFG not found in current directory.."), std::string::npos);
  EXPECT_EQ(console.screen.bells, 1);
  // A file in another letter case is found.
  env.Fresh();
  WriteFile("VORTANE.CFG", "LEVEL 12\r\n");
  Configuration config;
  EXPECT_FALSE(ReadSettings(console, {}, &config));
  EXPECT_EQ(config.settings.validated_level, 12);
}

}  // namespace
}  // namespace vortane
