// The simulated modem: command mode, dial answers, the carrier and DTR, and the
// far end's rules carried out on the virtual clock.
#include "sim/sim_modem.h"

namespace vortane {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct ParsedLine {
  bool at = false;
  bool dial = false;
  // A control character other than BS stood in the line: the modem answers ERROR.
  bool error = false;
  // The last H command of the line: 0 none, 1 on hook (H, H0), 2 off hook (H1).
  int hook = 0;
};

bool IsControl(uint8_t c) { return c < 0x20 || c == 0x7F; }

// Just enough of the Hayes command syntax to find D and H among the other
// commands of a line ("ATDT555", "ATS7=30", "ATH0"). The line is every byte
// since the last CR: it is a command line when "AT" begins it after blanks and
// control characters, and then any control character in it is an error. A
// line is a dial only when its first command is D ("AT D" included), so text
// that happens to hold a D ("ATZ ; RESET MODEM") never dials.
ParsedLine Parse(const std::string& line) {
  ParsedLine p;
  size_t i = 0;
  const size_t n = line.size();
  bool control = false;
  while (i < n && (line[i] == ' ' || IsControl(static_cast<uint8_t>(line[i])))) {
    control = control || line[i] != ' ';
    ++i;
  }
  if (n - i < 2 || Upper(line[i]) != 'A' || Upper(line[i + 1]) != 'T') return p;
  p.at = true;
  for (size_t k = i; k < n; ++k) control = control || IsControl(static_cast<uint8_t>(line[k]));
  if (control) {
    p.error = true;
    return p;
  }
  i += 2;
  while (i < n && line[i] == ' ') ++i;
  if (i < n && Upper(line[i]) == 'D') {  // the rest of the line is the number
    p.dial = true;
    return p;
  }
  while (i < n) {
    char c = Upper(line[i++]);
    if (c == ' ') continue;
    if (c == 'H') p.hook = i < n && line[i] == '1' ? 2 : 1;
    if (c == '&' || c == '\\' || c == '%') {
      if (i < n) ++i;  // the letter of an extended command
    } else if (c == 'S') {
      while (i < n && (IsDigit(line[i]) || line[i] == '=' || line[i] == '?')) ++i;
      continue;
    }
    while (i < n && IsDigit(line[i])) ++i;
  }
  return p;
}

SimEvent Event(int64_t ms, SimEvent::Kind kind, uint8_t byte, bool on, std::string note = {}) {
  SimEvent e;
  e.ms = ms;
  e.kind = kind;
  e.byte = byte;
  e.on = on;
  e.note = std::move(note);
  return e;
}

}  // namespace

SimModem::SimModem(VirtualClock& clock) : clock_(clock) {}

template <typename Fn>
void SimModem::Later(int64_t delay_ms, Fn fn) {
  std::weak_ptr<int> alive = alive_;
  clock_.After(delay_ms, [alive, fn = std::move(fn)]() mutable {
    if (!alive.expired()) fn();
  });
}

void SimModem::Note(std::string text) {
  transcript_.Add(Event(clock_.ElapsedMs(), SimEvent::Kind::kNote, 0, false, std::move(text)));
}

void SimModem::Deliver(const std::string& bytes) {
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    rx_.push_back(b);
    transcript_.Add(Event(clock_.ElapsedMs(), SimEvent::Kind::kReceived, b, false));
  }
}

void SimModem::SwitchCarrier(bool on, const char* why) {
  if (carrier_ == on) return;
  carrier_ = on;
  ++call_;
  line_.clear();
  transcript_.Add(Event(clock_.ElapsedMs(), SimEvent::Kind::kCarrier, 0, on, why));
  if (on) {
    far_end_.NewCall();
  } else {
    ++attempt_;
  }
}

void SimModem::set_carrier(bool on) { SwitchCarrier(on, "set"); }

void SimModem::DropCarrier() { SwitchCarrier(false, "dropped"); }

void SimModem::ArriveAt(int64_t at_ms, std::string bytes) {
  Later(at_ms - clock_.ElapsedMs(), [this, bytes = std::move(bytes)] { Deliver(bytes); });
}

void SimModem::AddRule(SimRule rule) { far_end_.Add(std::move(rule)); }

void SimModem::When(std::string match, SimMatch mode, int64_t delay_ms, std::string reply, SimFire fire) {
  far_end_.Add(SimRule{std::move(match), mode, delay_ms, std::move(reply), false, fire});
}

void SimModem::HangUpWhen(std::string match, SimMatch mode, int64_t delay_ms) {
  far_end_.Add(SimRule{std::move(match), mode, delay_ms, "", true, SimFire::kOnce});
}

