// The keyboard on a pipe (input that is not a terminal) and on the slave side of
// a pseudo-terminal pair (a terminal the test types on through the master side).
#include "platform/keyboard_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pty_test_support.h"

namespace vortane {
namespace {

using Keys = std::vector<int>;

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    CloseWriteEnd();
  }
  void Write(const std::string& s) const {
    ASSERT_EQ(write(write_end, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void CloseWriteEnd() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
};

struct Pty : testenv::PtyPair {
  // Types `s` and waits until all of it has reached the terminal's input.
  void Type(const std::string& s) const {
    int before = 0;
    ioctl(slave, FIONREAD, &before);
    ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int now = 0;
    while (ioctl(slave, FIONREAD, &now) == 0 && now < before + static_cast<int>(s.size()) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Types `s` from another thread once the terminal is in line mode.
  std::thread TypeInLineMode(const std::string& s) const {
    return std::thread([this, s] {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while ((Settings().c_lflag & (ICANON | ECHO)) != (ICANON | ECHO) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ssize_t n = write(master, s.data(), s.size());
      (void)n;
    });
  }
  // What the terminal echoed, as far as it has arrived.
  std::string Echoed() const {
    std::string got;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

void ExpectSameSettings(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(a.c_cc[i], b.c_cc[i]) << "c_cc[" << i << "]";
}

TEST(KeyboardStreamTest, KeysComeInOrderAndStopAtTheEnd) {
  Pipe p;
  TtyKeyboard kb(p.read_end);
  kb.Begin();
  EXPECT_FALSE(kb.KeyPressed());
  EXPECT_EQ(kb.ReadKey(), 0);

  p.Write("ab\x1b[A");
  EXPECT_TRUE(kb.KeyPressed());
  EXPECT_TRUE(kb.KeyPressed());
  Keys got;
  while (kb.KeyPressed()) got.push_back(kb.ReadKey());
  // Not a terminal: no function keys, every byte is a key.
  EXPECT_EQ(got, (Keys{'a', 'b', 27, '[', 'A'}));

  p.CloseWriteEnd();
  EXPECT_FALSE(kb.KeyPressed());
  EXPECT_EQ(kb.ReadKey(), 0);
  EXPECT_FALSE(kb.KeyPressed());
  std::string line = "stale";
  EXPECT_FALSE(kb.ReadLine(&line));
  EXPECT_EQ(line, "");
  kb.End();
}

TEST(KeyboardStreamTest, ReadLineSplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"abc\r\n", {"abc"}},
      {"abc\n", {"abc"}},
      {"x", {"x"}},
      {"", {}},
      {"\n", {""}},
      {"one\rtwo\n\nthree", {"one", "two", "", "three"}},
      {"a\r\rb\r\n\r\n", {"a", "", "b", ""}},
      {"\xff\x01 \t\n", {"\xff\x01 \t"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    Pipe p;
    p.Write(c.input);
    p.CloseWriteEnd();
    TtyKeyboard kb(p.read_end);
    std::vector<std::string> got;
    std::string line;
    while (kb.ReadLine(&line)) got.push_back(line);
    EXPECT_EQ(got, c.lines);
    EXPECT_FALSE(kb.KeyPressed());
  }
}

TEST(KeyboardStreamTest, ReadLineWaitsForTheLineAndTakesNothingBeyondIt) {
  Pipe p;
  TtyKeyboard kb(p.read_end);
  std::thread typist([&] {
    p.Write("fir");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p.Write("st\nsecond\n");
  });
  std::string line;
  EXPECT_TRUE(kb.ReadLine(&line));
  typist.join();
  EXPECT_EQ(line, "first");

  // The rest is still in the pipe for whoever reads it next.
  char buf[32];
  ssize_t n = read(p.read_end, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "second\n");
}

TEST(KeyboardTerminalTest, BeginSwitchesToKeysAndEndRestores) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios original = pty.Settings();
  ASSERT_NE(original.c_lflag & (ICANON | ECHO), 0u);

  {
    TtyKeyboard kb(pty.slave);
    kb.Begin();
    termios t = pty.Settings();
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL), 0u);
    EXPECT_NE(t.c_lflag & ISIG, 0u);  // Ctrl-C still stops the program
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_FALSE(kb.KeyPressed());
    EXPECT_EQ(kb.ReadKey(), 0);

    kb.End();
    ExpectSameSettings(pty.Settings(), original);
    kb.End();
    ExpectSameSettings(pty.Settings(), original);

    kb.Begin();  // left begun: going away restores the terminal too
  }
  ExpectSameSettings(pty.Settings(), original);
}

// Only a terminal in the key settings is waited on for keys: other input that
// nobody reads would end every idle wait at once.
TEST(KeyboardTerminalTest, OnlyATerminalInTheKeySettingsIsWaitedOn) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TtyKeyboard terminal(pty.slave);
  EXPECT_EQ(terminal.WaitFd(), -1) << "before Begin";
  terminal.Begin();
  EXPECT_EQ(terminal.WaitFd(), pty.slave);
  terminal.End();
  EXPECT_EQ(terminal.WaitFd(), -1) << "after End";

  Pipe pipe;
  TtyKeyboard stream(pipe.read_end);
  stream.Begin();
  EXPECT_EQ(stream.WaitFd(), -1);
}

TEST(KeyboardTerminalTest, FunctionKeysReadAsOneKeyWithoutACharacter) {
  struct Case {
    std::string typed;
    Keys keys;
  };
  const Case cases[] = {
      {"\x1b[Ax", {0, 'x'}},        // cursor up
      {"\x1bOPy", {0, 'y'}},        // F1 on most terminals
      {"\x1b[15~z", {0, 'z'}},      // F5
      {"\x1b[1;5Cq", {0, 'q'}},     // Ctrl+Right
      {"\x1b[[Ar", {0, 'r'}},       // F1 on the Linux console
      {"\x1b[A\x1b[B", {0, 0}},     // two keys at once
      {"\x1b", {27}},               // the Esc key
      {"\x1bq", {27, 'q'}},         // Esc, then an ordinary key
      {"\x1b\x1b[D", {27, 0}},      // Esc, then cursor left
      {"\r\x7f\x04", {13, 127, 4}}, // Enter reads as CR; nothing else changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TtyKeyboard kb(pty.slave);
    kb.Begin();
    pty.Type(c.typed);
    Keys got;
    while (kb.KeyPressed()) got.push_back(kb.ReadKey());
    EXPECT_EQ(got, c.keys);
    EXPECT_EQ(kb.ReadKey(), 0);
  }
}

TEST(KeyboardTerminalTest, ReadLineUsesTheOrdinarySettingsThenGoesBackToKeys) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TtyKeyboard kb(pty.slave);
  kb.Begin();
  const termios keys = pty.Settings();

  pty.Type("zz");  // typed ahead, unseen: not part of the line
  std::thread typist = pty.TypeInLineMode("hel\x7flo\r");
  std::string line;
  EXPECT_TRUE(kb.ReadLine(&line));
  typist.join();
  EXPECT_EQ(line, "helo");  // the terminal's own line editing took the DEL
  EXPECT_NE(pty.Echoed().find("he"), std::string::npos);
  ExpectSameSettings(pty.Settings(), keys);

  pty.Type("k");
  EXPECT_TRUE(kb.KeyPressed());
  EXPECT_EQ(kb.ReadKey(), 'k');

  // Ctrl-D on an empty line gives no line, but the terminal stays usable.
  typist = pty.TypeInLineMode("\x04");
  EXPECT_FALSE(kb.ReadLine(&line));
  typist.join();
  typist = pty.TypeInLineMode("again\n");
  EXPECT_TRUE(kb.ReadLine(&line));
  typist.join();
  EXPECT_EQ(line, "again");
}

}  // namespace
}  // namespace vortane
