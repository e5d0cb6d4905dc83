// The caller data of one run: the caller's record as read from the last-caller
// file and kept in step with every rewrite of it, the copy taken before the
// screening, the working text of the number, and the flags of the number steps.
// One process-wide instance; tests create it afresh.
//
// The run flags that the callback steps read (CallerHungUp, DuplicateFound,
// IsLongDistance, OldStyleTranslated) live with the run state (run/state.h).
#pragma once

#include <string>
#include <vector>

#include "core/user_record.h"

namespace vortane {

// Why the screening steps decided as they did: which line of which table
// matched, which users have the number, why the call is long distance or
// local. The steps fill it as they go; the run itself never reads it, and
// `vortsim --number` prints it.
struct ScreeningNotes {
  // NUMBER.BAD: the line that matched (counted from 1; 0 when none did).
  int bad_line = 0;
  std::string bad_text;
  // The other users with the number: their names and record numbers (the
  // first record of the user file is record 0).
  struct User {
    std::string name;
    long record = 0;
  };
  std::vector<User> duplicates;
  // The translation: the table that was read ("CALLXLAT.TXT" or
  // "TRANSLAT.TXT"; empty when there was none), the line that applied
  // (counted from 1; 0 when none did) and its text.
  std::string table;
  int rule_line = 0;
  std::string rule_text;
  // Why the call is long distance or local.
  std::string distance;
};

struct CallerState {
  // The caller's record, from the first record of the last-caller file.
  UserRecord CallerRecord{};
  // The copy the callback run takes after the greeting: its name recognises the
  // caller's own record in the user file, its phone field is what the re-checks
  // start from, and its password is what the caller must type after the
  // call-back.
  UserRecord ReferenceRecord{};
  // The working text of the caller's number (up to 255 characters), and its value
  // before the latest repair or entry, for log lines.
  std::string PhoneText;
  std::string PreviousPhoneText;
  // The number dialogue has run in this run.
  bool IncompleteAsked = false;
  // The last de-translation changed PhoneText.
  bool DeTranslated = false;

  // The record as the run first read it, and whether it was read; the rehearsal
  // program reports what the run changed against it.
  UserRecord LoadedRecord{};
  bool Loaded = false;

  ScreeningNotes Notes;
};

extern CallerState g_callers;

}  // namespace vortane
