// The long-distance decision when there is no CALLXLAT.TXT: a number outside
// the home area (AREA) is long distance, and within it the exchanges listed in
// CALL_LD.LST are. A long-distance number is dialled with "1-" in front when LD
// allows it; otherwise the caller gets SORRY.MSG, the line is hung up, and the
// number comes back empty.
#pragma once

#include "core/user_record.h"

namespace vortane {

// Turns a canonical number into its dial form in place and sets IsLongDistance.
void CheckAreaCode(PhoneField* number);
// The same for a number of the home area.
void CheckLocalExchange(PhoneField* number);

}  // namespace vortane
