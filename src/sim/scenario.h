// A rehearsal scenario: the text file that tells vortsim what the modem, the
// caller at the other end and the operator at the local keyboard do, read into
// plain data and then installed onto the simulated modem and keyboard.
//
// One statement a line; "#" starts a comment outside quotes; words are separated
// by blanks; texts are in double quotes with the escapes \r \n \t \b \\ \" \xHH;
// times are whole milliseconds:
//
//   carrier                   the caller is on line when the run starts
//   no-driver                 the serial driver is missing
//   echo                      the modem echoes command bytes
//   stubborn N                the carrier survives the next N DTR drops
//   stubborn forever          ... all of them
//   reply "TEXT" after MS     the reply to every command line that is not a dial
//   dial STEP, STEP, ...      the answer to the next dial attempt; a bare dial is
//                             silence. STEP: MS result "WORD" | MS text "BYTES" |
//                             MS echo | MS carrier
//   when "TEXT" [contains] [after MS] [send "BYTES"] [hangup] [every]
//   at MS arrive "BYTES"
//   at MS hangup
//   at MS key "KEYS"
//
// A mistake is reported as "SCENARIO:LINE: what is wrong".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_dial.h"
#include "sim/sim_far_end.h"
#include "sim/sim_keyboard.h"
#include "sim/sim_modem.h"

namespace vortane {

// A scenario file longer than this is refused rather than read.
constexpr size_t kMaxScenarioBytes = 4 * 1024 * 1024;

// Something that happens at a set moment after the start of the run.
struct ScenarioEvent {
  enum class Kind { kArrive, kHangUp, kKey };
  int64_t at_ms = 0;
  Kind kind = Kind::kArrive;
  std::string text;  // kArrive: the bytes; kKey: the keys
  bool operator==(const ScenarioEvent&) const = default;
};

// Where each dial and each when line stands in the file (1-based), for the
// report of lines the run never used. The layout of the file is no part of
// what a scenario does: two scenarios that act alike compare equal.
struct ScenarioLines {
  std::vector<int> dials;  // one per Scenario::dials entry
  std::vector<int> rules;  // one per Scenario::rules entry
  bool operator==(const ScenarioLines&) const { return true; }
};

struct Scenario {
  bool carrier = false;
  bool no_driver = false;
  bool echo = false;
  int stubborn = 0;  // SimModem::kForever for all DTR drops
  std::string reply = "OK\r\n";
  int64_t reply_ms = 100;
  std::vector<SimDial> dials;      // one per dial line, in file order
  std::vector<SimRule> rules;      // in file order
  std::vector<ScenarioEvent> events;
  ScenarioLines lines;
  bool operator==(const Scenario&) const = default;
};

// Reads the statements of `text` into `*out`. On a mistake, `*error` is
// "NAME:LINE: what is wrong" (`name` as the file was named) and false is
// returned.
bool ParseScenario(const std::string& name, std::string_view text, Scenario* out, std::string* error);

enum class ScenarioLoad { kOk, kCannotOpen, kBadScenario };

// Reads and parses the file `path`. kCannotOpen: `*error` is the system's reason
// (a missing file, a directory, a device, a FIFO); kBadScenario: the line and
// what is wrong with it, as ParseScenario reports it.
ScenarioLoad LoadScenario(const std::string& path, Scenario* out, std::string* error);

// The dial and when lines of `scenario` that the run played on `modem` never
// used, in file order: "line 7: when \"pasword: \"", "line 4: dial". A dial
// line is used when a dial attempt took it, a when rule when it acted. The
// modem must have been set up by InstallScenario alone.
std::vector<std::string> UnusedScenarioLines(const Scenario& scenario, const SimModem& modem);

// Sets the modem and the keyboard up to play `scenario`; its "at" moments are
// on the clock's time line, whose 0 is the start of the run. `keyboard` may be
// null when the scenario types no keys.
void InstallScenario(const Scenario& scenario, SimModem* modem, SimKeyboard* keyboard);

}  // namespace vortane
