// The caller's number with the caller on line: the way of the stored number
// (WalkNumber) written out where the run's order puts each step, the number
// dialogue while the number is not well formed, the refusal of a bad or a
// duplicate number, and the translation the dial-back takes.
#pragma once

#include <optional>

#include "callers/number_rules.h"
#include "callers/number_way.h"
#include "core/fault.h"
#include "core/user_record.h"
#include "modem/line_port.h"

namespace vortane {

struct Console;

// What the caller's number takes of the settings: the number's rules, and
// REALNAME (the number is also stored as the real name).
struct CallerNumberRules {
  NumberRules number;
  bool real_name_is_number = false;
  // The last-caller file the record is read from and written back to (INFO).
  std::string info_file = "lastuser.bbs";
  // The modem's hang-up command for a refused caller (HANGUP).
  std::string hang_up = "ATH0";
};

// The caller of one run, held by the callback run.
struct Caller {
  // The caller's record, from the first record of the last-caller file, kept
  // in step with every rewrite of it.
  UserRecord record{};
  // The copy the callback run takes after the greeting: its name recognises
  // the caller's own record in the user file, its phone field is what the
  // re-checks start from, and its password is what the caller must type
  // after the call-back.
  UserRecord reference{};
};

// Reads the caller's record (LoadCaller) into `caller->record`, and the
// record as read, before any repair, into `*first_read` at once; then walks
// its number; `*way` gets the walk. The repair
// is written: its lines, and the record with the repaired number (and, with
// REALNAME, the number as the real name) back into the last-caller file.
Fault LoadCallerNumber(Console& console, const CallerNumberRules& rules, Caller* caller,
                       std::optional<UserRecord>* first_read, NumberWay* way);

// What the first check of the number settled on: the number's way, which
// after the dialogue is the way of the number the caller typed.
struct CheckedNumber {
  // A bad number (3), a duplicate (4) or the I/O error stop; the caller told
  // and the log written.
  Fault fault;
  // The caller hung up (or fell silent) in the number dialogue: nobody is
  // called back, and nothing was translated.
  bool hung_up = false;
  NumberWay way;
};

// The first check, from the number LoadCallerNumber walked: the number made
// complete, stored and screened, then translated. A number that is not well
// formed is asked for until the caller types one or hangs up; a
// well-formed answer replaces the record's number, is written back and is
// screened at once. Only a well-formed answer replaces it: after a hang-up
// (or three minutes without a keystroke) before one was typed the record
// keeps its number. Then the translation is written, unless the caller hung
// up.
CheckedNumber CompleteAndTranslateNumber(const Line& line, const CallerNumberRules& rules, const NumberWay& loaded,
                                         Caller* caller);

// The screening written: its lines, then BADNBR.TXT and the line cut for a
// bad number (code 3), the duplicate's message and the hang-up for another
// user's number (code 4).
Fault ScreenCallerNumber(const Line& line, const CallerNumberRules& rules, const NumberWay& way);

// The translation written: the number on the status window, the steps'
// lines, and the dial string in the trace. The translation's fault.
Fault WriteTranslation(Console& console, const NumberWay& way);

}  // namespace vortane
