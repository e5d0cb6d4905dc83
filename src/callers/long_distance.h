// The long-distance decision when there is no CALLXLAT.TXT: a number outside
// the home area (AREA) is long distance, and within it the exchanges listed in
// CALL_LD.LST are. A long-distance number is dialled with "1-" in front when LD
// allows it; otherwise the number comes back empty, and the callback run tells
// the caller why (SORRY.MSG) before it hangs up.
#pragma once

#include <string>

#include "core/user_record.h"

namespace vortane {

// Decides on a canonical number (AAA)EEE-NNNN whether the call is long
// distance, sets IsLongDistance and notes why; touches nothing else. The
// decision made when TRANSLAT.TXT has already given the dial form.
bool DecideLongDistance(const PhoneField& number);

// The dial form of a canonical number, and IsLongDistance: EEE-NNNN in the
// home area, 1-EEE-NNNN for an exchange that CALL_LD.LST lists, 1-(AAA)EEE-NNNN
// outside the home area. Empty when the call is long distance and LD is off.
std::string CheckAreaCode(const PhoneField& number);

}  // namespace vortane
