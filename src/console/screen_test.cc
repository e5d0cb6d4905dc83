#include "console/screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "console/console_test_support.h"
#include "console/screen_terminal.h"
#include "console/write_fault.h"
#include "platform/process.h"
#include "platform/stream_write.h"

namespace vortane {
namespace {

using testenv::ConsoleTestEnv;
using testenv::TestEnv;

// The text of window row `row` (1-based inside the window), trailing blanks cut.
std::string WindowRow(const Console& console, const TextWindow& w, int row) {
  std::string r = ScreenRow(console.screen, w.y1 + row - 1).substr(w.x1 - 1, w.x2 - w.x1 + 1);
  return r.substr(0, r.find_last_not_of(' ') + 1);
}

std::string Frames(const Console& console) {
  std::string all;
  for (int y = 1; y <= kScreenHeight; ++y) {
    std::string row = ScreenRow(console.screen, y);
    if (y == 1 || y == 20 || y == 21 || y == 25) {
      all += row;
    } else {
      all += std::string(1, row[0]) + row[78];
    }
  }
  return all;
}

TEST(ScreenTest, DrawScreenLayout) {
  ConsoleTestEnv env;
  Console& console = env.console();
  DrawScreen(console);
  EXPECT_EQ(ScreenRow(console.screen, 1).substr(0, 20), "\xC9\xCD\xCD\xCD Modem in/out \xCD\xCD");
  EXPECT_EQ(static_cast<uint8_t>(ScreenRow(console.screen, 1)[78]), 187);
  EXPECT_EQ(ScreenRow(console.screen, 1)[79], ' ');
  EXPECT_EQ(static_cast<uint8_t>(ScreenRow(console.screen, 20)[0]), 200);
  EXPECT_EQ(static_cast<uint8_t>(ScreenRow(console.screen, 20)[78]), 188);
  EXPECT_EQ(ScreenRow(console.screen, 21).substr(4, 16), " Program status ");
  EXPECT_EQ(ScreenRow(console.screen, 25).substr(4, 17), " Vortane, v2.01\xEE ");
  EXPECT_EQ(static_cast<uint8_t>(ScreenRow(console.screen, 10)[0]), 186);
  EXPECT_EQ(console.screen.cells[0][5].attr, kYellow);
  EXPECT_EQ(console.screen.cells[0][0].attr, kWhite);
  EXPECT_EQ(console.screen.attr, kLightGrey);
}

TEST(ScreenTest, LongTextWrapsInsideTheWindowAndFramesStay) {
  ConsoleTestEnv env;
  Console& console = env.console();
  DrawScreen(console);
  std::string frames = Frames(console);
  ModemWindowWrite(console, std::string(76, 'a') + "bc");
  EXPECT_EQ(WindowRow(console, kModemWindow, 1), std::string(76, 'a'));
  EXPECT_EQ(WindowRow(console, kModemWindow, 2), "bc");
  EXPECT_EQ(ScreenRow(console.screen, 2)[1], ' ');  // the column between frame and window stays blank
  for (int i = 0; i < 40; ++i) StatusWrite(console, "status line " + std::to_string(i) + std::string(90, 'x') + "\n\r");
  EXPECT_EQ(Frames(console), frames);
}

TEST(ScreenTest, EachWindowScrollsAlone) {
  ConsoleTestEnv env;
  Console& console = env.console();
  DrawScreen(console);
  StatusWrite(console, "first status\n\r");
  std::string lower;
  for (int y = 21; y <= 25; ++y) lower += ScreenRow(console.screen, y);
  for (int i = 1; i <= 30; ++i) ModemWindowWrite(console, "line " + std::to_string(i) + "\n\r");
  std::string lower_after;
  for (int y = 21; y <= 25; ++y) lower_after += ScreenRow(console.screen, y);
  EXPECT_EQ(lower_after, lower);
  // 30 lines and the cursor on a fresh line: rows show lines 13 to 30.
  EXPECT_EQ(WindowRow(console, kModemWindow, 1), "line 14");
  EXPECT_EQ(WindowRow(console, kModemWindow, 17), "line 30");
  EXPECT_EQ(WindowRow(console, kModemWindow, 18), "");
}

TEST(ScreenTest, CursorMemoriesInterleave) {
  ConsoleTestEnv env;
  Console& console = env.console();
  DrawScreen(console);
  StatusWrite(console, "abc");
  ModemWindowWrite(console, "modem\n\rmore");
  StatusWrite(console, "def\n\r");
  EXPECT_EQ(WindowRow(console, kStatusWindow, 1), "abcdef");
  EXPECT_EQ(WindowRow(console, kModemWindow, 2), "more");
  EXPECT_EQ(console.screen.status_y, 2);
  EXPECT_EQ(console.screen.status_x, 1);
}

TEST(ScreenTest, ControlCharacters) {
  ConsoleTestEnv env;
  Console& console = env.console();
  DrawScreen(console);
  // The modem window drops form feeds; the status window shows them.
  ModemWindowWrite(console, "a\fb");
  EXPECT_EQ(WindowRow(console, kModemWindow, 1), "ab");
  StatusWrite(console, "x\fy");
  EXPECT_EQ(WindowRow(console, kStatusWindow, 1), "x\fy");
  // Backspace at the left edge does nothing; elsewhere it moves back.
  StatusWrite(console, "\n\r\b\bZ\bQ");
  EXPECT_EQ(WindowRow(console, kStatusWindow, 2), "Q");
  // BEL sounds and is not shown; other control codes are shown.
  StatusWrite(console, "\a\x1b\x01");
  EXPECT_EQ(console.screen.bells, 1);
  EXPECT_EQ(WindowRow(console, kStatusWindow, 2), "Q\x1b\x01");
}

TEST(ScreenTest, RememberedPositionOutsideWindowStartsAtTopLeft) {
  ConsoleTestEnv env;
  Console& console = env.console();
  DrawScreen(console);
  console.screen.status_y = 9;
  StatusWrite(console, "x");
  EXPECT_EQ(WindowRow(console, kStatusWindow, 1), "x");
}

// Reads what the mirror wrote to standard output, captured through a pipe.
class MirrorCapture {
 public:
  MirrorCapture() {
    EXPECT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    saved_ = dup(STDOUT_FILENO);
    dup2(fds_[1], STDOUT_FILENO);
  }
  ~MirrorCapture() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Take() {
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

 private:
  int fds_[2];
  int saved_;
};

TEST(ScreenTest, MirrorDrawsGlyphsAndOnlyChanges) {
  ConsoleTestEnv env;
  Console& console = env.console();
  MirrorCapture cap;
  TerminalAttach(console, /*force=*/true);
  DrawScreen(console);
  std::string first = cap.Take();
  EXPECT_NE(first.find("\xE2\x95\x94"), std::string::npos);  // the double-line corner
  EXPECT_NE(first.find(" Modem in/out "), std::string::npos);
  EXPECT_NE(first.find("\xCE\xB5"), std::string::npos);  // the version's epsilon
  // An escape from the line is drawn as its glyph, never sent raw.
  ModemWindowWrite(console, "\x1b[2J");
  std::string second = cap.Take();
  EXPECT_NE(second.find("\xE2\x86\x90[2J"), std::string::npos);
  EXPECT_LT(second.size(), 60u);  // only the changed cells
  size_t raw_escapes = 0;
  for (size_t i = 0; i + 1 < second.size(); ++i)
    if (second[i] == '\x1b' && second[i + 1] != '[') ++raw_escapes;
  EXPECT_EQ(raw_escapes, 0u);
  StatusWrite(console, "\a");
  EXPECT_NE(cap.Take().find('\a'), std::string::npos);
  TerminalRestore(console);
  std::string end = cap.Take();
  EXPECT_NE(end.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);
}

// A terminal that cannot be written to: the fault goes to the handler of a
// failed write (kept here, where none is installed), and the terminal is not
// written again.
TEST(ScreenTest, ATerminalThatCannotBeWrittenIsAWriteFault) {
  ConsoleTestEnv env;
  Console& console = env.console();
  const int saved = dup(STDOUT_FILENO);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, STDOUT_FILENO);
  close(full);
  TerminalAttach(console, /*force=*/true);
  DrawScreen(console);
  EXPECT_EQ(KeptWriteFault(console), IoFault("the console", ENOSPC));
  ClearWriteFault(console);
  StatusWrite(console, "more");
  EXPECT_FALSE(KeptWriteFault(console));
  dup2(saved, STDOUT_FILENO);
  close(saved);
}

// The mirror's restore of the terminal belongs to its console: the way out
// runs it while the console mirrors, and not once the console has put the
// terminal back or stopped mirroring.
TEST(ScreenTest, TheWayOutRestoresTheTerminalOnlyWhileItIsMirrored) {
  ConsoleTestEnv env;
  Console& console = env.console();
  MirrorCapture cap;
  TerminalAttach(console, /*force=*/true);
  DrawScreen(console);
  cap.Take();
  EXPECT_EQ(CloseProcess(&console.streams, 0), 0);
  EXPECT_NE(cap.Take().find("\x1b[?25h"), std::string::npos) << "put back at the way out";
  EXPECT_FALSE(TerminalMirrored(console));
  EXPECT_EQ(CloseProcess(&console.streams, 0), 0);
  EXPECT_EQ(cap.Take(), "") << "once";
  TerminalAttach(console, /*force=*/true);
  cap.Take();
  TerminalDetach(console);
  EXPECT_EQ(CloseProcess(&console.streams, 0), 0);
  EXPECT_EQ(cap.Take(), "");
}

// A terminal that takes nothing for the stall time is given up: the run goes
// on without a screen, its log and its trace say so once, and it is no write
// fault.
TEST(ScreenTest, ATerminalThatTakesNothingIsGivenUpAndSaidSoOnce) {
  ConsoleTestEnv env;
  Console& console = env.console();
  ASSERT_FALSE(OpenLog(console));
  ASSERT_FALSE(OpenTrace(console));
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // A reader that has stopped reading: the pipe is full.
  fcntl(p[1], F_SETFL, O_NONBLOCK);
  const std::string block(65536, 'x');
  while (write(p[1], block.data(), block.size()) > 0) {
  }
  fcntl(p[1], F_SETFL, 0);
  const int saved = dup(STDOUT_FILENO);
  dup2(p[1], STDOUT_FILENO);
  TerminalAttach(console, /*force=*/true);
  DrawScreen(console);
  StatusWrite(console, "more\n\r");
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(p[0]);
  close(p[1]);
  EXPECT_FALSE(TerminalMirrored(console));
  EXPECT_FALSE(KeptWriteFault(console));
  EXPECT_GE(env.clock().ElapsedMs(), kStreamStallMs);
  const std::string given_up = "standard output took nothing for 3 seconds and was given up";
  const std::string log = testenv::ReadFile("vortane.log");
  EXPECT_NE(log.find(" " + given_up + ".\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(given_up), log.rfind(given_up)) << "said once";
  const std::string trace = testenv::ReadFile("vortane.deb");
  EXPECT_NE(trace.find("\r\n" + given_up + "\r\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find(given_up), trace.rfind(given_up));
}

TEST(ScreenTest, NothingIsDrawnWithoutTerminal) {
  ConsoleTestEnv env;
  Console& console = env.console();
  MirrorCapture cap;
  TerminalAttach(console);  // a pipe is not a terminal
  DrawScreen(console);
  StatusWrite(console, "x\a");
  EXPECT_EQ(cap.Take(), "");
}

TEST(ScreenTest, MessagesAsPlainLines) {
  ConsoleTestEnv env;
  Console& console = env.console();
  DrawScreen(console);
  StatusWrite(console, "\n\r");
  StatusWrite(console, "\aVORTANE.CFG not found in current directory..\n\r");
  ModemWindowWrite(console, "ATZ\r\nOK\r\n");
  ConsoleWrite(console, "It seems a fossil isn't loaded.. Aborting operations..\r\n");
  // A dial number with its NULs, a code page 437 byte, a half line at the end.
  StatusWrite(console, std::string("555-0134\0\0\0\0\0\0\0", 15) + "\n\r  \n\r");
  StatusWrite(console, " Vortane v2.01\xEE  ");
  const std::vector<std::string> want = {
      "VORTANE.CFG not found in current directory..",
      "It seems a fossil isn't loaded.. Aborting operations..",
      "555-0134",
      " Vortane v2.01\xCE\xB5",
  };
  EXPECT_EQ(MessageLines(console.screen), want);
  // A run that writes without end keeps only its latest messages.
  for (int i = 0; i < 2000; ++i) StatusWrite(console, "line " + std::to_string(i) + "\n\r");
  std::vector<std::string> lines = MessageLines(console.screen);
  EXPECT_LT(lines.size(), 1000u);
  EXPECT_EQ(lines.back(), "line 1999");
}

}  // namespace
}  // namespace vortane
