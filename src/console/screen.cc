// The screen model: windows, cursor, wrapping and scrolling, and the two framed
// windows of the local screen.
#include "console/screen.h"

#include <algorithm>

#include "console/console.h"
#include "console/screen_terminal.h"
#include "platform/cp437.h"

namespace vortane {

namespace {

constexpr uint8_t kTopLeft = 201, kHorizontal = 205, kTopRight = 187, kVertical = 186,
                  kBottomLeft = 200, kBottomRight = 188;

const char* const kVersion = "v2.01\xEE";

Cell& At(Screen& screen, int abs_x, int abs_y) { return screen.cells[abs_y - 1][abs_x - 1]; }
const Cell& At(const Screen& screen, int abs_x, int abs_y) { return screen.cells[abs_y - 1][abs_x - 1]; }

int WindowWidth(const Screen& screen) { return screen.window.x2 - screen.window.x1 + 1; }
int WindowHeight(const Screen& screen) { return screen.window.y2 - screen.window.y1 + 1; }

void ScrollUp(Screen& screen) {
  const TextWindow& w = screen.window;
  for (int y = w.y1; y < w.y2; ++y)
    std::copy(&At(screen, w.x1, y + 1), &At(screen, w.x2, y + 1) + 1, &At(screen, w.x1, y));
  std::fill(&At(screen, w.x1, w.y2), &At(screen, w.x2, w.y2) + 1, Cell{' ', screen.attr});
}

void LineFeed(Screen& screen) {
  if (screen.y < WindowHeight(screen)) {
    ++screen.y;
  } else {
    ScrollUp(screen);
  }
}

void PutChar(Console& console, uint8_t c) {
  Screen& screen = console.screen;
  switch (c) {
    case '\r':
      screen.x = 1;
      return;
    case '\n':
      LineFeed(screen);
      return;
    case '\b':
      if (screen.x > 1) --screen.x;
      return;
    case '\a':
      ++screen.bells;
      TerminalBell(console);
      return;
    default:
      break;
  }
  At(screen, screen.window.x1 + screen.x - 1, screen.window.y1 + screen.y - 1) = Cell{c, screen.attr};
  if (screen.x < WindowWidth(screen)) {
    ++screen.x;
  } else {
    screen.x = 1;
    LineFeed(screen);
  }
}

void WriteAt(Console& console, int x, int y, const std::string& text) {
  GotoXY(console, x, y);
  for (unsigned char c : text) PutChar(console, c);
}

// Writes into one of the two windows at its remembered cursor.
void WindowWrite(Console& console, const TextWindow& w, int* mx, int* my, const std::string& text) {
  SelectWindow(console, w);
  GotoXY(console, *mx, *my);
  for (unsigned char c : text) PutChar(console, c);
  *mx = console.screen.x;
  *my = console.screen.y;
  TerminalSync(console);
}

void KeepMessage(Screen& screen, const std::string& text) {
  std::string& m = screen.messages;
  m += text;
  if (m.size() > kMessagesKept) m.erase(0, m.size() - kMessagesKept);
}

}  // namespace

void SelectWindow(Console& console, const TextWindow& w) {
  console.screen.window = w;
  console.screen.x = 1;
  console.screen.y = 1;
}

void GotoXY(Console& console, int x, int y) {
  Screen& screen = console.screen;
  if (x < 1 || y < 1 || x > WindowWidth(screen) || y > WindowHeight(screen)) return;
  screen.x = x;
  screen.y = y;
}

void SetTextColor(Console& console, uint8_t colour) {
  Screen& screen = console.screen;
  screen.attr = static_cast<uint8_t>((screen.attr & 0xF0) | (colour & 0x0F));
}

void SetTextBackground(Console& console, uint8_t colour) {
  Screen& screen = console.screen;
  screen.attr = static_cast<uint8_t>((screen.attr & 0x0F) | ((colour & 0x07) << 4));
}

void ClearWindow(Console& console) {
  Screen& screen = console.screen;
  const TextWindow& w = screen.window;
  for (int y = w.y1; y <= w.y2; ++y)
    for (int x = w.x1; x <= w.x2; ++x) At(screen, x, y) = Cell{' ', screen.attr};
  screen.x = 1;
  screen.y = 1;
  TerminalSync(console);
}

void ConsoleWrite(Console& console, const std::string& text) {
  KeepMessage(console.screen, text);
  for (unsigned char c : text) PutChar(console, c);
  TerminalSync(console);
}

void DrawBox(Console& console, int x1, int y1, int x2, int y2) {
  std::string top(1, static_cast<char>(kTopLeft));
  top.append(static_cast<size_t>(x2 - x1 - 1), static_cast<char>(kHorizontal));
  top += static_cast<char>(kTopRight);
  std::string bottom = top;
  bottom.front() = static_cast<char>(kBottomLeft);
  bottom.back() = static_cast<char>(kBottomRight);
  WriteAt(console, x1, y1, top);
  for (int y = y1 + 1; y < y2; ++y) {
    WriteAt(console, x1, y, std::string(1, static_cast<char>(kVertical)));
    WriteAt(console, x2, y, std::string(1, static_cast<char>(kVertical)));
  }
  WriteAt(console, x1, y2, bottom);
}

void DrawScreen(Console& console) {
  Screen& screen = console.screen;
  screen.modem_x = screen.modem_y = 1;
  screen.status_x = screen.status_y = 1;
  SetTextBackground(console, kBlack);
  SetTextColor(console, kWhite);
  SelectWindow(console, kFullScreen);
  ClearWindow(console);
  DrawBox(console, 1, 1, 79, 20);
  SetTextColor(console, kYellow);
  WriteAt(console, 5, 1, " Modem in/out ");
  SetTextColor(console, kWhite);
  DrawBox(console, 1, 21, 79, 25);
  SetTextColor(console, kYellow);
  WriteAt(console, 5, 21, " Program status ");
  WriteAt(console, 5, 25, std::string(" Vortane, ") + kVersion + " ");
  SetTextColor(console, kLightGrey);
  TerminalSync(console);
}

void ModemWindowWrite(Console& console, const std::string& text) {
  std::string copy;
  for (char c : text)
    if (c != '\f') copy += c;
  Screen& screen = console.screen;
  WindowWrite(console, kModemWindow, &screen.modem_x, &screen.modem_y, copy);
}

void StatusWrite(Console& console, const std::string& text) {
  Screen& screen = console.screen;
  KeepMessage(screen, text);
  WindowWrite(console, kStatusWindow, &screen.status_x, &screen.status_y, text);
}

std::vector<std::string> MessageLines(const Screen& screen) {
  std::vector<std::string> lines;
  std::string line;
  auto finish = [&] {
    size_t end = line.find_last_not_of(' ');
    if (end != std::string::npos) {
      std::string utf8;
      for (size_t i = 0; i <= end; ++i) AppendCp437AsUtf8(static_cast<uint8_t>(line[i]), &utf8);
      lines.push_back(utf8);
    }
    line.clear();
  };
  for (unsigned char c : screen.messages) {
    if (c == '\r' || c == '\n') {
      finish();
    } else if (c >= 0x20 && c != 0x7F) {
      line += static_cast<char>(c);
    }
  }
  finish();
  return lines;
}

std::string ScreenRow(const Screen& screen, int y) {
  std::string row;
  for (int x = 1; x <= kScreenWidth; ++x) row += static_cast<char>(At(screen, x, y).ch);
  return row;
}

}  // namespace vortane
