#include "vortcfg/console_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vortane {
namespace {

// A pipe whose write end is kept until Close().
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    Close();
    close(fds[0]);
  }
  void Write(const std::string& bytes) { EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void Close() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  int reader() const { return fds[0]; }
};

// All answer lines in `input`, read until the end.
std::vector<std::string> LinesOf(const std::string& input) {
  Pipe p;
  p.Write(input);
  p.Close();
  ConsoleInput in = OpenConsoleInput(p.reader());
  std::vector<std::string> lines;
  std::string line;
  while (ReadAnswerLine(&in, &line)) lines.push_back(line);
  return lines;
}

TEST(VortcfgConsole, AnswerLines) {
  using Lines = std::vector<std::string>;
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"\n\r\n\r\r\n", {"", "", "", ""}},
      {"  x y \n", {"  x y "}},
      {"x\x1ay\n", {"xy"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {std::string(300, 'a') + "\nb\n", {std::string(255, 'a'), "b"}},
  };
  for (const auto& [input, lines] : cases) EXPECT_EQ(LinesOf(input), lines) << input;
}

TEST(VortcfgConsole, YesNoFromAPipeTakesOneLineEndWithIt) {
  struct Case {
    const char* input;
    bool yes;
    const char* next_line;
  } cases[] = {
      {"Y\nrest\n", true, "rest"},     {"n\r\nrest\n", false, "rest"}, {"y\rrest\n", true, "rest"},
      {"y\r\r\n", true, ""},           {"N514\n", false, "514"},       {"xq 1\nY\n514\n", true, "514"},
      {"\n\nn\n\n", false, ""},        {"Y\n\n", true, ""},            {"\r\nyes\n", true, "es"},
  };
  for (const Case& c : cases) {
    Pipe p;
    p.Write(c.input);
    p.Close();
    ConsoleInput in = OpenConsoleInput(p.reader());
    bool yes = !c.yes;
    ASSERT_TRUE(ReadYesNoKey(&in, &yes)) << c.input;
    EXPECT_EQ(yes, c.yes) << c.input;
    std::string line;
    EXPECT_TRUE(ReadAnswerLine(&in, &line)) << c.input;
    EXPECT_EQ(line, c.next_line) << c.input;
  }
}

TEST(VortcfgConsole, EndOfInput) {
  for (const char* input : {"", "abc\n", "x\x1a"}) {
    Pipe p;
    p.Write(input);
    p.Close();
    ConsoleInput in = OpenConsoleInput(p.reader());
    bool yes = false;
    EXPECT_FALSE(ReadYesNoKey(&in, &yes)) << input;
    std::string line = "old";
    EXPECT_FALSE(ReadAnswerLine(&in, &line));
    EXPECT_EQ(line, "");
  }
}

TEST(VortcfgConsole, NothingIsReadAheadOfTheLineEnd) {
  // The input stays open and nothing follows the letter or the CR: the reading
  // must return at once, and the LF that comes later is still taken as part of
  // that line end. Should the reading wait for more, a watchdog feeds it "!"
  // lines after two seconds, and the answers come out wrong.
  Pipe p;
  int watchdog_fd = dup(p.fds[1]);
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      EXPECT_EQ(write(watchdog_fd, "!\n!\n!\n", 6), 6);
    }
  });
  ConsoleInput in = OpenConsoleInput(p.reader());
  p.Write("Y");
  bool yes = false;
  EXPECT_TRUE(ReadYesNoKey(&in, &yes));
  EXPECT_TRUE(yes);
  p.Write("\nabc\r");
  std::string line;
  EXPECT_TRUE(ReadAnswerLine(&in, &line));
  EXPECT_EQ(line, "abc");
  p.Write("\ndef\n");
  EXPECT_TRUE(ReadAnswerLine(&in, &line));
  EXPECT_EQ(line, "def");
  done = true;
  watchdog.join();
  close(watchdog_fd);
}

// A pseudo terminal: `slave` stands for the operator's console.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  // What the terminal shows, waiting at most `ms` for the first byte.
  std::string Shown(int ms) {
    std::string out;
    pollfd pfd{master, POLLIN, 0};
    while (poll(&pfd, 1, ms) == 1 && (pfd.revents & POLLIN)) {
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      ms = 50;
    }
    return out;
  }
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(VortcfgConsole, YesNoOnATerminalIsOneKeyWithoutEcho) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);

  // The keys are typed once the terminal has left line mode, as an operator
  // would type them at the question.
  std::atomic<bool> typed{false};
  std::thread typist([&] {
    for (int i = 0; i < 500; ++i) {
      termios now{};
      if (tcgetattr(pty.slave, &now) == 0 && !(now.c_lflag & ICANON)) {
        EXPECT_EQ(write(pty.master, "xq1n", 4), 4);
        typed = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  ConsoleInput in = OpenConsoleInput(pty.slave);
  ASSERT_TRUE(in.is_terminal);
  bool yes = true;
  bool got = ReadYesNoKey(&in, &yes);
  typist.join();
  ASSERT_TRUE(typed);
  ASSERT_TRUE(got);
  EXPECT_FALSE(yes);  // taken at the "n", no Enter needed
  EXPECT_EQ(pty.Shown(100), "");  // nothing echoed

  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));

  // Back in line mode: the terminal echoes a typed answer again.
  ASSERT_EQ(write(pty.master, "514\n", 4), 4);
  std::string line;
  ASSERT_TRUE(ReadAnswerLine(&in, &line));
  EXPECT_EQ(line, "514");
  EXPECT_EQ(pty.Shown(500), "514\r\n");
}

TEST(VortcfgConsole, ClearScreenOnlyOnATerminal) {
  Pty pty;
  ClearScreen(pty.slave);
  EXPECT_EQ(pty.Shown(500), "\x1b[H\x1b[2J");
  Pipe p;
  ClearScreen(p.fds[1]);
  p.Close();
  char c;
  EXPECT_EQ(read(p.reader(), &c, 1), 0);
}

}  // namespace
}  // namespace vortane
