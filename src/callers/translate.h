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

// Turns the number into its dial form in place and sets IsLongDistance.
void TranslateNumber(PhoneField* number);
// The TRANSLAT.TXT step on the number in place; sets PhoneText and
// OldStyleTranslated.
void TranslateOldStyle(PhoneField* number);
// TRANSLAT.TXT backwards on PhoneText; sets DeTranslated.
void DeTranslate();

}  // namespace vortane
