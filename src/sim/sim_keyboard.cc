// The simulated local keyboard.
#include "sim/sim_keyboard.h"

#include <algorithm>

namespace vortane {

SimKeyboard::SimKeyboard(VirtualClock& clock) : clock_(clock) {}

void SimKeyboard::TypeAt(int64_t at_ms, std::string_view text) {
  scheduled_.insert(at_ms);
  std::weak_ptr<int> alive = alive_;
  clock_.At(at_ms, [this, alive, at_ms, keys = std::string(text)] {
    // The clock may run this callback after the keyboard is gone, so the weak pointer is tested
    // before any member is touched.
    if (alive.expired()) return;
    // Erasing by iterator removes one entry; erasing by value would also drop other texts
    // scheduled for the same moment.
    scheduled_.erase(scheduled_.find(at_ms));
    for (char c : keys) queue_.push_back(static_cast<uint8_t>(c));
  });
}

uint8_t SimKeyboard::ReadKey() {
  if (queue_.empty()) return 0;
  uint8_t key = queue_.front();
  queue_.pop_front();
  return key;
}

bool SimKeyboard::ReadLine(std::string* line) {
  bool timed_out = false;
  return ReadLineWithin(line, -1, &timed_out);
}

bool SimKeyboard::ReadLineWithin(std::string* line, int quiet_ms, bool* timed_out) {
  *timed_out = false;
  auto is_end = [](uint8_t c) { return c == '\r' || c == '\n'; };
  auto end = std::find_if(queue_.begin(), queue_.end(), is_end);
  int64_t last_key = clock_.ElapsedMs();
  while (end == queue_.end() && !scheduled_.empty()) {
    const int64_t next = *scheduled_.begin();
    // With quiet_ms 1000, the last key at 0 and the next due at 1500, the clock stops at 1000 and
    // the unfinished line is discarded. A gap of exactly 1000 is still accepted, and a negative
    // quiet_ms turns the limit off.
    if (quiet_ms >= 0 && next - last_key > quiet_ms) {
      clock_.AdvanceTo(last_key + quiet_ms);
      queue_.clear();
      *timed_out = true;
      return false;
    }
    clock_.AdvanceTo(next);
    last_key = std::max(last_key, next);
    end = std::find_if(queue_.begin(), queue_.end(), is_end);
  }
  // Leftover keys without a line end still count as a last line.
  if (end == queue_.end() && queue_.empty()) return false;
  line->assign(queue_.begin(), end);
  if (end != queue_.end()) {
    bool cr = *end == '\r';
    ++end;
    if (cr && end != queue_.end() && *end == '\n') ++end;
  }
  queue_.erase(queue_.begin(), end);
  return true;
}

}  // namespace vortane
