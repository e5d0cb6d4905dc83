// The configuration creator's console: writing prompts, clearing the screen,
// reading the operator's answer lines and the single Y/N key press.
//
// Standard input is read one byte at a time with read(2), so that nothing
// beyond the answers asked for is consumed from a pipe. One line end is CR, LF
// or CR LF. When standard input is a terminal the answers come with the
// terminal's own line editing and echo, and the Y/N key is read as a single key
// press without echo.
#pragma once

#include <string>

namespace vortane {

// The longest answer kept; the rest of a longer line is dropped.
constexpr size_t kMaxAnswerLength = 255;

struct ConsoleInput {
  int fd = 0;
  bool is_terminal = false;
  bool skip_lf = false;        // the last line ended with CR; an LF right behind it belongs to it
  bool skip_line_end = false;  // one line end right behind the Y/N letter is dropped
};

ConsoleInput OpenConsoleInput(int fd);

// Writes `text` whole; errors on the console are not acted upon.
void ConsoleWrite(int fd, const std::string& text);

// Clears the screen when `fd` is a terminal; writes nothing otherwise.
void ClearScreen(int fd);

// Reads one answer line without its line end. False at the end of input when
// not a single character of the line was read.
bool ReadAnswerLine(ConsoleInput* in, std::string* line);

// Reads key presses until one is Y or N in either case; `*yes` is true for Y.
// False at the end of input.
bool ReadYesNoKey(ConsoleInput* in, bool* yes);

}  // namespace vortane
