// The person at the other end of a simulated call: hears what the program sends
// to the line and answers by rules ("when the text so far ends with 'name? ',
// type 'Y' and ENTER half a second later"; "hang up when it says 'Goodbye'").
//
// It knows nothing of time or of the modem: it is told each byte heard and each
// moment the program stops sending, and hands back what to do and after how
// long. The simulated modem (sim_modem.h) carries that out on the virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vortane {

enum class SimMatch {
  // The text heard so far ends with the match at a moment the program stops
  // sending to wait for something (its next clock wait). A prompt followed at
  // once by more text does not count: the far end answers prompts, not echoes.
  kEndsWith,
  // The match appears in the text heard, checked as each byte comes in.
  kContains,
};

enum class SimFire { kOnce, kEveryTime };

struct SimRule {
  std::string match;
  SimMatch mode = SimMatch::kEndsWith;
  int64_t delay_ms = 0;  // from the moment the rule matched
  std::string reply;     // typed all at once after the delay
  bool hang_up = false;  // the far end hangs up (after the reply, if any)
  SimFire fire = SimFire::kOnce;
  bool operator==(const SimRule&) const = default;
};

// What a matching rule asks for.
struct SimAction {
  int64_t delay_ms = 0;
  std::string reply;
  bool hang_up = false;
};

// When several rules match at the same moment, only the first of them that is
// not spent acts; a rule fires once in the whole run unless it fires every time.
class SimFarEnd {
 public:
  void Add(SimRule rule);
  // A new call: the text heard starts again. Rules that fired once stay spent.
  void NewCall();
  // One byte from the line; what the first kContains rule it completes asks for.
  std::vector<SimAction> Hear(uint8_t ch);
  // The program stopped sending; what the first kEndsWith rule that now matches
  // asks for.
  std::vector<SimAction> Pause();
  // Everything heard in this call.
  const std::string& heard() const { return heard_; }
  // For each rule, in the order added: it has acted at least once in the run.
  std::vector<bool> Fired() const;

 private:
  struct Entry {
    SimRule rule;
    bool spent = false;
    bool fired = false;
    size_t fired_at = 0;  // length of the text heard when it last fired
  };
  std::vector<SimAction> Check(SimMatch mode);

  static constexpr size_t kNotYet = static_cast<size_t>(-1);

  std::vector<Entry> rules_;
  std::string heard_;
  size_t paused_at_ = kNotYet;  // length of the text heard at the last pause
};

}  // namespace vortane
