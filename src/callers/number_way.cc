// One stored number walked through the repair, NUMBER.BAD, the user file and
// the translation.
#include "callers/number_way.h"

#include "callers/phone_number.h"

namespace vortane {

NumberWay WalkNumber(const PhoneField& stored) {
  NumberWay way;
  const RepairedNumber repaired = RepairPhoneFormat(FieldText(stored));
  const DeTranslation read_back = DeTranslate(repaired.number);
  if ((way.fault = read_back.fault)) return way;
  way.rebuilt = repaired.rebuilt;
  way.read_back = read_back.changed;
  // Unless one of the two steps reports a change, the stored bytes stay: "555-01" comes back from
  // the repair as bare digits 55501 with rebuilt false, and those digits are dropped here.
  way.repaired = repaired.rebuilt || read_back.changed ? MakePhoneField(read_back.number) : stored;
  way.complete = NumberIsComplete(way.repaired);
  way.bad = CheckBadNumber(way.repaired);
  if ((way.fault = way.bad.fault)) return way;
  if (!way.bad.listed() && (way.fault = FindOtherUsers(way.repaired, &way.duplicates))) return way;
  if (way.complete) way.translation = TranslateNumber(way.repaired);
  // Overwrites no earlier fault, since each of those has already returned; an incomplete number
  // leaves the translation at its defaults.
  way.fault = way.translation.fault;
  return way;
}

}  // namespace vortane
