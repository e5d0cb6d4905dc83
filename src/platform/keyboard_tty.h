// The operator's keyboard on standard input.
//
// On a terminal, Begin switches off echo and line editing so that single keys
// can be asked for without waiting; Ctrl-C still raises SIGINT, which the
// program turns into an orderly stop. A function key sends an escape sequence,
// which is read as one key without a character. A line is read with the
// terminal's ordinary settings, then the key settings come back. The settings
// the terminal had are put back by End and before the process ends.
//
// Anything else (a pipe, a file) is read byte by byte as it comes; after the end
// of input no key is ever waiting.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/keyboard.h"

namespace vortane {

class TtyKeyboard : public Keyboard {
 public:
  explicit TtyKeyboard(int fd = STDIN_FILENO);
  ~TtyKeyboard() override;
  TtyKeyboard(const TtyKeyboard&) = delete;
  TtyKeyboard& operator=(const TtyKeyboard&) = delete;

  // Takes over the input: key settings on a terminal. Calling it again does
  // nothing.
  void Begin();
  // Puts the terminal's settings back. Calling it again does nothing.
  void End();

  bool KeyPressed() override;
  uint8_t ReadKey() override;
  bool ReadLine(std::string* line) override;
  // The terminal while it is in the key settings and not at its end.
  int WaitFd() override;
  bool ReadLineWithin(std::string* line, int quiet_ms, bool* timed_out) override;

 private:
  // Reads one byte into the pending bytes if one can be had within `wait_ms`
  // (0: only if one is there now). False when none came.
  bool FetchByte(int wait_ms);
  // Reads one byte, waiting as long as it takes; false at the end of input.
  bool ReadByteBlocking(uint8_t* ch);
  // Takes the first pending byte.
  uint8_t TakePending();
  // Skips the rest of an escape sequence whose ESC has been taken.
  void SkipEscapeSequence();
  void SeenEndOfInput();
  bool ReadTerminalLine(std::string* line);
  bool ReadStreamLine(std::string* line);

  int fd_;
  bool terminal_;
  bool begun_ = false;
  bool key_mode_ = false;  // the terminal is in the key settings
  bool at_end_ = false;
  int quiet_ms_ = -1;       // the limit of the line being read, -1 for none
  bool timed_out_ = false;  // that limit ran out
  termios saved_{};
  termios keys_{};
  std::string pending_;  // bytes read from the input and not yet handed out
};

}  // namespace vortane
