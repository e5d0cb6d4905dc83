// Matching the far end's rules against the text it hears.
#include "sim/sim_far_end.h"

namespace vortane {

void SimFarEnd::Add(SimRule rule) { rules_.push_back(Entry{std::move(rule)}); }

void SimFarEnd::NewCall() {
  heard_.clear();
  paused_at_ = kNotYet;
  for (Entry& e : rules_) e.fired_at = 0;
}

std::vector<SimAction> SimFarEnd::Hear(uint8_t ch) {
  heard_.push_back(static_cast<char>(ch));
  return Check(SimMatch::kContains);
}

std::vector<SimAction> SimFarEnd::Pause() {
  // Several pauses with nothing sent between them are one moment: a prompt is
  // answered once, not once per rule that matches it.
  if (paused_at_ == heard_.size()) return {};
  paused_at_ = heard_.size();
  return Check(SimMatch::kEndsWith);
}

std::vector<SimAction> SimFarEnd::Check(SimMatch mode) {
  for (Entry& e : rules_) {
    if (e.spent || e.rule.mode != mode || e.rule.match.empty()) continue;
    // Both modes look at the end of the text: a kContains rule is checked after
    // every byte, so each occurrence is seen as it completes.
    if (!heard_.ends_with(e.rule.match)) continue;
    if (e.fired_at == heard_.size()) continue;
    e.fired_at = heard_.size();
    e.fired = true;
    if (e.rule.fire == SimFire::kOnce) e.spent = true;
    // Only the first rule that matches acts, so two rules for the same prompt
    // answer its first and its second appearance.
    return {SimAction{e.rule.delay_ms, e.rule.reply, e.rule.hang_up}};
  }
  return {};
}

std::vector<bool> SimFarEnd::Fired() const {
  std::vector<bool> fired;
  for (const Entry& e : rules_) fired.push_back(e.fired);
  return fired;
}

}  // namespace vortane
