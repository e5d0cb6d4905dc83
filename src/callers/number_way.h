// The way of one number through the operator's tables, as one value: the
// repaired form, the NUMBER.BAD line that lists it, the other users who have
// it, and its translation (the dial string, and whether the call is long
// distance and why). Walking the number only decides: it reads the tables and
// the user file and writes nothing. The lines each step has for the log, the
// status window and the trace come back with it, step by step, and the
// callback run writes them, tells the caller and hangs up where its order
// puts each step; vortsim --number prints the value.
#pragma once

#include <string>
#include <vector>

#include "callers/number_rules.h"
#include "callers/screening.h"
#include "callers/translate.h"
#include "console/notes.h"
#include "core/fault.h"
#include "core/user_record.h"

namespace vortane {

struct NumberWay {
  // The repair: the number rebuilt from its digits where they make a
  // well-formed one, then read back from a dial form with TRANSLAT.TXT.
  // `repaired_text` is the result whole (read back, it may be longer than the
  // field); `repaired` is what the record's field holds of it (the stored
  // field itself, every byte, when nothing changed).
  std::string repaired_text;
  PhoneField repaired{};
  bool rebuilt = false;
  bool read_back = false;
  // The repair's text as TRANSLAT.TXT read it back, changed or not: the bare
  // digits of a number that could not be rebuilt. With REALNAME it is what
  // the real name field gets.
  std::string read_back_text;
  // A TRANSLAT.TXT that is there but cannot be read: nothing after the
  // repair is walked.
  Fault repair_fault;
  Notes repair_notes;
  // The repair changed the number, so the record gets it back.
  bool changed() const { return rebuilt || read_back; }
  // Well formed: screened and dialled without the number dialogue.
  bool well_formed() const;

  // The screening: the bad-number list, then (for a number it does not list)
  // the other users. `screen_fault`: NUMBER.BAD or the user file is there but
  // cannot be read.
  BadNumberMatch bad;
  std::vector<OtherUser> duplicates;
  Fault screen_fault;
  Notes screen_notes;

  // Only for a complete number: the translation, its fault among it.
  Translation translation;
  Notes translate_notes;

  // The first fault on the way, in the order of the steps.
  const Fault& fault() const;
};

// Walks `stored` (the record's number, or a number the caller typed) through
// the repair, the screening and the translation. `caller_name` is the
// caller's own record's name, which the duplicate scan passes over; `rules`
// are what the settings and the command line decide of the way. The
// screening and the translation are walked each on its own, so a step that
// cannot read its table leaves the other's result whole.
NumberWay WalkNumber(const PhoneField& stored, const NameField& caller_name, const NumberRules& rules);

}  // namespace vortane
