// How the simulated modem answers one dial command: timed steps, each at a
// moment counted from the command's CR — a text to send to the program (a result
// line such as "\r\nBUSY\r\n", noise, a result in mid-line), the echo of the
// command, or the carrier coming up. The modem plays one answer per dial
// attempt, in the order they were given; an attempt with no answer left hears
// silence.
//
//   SimDial::Busy()                              BUSY after 4 s
//   SimDial::Connect("CONNECT 2400", 12000)      CONNECT at once, carrier 12 s later
//   SimDial().Echo().Result(3000, "RINGING").Text(9000, "xxCONNECT 9600\r\n").Carrier(9000)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vortane {

struct SimDialStep {
  enum class Kind { kText, kEcho, kCarrier };
  int64_t at_ms = 0;  // after the dial command's CR
  Kind kind = Kind::kText;
  std::string text;  // kText
  bool operator==(const SimDialStep&) const = default;
};

class SimDial {
 public:
  // Bytes exactly as given.
  SimDial& Text(int64_t at_ms, std::string_view text);
  // A result line in the modem's verbose form: CR LF, `word`, CR LF.
  SimDial& Result(int64_t at_ms, std::string_view word);
  // The command line as the program sent it, CR included.
  SimDial& Echo(int64_t at_ms = 0);
  // The carrier comes up: the call is connected and data goes to the far end.
  SimDial& Carrier(int64_t at_ms);

  // Steps in time order; steps for the same moment in the order given.
  const std::vector<SimDialStep>& steps() const { return steps_; }
  bool operator==(const SimDial&) const = default;

  static SimDial Silence() { return SimDial(); }
  static SimDial Busy(int64_t at_ms = 4000) { return SimDial().Result(at_ms, "BUSY"); }
  static SimDial NoCarrier(int64_t at_ms = 30000) { return SimDial().Result(at_ms, "NO CARRIER"); }
  static SimDial NoDialTone(int64_t at_ms = 2000) { return SimDial().Result(at_ms, "NO DIALTONE"); }
  // `result` (e.g. "CONNECT 2400") at `at_ms`, the carrier `carrier_after_ms`
  // after it.
  static SimDial Connect(std::string_view result, int64_t carrier_after_ms, int64_t at_ms = 0) {
    return SimDial().Result(at_ms, result).Carrier(at_ms + carrier_after_ms);
  }

 private:
  SimDial& Add(SimDialStep step);

  std::vector<SimDialStep> steps_;
};

}  // namespace vortane
