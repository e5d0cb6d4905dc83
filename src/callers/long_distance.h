// The long-distance decision when there is no CALLXLAT.TXT: a number outside
// the home area (AREA) is long distance, and within it the exchanges listed in
// CALL_LD.LST are. A long-distance number is dialled with "1-" in front when LD
// allows it; otherwise the number comes back empty, and the callback run tells
// the caller why (SORRY.MSG) before it hangs up.
#pragma once

#include <string>

#include "callers/number_rules.h"
#include "console/notes.h"
#include "core/fault.h"
#include "core/user_record.h"

namespace vortane {

// Whether a call is long distance, and why (the area code, or the line of
// CALL_LD.LST that lists the exchange), as vortsim --number prints it.
struct DistanceVerdict {
  bool long_distance = false;
  std::string why;
  // A CALL_LD.LST that is there but cannot be read: no verdict.
  Fault fault;
};

// Decides on a canonical number (AAA)EEE-NNNN whether the call is long
// distance, `home_area` being AREA. The decision made when TRANSLAT.TXT has
// already given the dial form.
DistanceVerdict DecideLongDistance(const PhoneField& number, const std::string& home_area, Notes* notes = nullptr);

// The dial form of a canonical number and the decision it comes from:
// EEE-NNNN in the home area, 1-EEE-NNNN for an exchange that CALL_LD.LST
// lists, 1-(AAA)EEE-NNNN outside the home area. The dial form is empty when
// the call is long distance and LD (`rules.call_ld`) is off.
struct AreaCodeDial {
  std::string dial;
  DistanceVerdict distance;
};
AreaCodeDial CheckAreaCode(const PhoneField& number, const NumberRules& rules, Notes* notes = nullptr);

}  // namespace vortane
