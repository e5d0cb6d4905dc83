// A Hayes-style modem with a person at the other end, simulated on the virtual
// clock for tests and the demo. Every delay it has (a command's OK, a dial
// result, the carrier coming up, the far end typing) is an event on the clock,
// so the program's polling loops jump straight from one happening to the next.
//
// Without a carrier the modem is in command mode and reads a command line the
// strict way: every byte up to the CR belongs to it (backspace honoured), and
// it is a command line when "AT" in any case begins it after blanks; other
// lines are ignored. A control character other than BS in a command line (an
// LF before its CR, or one left before the AT by the line before) gets "ERROR"
// CR LF and nothing is done. A line that begins with ATD is a dial attempt,
// its number taken as written, and is answered by the next SimDial given
// (sim_dial.h), or by silence when none is left. A line holding an H command
// goes on hook and ends the current attempt. Every other AT line gets the
// command reply ("OK" CR LF, after 100 ms). Echo of command bytes is off unless
// switched on. Commands are taken whatever the state of DTR.
//
// With a carrier the modem is online and data is data: what is sent goes to the
// far end (sim_far_end.h), "ATH0" included. The call ends when DTR drops (the &D2
// setting, on unless switched off), when the far end hangs up by a rule or at a
// set moment, or when the test calls DropCarrier(). A stubborn carrier ignores a
// number of DTR drops, or all of them. Losing the carrier sends no result text.
//
// A dial attempt ends, with its later steps dropped, at the next command line,
// at a DTR drop (&D2) or when its call's carrier falls.
//
//   VirtualClock clock;
//   SimModem modem(clock);
//   modem.AddDial(SimDial::Busy());
//   modem.AddDial(SimDial::Connect("CONNECT 2400", 12000));
//   modem.When("name? ", SimMatch::kEndsWith, 500, "Y\r");
//   modem.HangUpWhen("Goodbye", SimMatch::kContains, 1000);
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "sim/sim_dial.h"
#include "sim/sim_far_end.h"
#include "sim/sim_transcript.h"
#include "sim/virtual_clock.h"

namespace vortane {

class SimModem : public SerialPort {
 public:
  static constexpr int kForever = -1;

  explicit SimModem(VirtualClock& clock);
  SimModem(const SimModem&) = delete;
  SimModem& operator=(const SimModem&) = delete;

  // --- The scenario.
  // Open() fails when the driver is said to be missing.
  void set_present(bool present) { present_ = present; }
  // Switches the carrier now; at the start, whether the caller is on line. A
  // carrier switched on starts a new call for the far end.
  void set_carrier(bool on);
  // Command bytes are echoed as they are sent (off by default).
  void set_echo(bool on) { echo_ = on; }
  // A DTR drop hangs up (&D2; on by default).
  void set_dtr_hangs_up(bool on) { dtr_hangs_up_ = on; }
  // The carrier survives the next `drops` DTR drops, kForever for all of them.
  void set_stubborn(int drops) { stubborn_ = drops; }
  // The reply to an ordinary command line ("OK\r\n"; empty for a dead modem) and
  // how long it takes.
  void set_command_reply(std::string text) { command_reply_ = std::move(text); }
  void set_reply_delay_ms(int64_t ms) { reply_delay_ms_ = ms; }
  // The answer to the next dial attempt not yet given one.
  void AddDial(SimDial answer) { dials_.push_back(std::move(answer)); }
  // `bytes` arrive for the program at virtual time `at_ms`.
  void ArriveAt(int64_t at_ms, std::string bytes);
  // Far-end rules, checked against what was sent since the carrier came up; of
  // several that match at one moment only the first not spent acts.
  void AddRule(SimRule rule);
  void When(std::string match, SimMatch mode, int64_t delay_ms, std::string reply,
            SimFire fire = SimFire::kOnce);
  void HangUpWhen(std::string match, SimMatch mode, int64_t delay_ms = 0);
  // The far end hangs up at virtual time `at_ms` (if there is a call then).
  void HangUpAt(int64_t at_ms);
  // The carrier falls now, stubborn or not.
  void DropCarrier();

  // --- What happened.
  bool carrier() const { return carrier_; }
  bool dtr() const { return dtr_; }
  int dtr_drops() const { return dtr_drops_; }
  bool opened() const { return opened_; }
  bool released() const { return released_; }
  // Every command line taken, without its CR and leading blanks (one answered
  // ERROR is not taken), and the dial lines among them with the virtual time of
  // their CR.
  const std::vector<std::string>& commands() const { return commands_; }
  const std::vector<std::string>& dial_commands() const { return dial_commands_; }
  const std::vector<int64_t>& dial_times() const { return dial_times_; }
  const SimTranscript& transcript() const { return transcript_; }
  std::string SentText() const { return transcript_.SentText(); }
  std::string ReceivedText() const { return transcript_.ReceivedText(); }
  std::string Dump() const { return transcript_.Dump(); }
  // What the far end heard in the present (or last) call.
  const std::string& far_end_heard() const { return far_end_.heard(); }
  // For each far-end rule, in the order added: it has acted in the run.
  std::vector<bool> rules_fired() const { return far_end_.Fired(); }
  // Dial attempts so far; the answers given beyond them were never used.
  size_t dial_attempts() const { return attempts_; }

  // --- SerialPort. Send takes no virtual time.
  bool Open() override;
  void Send(uint8_t ch) override;
  uint8_t Receive() override;
  bool Carrier() override { return carrier_; }
  bool DataReady() override { return !rx_.empty(); }
  void Release() override;
  void SetDtr(bool on) override;

 private:
  // Runs `fn` `delay_ms` from now, unless the modem is gone by then.
  template <typename Fn>
  void Later(int64_t delay_ms, Fn fn);
  void Deliver(const std::string& bytes);
  void SwitchCarrier(bool on, const char* why);
  void Note(std::string text);
  void CommandByte(uint8_t ch);
  void Command(const std::string& line);
  void StartDial(const std::string& line);
  void OnlineByte(uint8_t ch);
  void Act(const std::vector<SimAction>& actions);

  VirtualClock& clock_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  SimTranscript transcript_;
  SimFarEnd far_end_;
  std::deque<uint8_t> rx_;

  bool present_ = true;
  bool opened_ = false;
  bool released_ = false;
  bool carrier_ = false;
  bool dtr_ = true;
  bool echo_ = false;
  bool dtr_hangs_up_ = true;
  int stubborn_ = 0;
  int dtr_drops_ = 0;
  std::string command_reply_ = "OK\r\n";
  int64_t reply_delay_ms_ = 100;

  std::string line_;                // command bytes so far
  std::vector<SimDial> dials_;      // answers, one per attempt
  size_t attempts_ = 0;             // dial attempts so far
  uint64_t attempt_ = 0;            // the current attempt; bumped when it ends
  uint64_t call_ = 0;               // the current call; bumped when a carrier changes
  bool pause_check_pending_ = false;
  std::vector<std::string> commands_;
  std::vector<std::string> dial_commands_;
  std::vector<int64_t> dial_times_;
};

}  // namespace vortane
