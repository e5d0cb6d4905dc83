// The operator's local keyboard, simulated on the virtual clock: keys are typed
// at given moments and wait in a queue until the program reads them. A NUL in
// the typed text stands for a key without a character (a function key).
//
// ReadLine never blocks: when no whole line waits but keys are still to be
// typed, it moves the virtual clock on to them (firing whatever else falls due on
// the way, as a person typing takes time); when nothing more will come it hands
// back what is left, or reports the end of input.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "sim/virtual_clock.h"

namespace vortane {

class SimKeyboard : public Keyboard {
 public:
  explicit SimKeyboard(VirtualClock& clock);
  SimKeyboard(const SimKeyboard&) = delete;
  SimKeyboard& operator=(const SimKeyboard&) = delete;

  // `text` is typed at virtual time `at_ms` (at once when that has passed).
  void TypeAt(int64_t at_ms, std::string_view text);
  // Keys waiting, and keys still to be typed.
  size_t waiting() const { return queue_.size(); }
  bool more_scheduled() const { return !scheduled_.empty(); }

  bool KeyPressed() override { return !queue_.empty(); }
  uint8_t ReadKey() override;
  // The text up to the next CR or LF, without it (CR LF counts as one line end).
  bool ReadLine(std::string* line) override;
  // The same, with the clock moved on by `quiet_ms` at most between keys.
  bool ReadLineWithin(std::string* line, int quiet_ms, bool* timed_out) override;

 private:
  VirtualClock& clock_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::deque<uint8_t> queue_;
  std::multiset<int64_t> scheduled_;  // moments at which keys are still to come
};

}  // namespace vortane
