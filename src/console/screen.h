// The local status screen: an 80x25 text screen of cells (a character and a
// colour each) with two framed windows, "Modem in/out" above for the modem
// traffic and "Program status" below for the program's own lines.
//
// The screen in memory is the truth. Each window is a scrolling text region that
// remembers where its cursor was, so the two streams interleave without
// disturbing each other. When standard output is a terminal the screen is
// mirrored onto it (screen_terminal.h); otherwise nothing is drawn and tests
// read the cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vortane {

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 25;

// PC text colours.
constexpr uint8_t kBlack = 0;
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = kLightGrey;  // background in the high nibble, text colour low
  bool operator==(const Cell&) const = default;
};

struct TextWindow {
  int x1 = 1, y1 = 1, x2 = kScreenWidth, y2 = kScreenHeight;  // absolute, 1-based
};

// The modem window and the status window, inside their frames.
constexpr TextWindow kModemWindow{3, 2, 78, 19};
constexpr TextWindow kStatusWindow{3, 22, 78, 24};
constexpr TextWindow kFullScreen{1, 1, kScreenWidth, kScreenHeight};

struct Screen {
  Cell cells[kScreenHeight][kScreenWidth];
  TextWindow window;  // the current text window
  int x = 1, y = 1;   // the cursor, relative to the current window
  uint8_t attr = kLightGrey;
  // Cursor memories of the two windows, relative to each window.
  int modem_x = 1, modem_y = 1;
  int status_x = 1, status_y = 1;
  int bells = 0;  // BEL characters written (the speaker)
  // The program's own messages of the run as written (the status window and
  // the console, not the modem traffic), the latest kMessagesKept bytes, so a
  // run that ends early without a screen can still say why (exit.h).
  std::string messages;
};

constexpr size_t kMessagesKept = 8192;

struct Console;

// Low-level text output on the console's screen, in the manner of the PC's
// text console. Each change is drawn on the terminal when the screen is
// mirrored (screen_terminal.h).
void SelectWindow(Console& console, const TextWindow& w);  // also moves the cursor to its top left
void GotoXY(Console& console, int x, int y);               // ignored outside the window
void SetTextColor(Console& console, uint8_t colour);
void SetTextBackground(Console& console, uint8_t colour);
void ClearWindow(Console& console);  // blanks in the current colour, cursor top left
// Writes `text` at the cursor of the current window: CR, LF, BS and BEL act,
// every other byte is shown as its character.
void ConsoleWrite(Console& console, const std::string& text);

// The local screen proper.
void DrawBox(Console& console, int x1, int y1, int x2, int y2);
void DrawScreen(Console& console);
void ModemWindowWrite(Console& console, const std::string& text);
void StatusWrite(Console& console, const std::string& text);

// The program's messages of the run as plain lines: one per line written, the
// code page 437 characters as UTF-8, control characters and blank lines left
// out.
std::vector<std::string> MessageLines(const Screen& screen);

// For tests and the mirror: the characters of row `y` (1-based).
std::string ScreenRow(const Screen& screen, int y);

}  // namespace vortane
