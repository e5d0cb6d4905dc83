// Between the stored number and the string the modem dials. CALLXLAT.TXT holds
// prefix rules on the number written 1-AAA-EEE-NNNN, each with its own
// long-distance marker; without it the older TRANSLAT.TXT (search and replace
// on the stored number) and the area-code decision are used. TRANSLAT.TXT is
// also read backwards, to turn a number given in dial form back into the
// stored shape.
#pragma once

#include <string>

#include "core/user_record.h"

namespace vortane {

// "1-" and the digits of the number, with a dash after the digits found at
// positions 4 and 8 of the field: 1-AAA-EEE-NNNN for a canonical number.
std::string LongDistanceForm(const PhoneField& number);

// The dial form of the number, whole, and IsLongDistance. Empty when the call
// is long distance, LD is off and the old method decided (it is refused).
std::string TranslateNumber(const PhoneField& number);
// The TRANSLAT.TXT step: PhoneText becomes the number with the first pair that
// applies, whole. True (and OldStyleTranslated) when a pair applied.
bool TranslateOldStyle(const PhoneField& number);
// TRANSLAT.TXT backwards on PhoneText; sets DeTranslated. A number already in
// the stored shape (AAA)EEE-NNNN is left as it is.
void DeTranslate();

}  // namespace vortane
