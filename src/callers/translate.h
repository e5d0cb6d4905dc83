// Between the stored number and the string the modem dials. CALLXLAT.TXT holds
// prefix rules on the number written 1-AAA-EEE-NNNN, each with its own
// long-distance marker; without it the older TRANSLAT.TXT (search and replace
// on the stored number) and the area-code decision are used. TRANSLAT.TXT is
// also read backwards, to turn a number given in dial form back into the
// stored shape.
#pragma once

#include <string>
#include <string_view>

#include "callers/long_distance.h"
#include "console/notes.h"
#include "core/fault.h"
#include "core/user_record.h"

namespace vortane {

// "1-" and the digits of the number, with a dash after the digits found at
// positions 4 and 8 of the field: 1-AAA-EEE-NNNN for a canonical number.
std::string LongDistanceForm(const PhoneField& number);

// A line of a table that applied to the number: which table ("CALLXLAT.TXT"
// or "TRANSLAT.TXT"; empty when there was none), the line (counted from 1; 0
// when none applied) and its text.
struct TableLine {
  std::string table;
  int line = 0;
  std::string text;
};

// The TRANSLAT.TXT step on a number: the number with the first pair that
// applies, whole, and that pair.
struct OldStyleTranslation {
  bool applied = false;
  std::string number;
  TableLine rule;
  // A TRANSLAT.TXT that is there but cannot be read.
  Fault fault;
};

// What the translation made of a number.
struct Translation {
  // The dial form, whole. Empty when the call is long distance, LD is off and
  // the old method decided (it is refused).
  std::string dial;
  DistanceVerdict distance;
  TableLine rule;
  // Without CALLXLAT.TXT: whether a TRANSLAT.TXT pair applied, and the number
  // as it made it.
  OldStyleTranslation old_style;
  // A table that is there but cannot be read: no translation.
  Fault fault;
};

// The lines the steps have for the log, the status window and the trace go
// to `*notes` (none are kept when it is null); nothing is written.
// The prefix of the CALLXLAT.TXT rule on `line`, as a run reads it: its first
// word, blanks before it skipped. Empty for a line of blanks, which is no rule.
std::string_view XlatRulePrefix(std::string_view line);

Translation TranslateNumber(const PhoneField& number, const NumberRules& rules, Notes* notes = nullptr);
OldStyleTranslation TranslateOldStyle(const PhoneField& number, Notes* notes = nullptr);

// TRANSLAT.TXT read backwards on a number given in a dial form: the number in
// the stored shape, and whether a pair changed it. A number already in the
// stored shape (AAA)EEE-NNNN is left as it is. The log gets `task_hex` (the
// two hexadecimal digits of /T) first.
struct DeTranslation {
  std::string number;
  bool changed = false;
  // A TRANSLAT.TXT that is there but cannot be read.
  Fault fault;
};
DeTranslation DeTranslate(const std::string& number, const std::string& task_hex, Notes* notes = nullptr);

}  // namespace vortane
