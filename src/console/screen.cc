// The screen model: windows, cursor, wrapping and scrolling, and the two framed
// windows of the local screen.
#include "console/screen.h"

#include <algorithm>

#include "console/screen_terminal.h"
#include "platform/cp437.h"

namespace vortane {

// Text passes byte by byte through PutChar, which changes the cells and the cursor of this one
// shared screen; TerminalSync then mirrors the finished string. Cursor positions are relative to
// the selected window, while cells are addressed absolutely. The modem and status streams reload
// their own cursor before writing and save it afterwards. ConsoleWrite and StatusWrite also feed a
// bounded message log, which MessageLines splits into lines.
Screen g_screen;

namespace {

constexpr uint8_t kTopLeft = 201, kHorizontal = 205, kTopRight = 187, kVertical = 186,
                  kBottomLeft = 200, kBottomRight = 188;

const char* const kVersion = "v2.01\xEE";

// Takes absolute 1-based coordinates and does no range check; (1, 1) is cells[0][0].
Cell& At(int abs_x, int abs_y) { return g_screen.cells[abs_y - 1][abs_x - 1]; }

int WindowWidth() { return g_screen.window.x2 - g_screen.window.x1 + 1; }
int WindowHeight() { return g_screen.window.y2 - g_screen.window.y1 + 1; }

void ScrollUp() {
  const TextWindow& w = g_screen.window;
  // Going from the top down reads each row before it is overwritten. In the modem window rows 3 to
  // 19 move to rows 2 to 18.
  for (int y = w.y1; y < w.y2; ++y) std::copy(&At(w.x1, y + 1), &At(w.x2, y + 1) + 1, &At(w.x1, y));
  std::fill(&At(w.x1, w.y2), &At(w.x2, w.y2) + 1, Cell{' ', g_screen.attr});
}

void LineFeed() {
  if (g_screen.y < WindowHeight()) {
    ++g_screen.y;
  } else {
    ScrollUp();
  }
}

void PutChar(uint8_t c) {
  switch (c) {
    case '\r':
      g_screen.x = 1;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (g_screen.x > 1) --g_screen.x;
      return;
    case '\a':
      // The bell sounds at once, while cells changed by the same string wait for the next sync.
      ++g_screen.bells;
      TerminalBell();
      return;
    default:
      break;
  }
  // Both origins are 1-based, hence the -1: cursor (1, 1) in the modem window lands on cell (3,
  // 2).
  At(g_screen.window.x1 + g_screen.x - 1, g_screen.window.y1 + g_screen.y - 1) = Cell{c, g_screen.attr};
  if (g_screen.x < WindowWidth()) {
    ++g_screen.x;
  } else {
    // The wrap comes as soon as the last column is filled, so 76 characters and then CR LF in a
    // 76-column window leave an empty row.
    g_screen.x = 1;
    LineFeed();
  }
}

void WriteAt(int x, int y, const std::string& text) {
  GotoXY(x, y);
  for (unsigned char c : text) PutChar(c);
}

// Writes into one of the two windows at its remembered cursor.
void WindowWrite(const TextWindow& w, int* mx, int* my, const std::string& text) {
  // Selecting comes first because it resets the cursor and sets the bounds GotoXY checks against.
  SelectWindow(w);
  GotoXY(*mx, *my);
  for (unsigned char c : text) PutChar(c);
  *mx = g_screen.x;
  *my = g_screen.y;
  TerminalSync();
}

void KeepMessage(const std::string& text) {
  std::string& m = g_screen.messages;
  m += text;
  // Cuts by bytes from the front, so the oldest line kept may lack its beginning.
  if (m.size() > kMessagesKept) m.erase(0, m.size() - kMessagesKept);
}

}  // namespace

void SelectWindow(const TextWindow& w) {
  g_screen.window = w;
  g_screen.x = 1;
  g_screen.y = 1;
}

void GotoXY(int x, int y) {
  // A refused move leaves the cursor where it was, and WriteAt then writes there.
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  g_screen.x = x;
  g_screen.y = y;
}

void SetTextColor(uint8_t colour) { g_screen.attr = static_cast<uint8_t>((g_screen.attr & 0xF0) | (colour & 0x0F)); }

void SetTextBackground(uint8_t colour) {
  g_screen.attr = static_cast<uint8_t>((g_screen.attr & 0x0F) | ((colour & 0x07) << 4));
}

void ClearWindow() {
  const TextWindow& w = g_screen.window;
  for (int y = w.y1; y <= w.y2; ++y)
    for (int x = w.x1; x <= w.x2; ++x) At(x, y) = Cell{' ', g_screen.attr};
  g_screen.x = 1;
  g_screen.y = 1;
  TerminalSync();
}

void ConsoleWrite(const std::string& text) {
  KeepMessage(text);
  for (unsigned char c : text) PutChar(c);
  TerminalSync();
}

void DrawBox(int x1, int y1, int x2, int y2) {
  std::string top(1, static_cast<char>(kTopLeft));
  // Needs x2 greater than x1, as a negative count would become a huge size_t. From 1 to 79 it
  // gives 77 bars between the corners.
  top.append(static_cast<size_t>(x2 - x1 - 1), static_cast<char>(kHorizontal));
  top += static_cast<char>(kTopRight);
  std::string bottom = top;
  bottom.front() = static_cast<char>(kBottomLeft);
  bottom.back() = static_cast<char>(kBottomRight);
  WriteAt(x1, y1, top);
  for (int y = y1 + 1; y < y2; ++y) {
    WriteAt(x1, y, std::string(1, static_cast<char>(kVertical)));
    WriteAt(x2, y, std::string(1, static_cast<char>(kVertical)));
  }
  WriteAt(x1, y2, bottom);
}

void DrawScreen() {
  g_screen.modem_x = g_screen.modem_y = 1;
  g_screen.status_x = g_screen.status_y = 1;
  SetTextBackground(kBlack);
  SetTextColor(kWhite);
  // The full window makes the relative coordinates below equal to absolute ones. The colours are
  // set earlier because ClearWindow fills with them.
  SelectWindow(kFullScreen);
  ClearWindow();
  DrawBox(1, 1, 79, 20);
  SetTextColor(kYellow);
  WriteAt(5, 1, " Modem in/out ");
  SetTextColor(kWhite);
  // Ending at column 79 leaves the cursor at column 80 after the last corner; a frame reaching
  // column 80 would wrap there and scroll the whole screen.
  DrawBox(1, 21, 79, 25);
  SetTextColor(kYellow);
  WriteAt(5, 21, " Program status ");
  WriteAt(5, 25, std::string(" Vortane, ") + kVersion + " ");
  SetTextColor(kLightGrey);
  TerminalSync();
}

void ModemWindowWrite(const std::string& text) {
  std::string copy;
  for (char c : text)
    if (c != '\f') copy += c;
  WindowWrite(kModemWindow, &g_screen.modem_x, &g_screen.modem_y, copy);
}

void StatusWrite(const std::string& text) {
  KeepMessage(text);
  WindowWrite(kStatusWindow, &g_screen.status_x, &g_screen.status_y, text);
}

std::vector<std::string> MessageLines() {
  std::vector<std::string> lines;
  std::string line;
  auto finish = [&] {
    size_t end = line.find_last_not_of(' ');
    // A line of nothing but spaces finds no end and is skipped; so is the empty one between CR and
    // LF.
    if (end != std::string::npos) {
      std::string utf8;
      for (size_t i = 0; i <= end; ++i) AppendCp437AsUtf8(static_cast<uint8_t>(line[i]), &utf8);
      lines.push_back(utf8);
    }
    line.clear();
  };
  for (unsigned char c : g_screen.messages) {
    if (c == '\r' || c == '\n') {
      finish();
    } else if (c >= 0x20 && c != 0x7F) {
      line += static_cast<char>(c);
    }
  }
  // Picks up a last line that has no line end yet.
  finish();
  return lines;
}

std::string ScreenRow(int y) {
  std::string row;
  for (int x = 1; x <= kScreenWidth; ++x) row += static_cast<char>(At(x, y).ch);
  return row;
}

}  // namespace vortane
