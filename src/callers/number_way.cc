// One number walked through the repair, NUMBER.BAD, the user file and the
// translation.
#include "callers/number_way.h"

#include "callers/phone_number.h"

namespace vortane {

bool NumberWay::well_formed() const { return IsWellFormedNumber(repaired); }

const Fault& NumberWay::fault() const {
  if (repair_fault) return repair_fault;
  if (screen_fault) return screen_fault;
  return translation.fault;
}

NumberWay WalkNumber(const PhoneField& stored, const NameField& caller_name, const NumberRules& rules) {
  NumberWay way;
  const std::string text = FieldText(stored);
  const RepairedNumber repaired = RepairPhoneFormat(text, rules.home_area, &way.repair_notes);
  const DeTranslation read_back = DeTranslate(repaired.number, rules.task_hex, &way.repair_notes);
  if ((way.repair_fault = read_back.fault)) return way;
  way.rebuilt = repaired.rebuilt;
  way.read_back = read_back.changed;
  way.read_back_text = read_back.number;
  way.repaired_text = way.changed() ? read_back.number : text;
  // An unchanged field keeps every byte, those behind its NUL too: the
  // duplicate scan compares a text that is no number by all 15.
  way.repaired = way.changed() ? MakePhoneField(read_back.number) : stored;

  way.bad = CheckBadNumber(way.repaired, caller_name, &way.screen_notes);
  way.screen_fault = way.bad.fault;
  if (!way.screen_fault && !way.bad.listed())
    way.screen_fault = FindOtherUsers(way.repaired, caller_name, rules.user_file, &way.duplicates, &way.screen_notes);

  if (way.well_formed()) way.translation = TranslateNumber(way.repaired, rules, &way.translate_notes);
  return way;
}

}  // namespace vortane
