// The way of one stored number through the operator's tables, as one value:
// the repaired form, the NUMBER.BAD line that lists it, the other users who
// have it, and its translation (the dial string, and whether the call is long
// distance and why). vortsim --number prints it; the callback run takes the
// same steps with the caller on line, the number dialogue among them.
#pragma once

#include <string>
#include <vector>

#include "callers/screening.h"
#include "callers/translate.h"
#include "core/fault.h"
#include "core/user_record.h"

namespace vortane {

struct NumberWay {
  // A table or the user file that is there but cannot be read.
  Fault fault;
  // The stored number as the record would hold it after the repair at the
  // start of the run, and how it got there.
  PhoneField repaired{};
  bool rebuilt = false;
  bool read_back = false;  // from its dial form, with TRANSLAT.TXT
  // Well formed: screened and dialled without the number dialogue.
  bool complete = false;
  BadNumberMatch bad;
  // Looked for only when the number is not listed as bad.
  std::vector<OtherUser> duplicates;
  // Only for a complete number.
  Translation translation;
};

// Walks `stored` (the record's phone field as the caller's number) through
// the tables as the run would, without the dialogue: the other users are
// those whose names differ from ReferenceRecord's. Reads the tables and the
// user file, changes no file.
NumberWay WalkNumber(const PhoneField& stored);

}  // namespace vortane
