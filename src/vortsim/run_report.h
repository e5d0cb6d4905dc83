// The short report vortsim prints after a rehearsal: how the run ended, what
// the program dialled, the lines it wrote to the log, what it changed in the
// caller's record, and the scenario's lines that the run never used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/user_record.h"

namespace vortane {

class SimModem;
struct Console;

// When the rehearsal stops a run that would never end (a carrier that survives
// every hang-up), and the exit code it reports then.
constexpr int64_t kRehearsalLimitMs = int64_t{48} * 3600 * 1000;
constexpr int kRehearsalLimitExitCode = 124;

struct RunFacts {
  int exit_code = 0;
  int64_t elapsed_ms = 0;  // simulated time of the run
  std::vector<std::string> dial_commands;
  std::vector<int64_t> dial_times;
  // The log: its file, whether the run opened it, the lines the run wrote
  // itself (never those another program added meanwhile), and how much of
  // them was left out.
  std::string log_path;
  bool log_opened = false;
  std::vector<std::string> log_lines;
  size_t log_bytes_left_out = 0;
  // The last-caller record as the run first read it, and the file's first
  // record at the end.
  std::string info_file;
  bool record_read = false;
  UserRecord record_before{};
  bool record_now_read = false;
  std::string record_error;
  UserRecord record_now{};
  // The dial and when lines of the scenario that the run never used
  // ("line 7: when \"pasword: \"").
  std::vector<std::string> unused_lines;
};

// The lines the run wrote to the log since WatchLogLines, as far as they fit
// in the report's bound, and the bytes of those that did not.
struct WatchedLines {
  std::vector<std::string> lines;
  size_t bytes = 0;
  size_t left_out = 0;
};

// From now on every line `console` writes to the log is kept in `*watched`
// for the report (the ones before are forgotten); `*watched` must live as
// long as the console writes. Called before the run.
void WatchLogLines(Console& console, WatchedLines* watched);

// What an exit code of a run tells the BBS.
std::string ExitMeaning(int code);

// Collects the facts from what the run left behind (the log of `console` and
// the lines of it `watched`),
// the last-caller file `info_file` and the caller's record as the run first
// read it (none when it was not read), and the modem.
RunFacts GatherRunFacts(int exit_code, const Console& console, const WatchedLines& watched,
                        const std::string& info_file, const std::optional<UserRecord>& first_read,
                        const SimModem& modem, int64_t elapsed_ms);

std::string RunReport(const RunFacts& facts);

}  // namespace vortane
