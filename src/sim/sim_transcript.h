// The record of a simulated line: every byte the program sent and every byte that
// arrived for it, DTR and carrier changes and a few notes (port opened, released),
// each with the virtual time at which it happened. Tests read the text back, ask
// when something was said, and print the dump when they fail.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vortane {

struct SimEvent {
  enum class Kind { kSent, kReceived, kDtr, kCarrier, kNote };
  int64_t ms = 0;  // virtual time
  Kind kind = Kind::kNote;
  uint8_t byte = 0;  // kSent (program to line), kReceived (line to program)
  bool on = false;   // kDtr, kCarrier: the new state
  std::string note;  // kNote: the text; kCarrier: why it changed, may be empty
};

class SimTranscript {
 public:
  void Add(SimEvent event) { events_.push_back(std::move(event)); }
  const std::deque<SimEvent>& events() const { return events_; }

  // Everything the program sent, and everything that arrived for it (at the
  // moment it arrived, whether or not the program has read it yet).
  std::string SentText() const;
  std::string ReceivedText() const;
  // Virtual time at which occurrence `nth` (0 = the first) of `text` had been
  // completely sent, or had completely arrived; -1 when there is no such one.
  int64_t SentAt(std::string_view text, int nth = 0) const;
  int64_t ReceivedAt(std::string_view text, int nth = 0) const;
  // Times at which DTR (kDtr) or the carrier (kCarrier) switched to `on`.
  std::vector<int64_t> Switches(SimEvent::Kind kind, bool on) const;

  // One line per happening, bytes grouped while they go the same way at the same
  // moment (and broken after each line feed):
  //      1.250  sent "ATDT555-1234\r"
  //     13.250  carrier on (connect)
  std::string Dump() const;

 private:
  int64_t FindTime(SimEvent::Kind kind, std::string_view text, int nth) const;

  // A byte an event: a deque grows without moving what it holds.
  std::deque<SimEvent> events_;
};

// `text` with CR, LF and other control or non-ASCII bytes written as C escapes.
std::string EscapeBytes(std::string_view text);

}  // namespace vortane
