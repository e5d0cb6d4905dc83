// The operator's local keyboard: is a key waiting, read one key, and a line typed
// on the console. The real one reads standard input (keyboard_tty.h); the
// simulated one types keys at given moments of the virtual clock.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // A key is waiting. Never blocks.
  virtual bool KeyPressed() = 0;
  // Reads one key; 0 when none is waiting or the key has no character (a
  // function key).
  virtual uint8_t ReadKey() = 0;
  // Reads one line typed with ordinary line editing and echo, without its line
  // end. False at end of input, or when a stop is pending (StopPending).
  virtual bool ReadLine(std::string* line) = 0;
  // A descriptor that becomes readable when a key is typed, for the idle wait
  // of a loop that reads keys; -1 when there is none to wait on.
  virtual int WaitFd() { return -1; }
  // Like ReadLine, but gives up once no key has come for `quiet_ms`: then
  // `*timed_out` is set, the keys of the unfinished line are dropped, and the
  // result is false. A keyboard that cannot tell waits as ReadLine does.
  virtual bool ReadLineWithin(std::string* line, int quiet_ms, bool* timed_out);
};

}  // namespace vortane
