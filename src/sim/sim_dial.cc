// Building the simulated modem's answer to a dial command.
#include "sim/sim_dial.h"

#include <algorithm>

namespace vortane {

SimDial& SimDial::Add(SimDialStep step) {
  // The place is before the first step strictly later than the new one, so equal moments keep
  // their call order: Text(8000) then Carrier(8000) stay text first. Calls may come in any time
  // order: Echo() after Result(3000, "BUSY") goes to the front, at 0 ms.
  auto later = std::upper_bound(steps_.begin(), steps_.end(), step.at_ms,
                                [](int64_t at, const SimDialStep& s) { return at < s.at_ms; });
  steps_.insert(later, std::move(step));
  return *this;
}

SimDial& SimDial::Text(int64_t at_ms, std::string_view text) {
  return Add(SimDialStep{at_ms, SimDialStep::Kind::kText, std::string(text)});
}

SimDial& SimDial::Result(int64_t at_ms, std::string_view word) {
  std::string line = "\r\n";
  line += word;
  line += "\r\n";
  return Add(SimDialStep{at_ms, SimDialStep::Kind::kText, std::move(line)});
}

SimDial& SimDial::Echo(int64_t at_ms) { return Add(SimDialStep{at_ms, SimDialStep::Kind::kEcho, {}}); }

SimDial& SimDial::Carrier(int64_t at_ms) { return Add(SimDialStep{at_ms, SimDialStep::Kind::kCarrier, {}}); }

}  // namespace vortane