void SimModem::HangUpAt(int64_t at_ms) {
  Later(at_ms - clock_.ElapsedMs(), [this] { SwitchCarrier(false, "far end hung up"); });
}

bool SimModem::Open() {
  opened_ = present_;
  Note(present_ ? "open" : "open refused: no driver");
  return present_;
}

void SimModem::Release() {
  released_ = true;
  Note("release");
}

uint8_t SimModem::Receive() {
  if (rx_.empty()) return 0;
  uint8_t b = rx_.front();
  rx_.pop_front();
  return b;
}

void SimModem::Send(uint8_t ch) {
  transcript_.Add(Event(clock_.ElapsedMs(), SimEvent::Kind::kSent, ch, false));
  if (carrier_) {
    OnlineByte(ch);
  } else {
    CommandByte(ch);
  }
}

void SimModem::SetDtr(bool on) {
  if (dtr_ == on) return;
  dtr_ = on;
  transcript_.Add(Event(clock_.ElapsedMs(), SimEvent::Kind::kDtr, 0, on));
  if (on) return;
  ++dtr_drops_;
  if (!dtr_hangs_up_) return;
  ++attempt_;
  if (!carrier_) return;
  if (stubborn_ == kForever || stubborn_ > 0) {
    if (stubborn_ > 0) --stubborn_;
    Note("carrier holds");
    return;
  }
  SwitchCarrier(false, "DTR drop");
}

void SimModem::CommandByte(uint8_t ch) {
  if (echo_) Deliver(std::string(1, static_cast<char>(ch)));
  if (ch == '\r') {
    std::string line;
    line.swap(line_);
    Command(line);
  } else if (ch == '\b') {
    if (!line_.empty()) line_.pop_back();
  } else {
    line_.push_back(static_cast<char>(ch));
  }
}

void SimModem::Command(const std::string& line) {
  ParsedLine p = Parse(line);
  if (!p.at) return;
  ++attempt_;  // whatever was under way ends here
  if (p.error) {
    Note("ERROR: control character in \"" + EscapeBytes(line) + "\"");
    if (!command_reply_.empty()) Later(reply_delay_ms_, [this] { Deliver("ERROR\r\n"); });
    return;
  }
  commands_.push_back(line.substr(line.find_first_not_of(' ')));
  if (p.dial) {
    StartDial(commands_.back());
    return;
  }
  // ATH1 takes the line off hook: the line stays busy until the modem is
  // initialised again.
  if (p.hook == 1) Note("on hook");
  if (p.hook == 2) Note("off hook");
  if (!command_reply_.empty()) {
    Later(reply_delay_ms_, [this, reply = command_reply_] { Deliver(reply); });
  }
}

void SimModem::StartDial(const std::string& line) {
  dial_commands_.push_back(line);
  dial_times_.push_back(clock_.ElapsedMs());
  size_t n = attempts_++;
  Note("dial attempt " + std::to_string(n + 1) + (n < dials_.size() ? "" : ": no answer given, silence"));
  if (n >= dials_.size()) return;
  const uint64_t id = attempt_;
  for (const SimDialStep& step : dials_[n].steps()) {
    Later(step.at_ms, [this, id, step, echo = line + "\r"] {
      if (attempt_ != id) return;
      switch (step.kind) {
        case SimDialStep::Kind::kText: Deliver(step.text); break;
        case SimDialStep::Kind::kEcho: Deliver(echo); break;
        case SimDialStep::Kind::kCarrier: SwitchCarrier(true, "connect"); break;
      }
    });
  }
}

void SimModem::OnlineByte(uint8_t ch) {
  Act(far_end_.Hear(ch));
  if (pause_check_pending_) return;
  pause_check_pending_ = true;
  // Runs at the program's next clock wait, when it has stopped sending.
  Later(0, [this, call = call_] {
    pause_check_pending_ = false;
    if (call == call_ && carrier_) Act(far_end_.Pause());
  });
}

void SimModem::Act(const std::vector<SimAction>& actions) {
  for (const SimAction& a : actions) {
    auto act = [this, call = call_, a] {
      if (call != call_ || !carrier_) return;
      if (!a.reply.empty()) Deliver(a.reply);
      if (a.hang_up) SwitchCarrier(false, "far end hung up");
    };
    // A rule without delay acts at once, even while the program is still
    // sending (a caller who hangs up in the middle of a text).
    if (a.delay_ms == 0) {
      act();
    } else {
      Later(a.delay_ms, act);
    }
  }
}

}  // namespace vortane
