// The caller's number checked with the caller on line.
#include "vortane/caller_number.h"

#include <string>

#include "callers/phone_number.h"
#include "callers/record_files.h"
#include "callers/table_reading.h"
#include "console/console.h"
#include "console/log.h"
#include "console/notes.h"
#include "console/screen.h"
#include "conversation/number_dialogue.h"
#include "core/exit_codes.h"
#include "modem/line.h"
#include "modem/line_port.h"
#include "platform/dos_text.h"

namespace vortane {
namespace {

PhoneField DigitsOf(const PhoneField& f) {
  std::string digits;
  for (char c : FieldText(f)) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return MakePhoneField(digits);
}

// BADNBR.TXT to the caller (or, without a carrier, to the local screen), the
// line cut; the run ends with code 3.
Fault RefuseBadNumber(const Line& line, const std::string& hang_up) {
  DosTextFile f;
  if (DosTextOpen(&f, "badnbr.txt")) {
    std::string text;
    while (NextLine(&f, &text)) {
      // The send stops at a NUL, so the line end goes behind what of the
      // line goes out.
      text = text.substr(0, text.find('\0'));
      if (LineCarrier(line)) {
        SendToCaller(line, text + "\n\r");
      } else {
        ModemWindowWrite(*line.console, text + "\n\r");
      }
    }
    if (Fault fault = CloseTable(&f)) return fault;
  } else {
    TraceWrite(*line.console, "badnbr.txt not there,");
  }
  if (Fault fault = CutCall(line, hang_up)) return fault;
  return EndsWithCode(kExitBadNumber);
}

Fault RefuseDuplicate(const Line& line, const std::string& hang_up) {
  SendToCaller(line, "This phone number is already in use by another user...\n\r");
  if (Fault fault = HangUpCall(line, hang_up)) return fault;
  return EndsWithCode(kExitDuplicate);
}

// Writes the number the caller typed (its way's repaired form) into the
// record as it is in the file now.
Fault StoreTypedNumber(Console& console, const CallerNumberRules& rules, const NumberWay& way, UserRecord* record) {
  if (Fault fault = ReReadCaller(rules.info_file, record)) return fault;
  SetPhone(record, way.repaired);
  if (rules.real_name_is_number) StoreText(record, field::kRealName, FieldText(way.repaired));
  return RewriteCaller(console, rules.info_file, *record);
}

}  // namespace

Fault LoadCallerNumber(Console& console, const CallerNumberRules& rules, Caller* caller,
                       std::optional<UserRecord>* first_read, NumberWay* way) {
  UserRecord& record = caller->record;
  if (Fault fault = LoadCaller(console, rules.info_file, &record)) return fault;
  *first_read = record;

  const PhoneField phone = PhoneOf(record);
  TraceWrite(console, "User_info: " + FieldText(record, field::kName) + "   " + FieldText(phone));
  *way = WalkNumber(phone, NameOf(record), rules.number);
  WriteNotes(console, way->repair_notes);
  if (way->repair_fault) return way->repair_fault;
  if (!way->changed() && !rules.real_name_is_number) return NoFault();
  if (rules.real_name_is_number) StoreText(&record, field::kRealName, way->read_back_text);
  if (way->changed()) SetPhone(&record, way->repaired);
  return RewriteCaller(console, rules.info_file, record);
}

CheckedNumber CompleteAndTranslateNumber(const Line& line, const CallerNumberRules& rules, const NumberWay& loaded, Caller* caller) {
  CheckedNumber checked;
  checked.way = loaded;
  if (!loaded.well_formed()) {
    // Only a well-formed number is screened and dialled: any other is asked
    // for until the caller types one or hangs up.
    PhoneField answer = loaded.repaired;
    std::string answer_text = loaded.repaired_text;
    while (!IsWellFormedNumber(answer) && !checked.hung_up) {
      PhoneField typed = DigitsOf(answer);
      const Answer a = AskCompleteNumber(line, &typed, answer_text);
      if ((checked.fault = a.fault)) return checked;
      answer = typed;
      answer_text = a.text;
      // The dialogue itself counts three minutes of silence as a hang-up. A
      // well-formed answer the caller ended over the line stands even when
      // the carrier dropped in the same instant; with any other, nobody is
      // there to be asked again.
      const bool answered = a.ended_on_line && IsWellFormedNumber(answer);
      checked.hung_up = a.hung_up || (!answered && !LineCarrier(line));
    }
    // Without a well-formed answer before the hang-up (nothing typed, a
    // number cut off by the carrier's loss, the end of the console's input)
    // the record keeps the number it had.
    if (IsWellFormedNumber(answer)) {
      checked.way = WalkNumber(answer, NameOf(caller->reference), rules.number);
      WriteNotes(*line.console, checked.way.repair_notes);
      if ((checked.fault = checked.way.repair_fault)) return checked;
      if ((checked.fault = StoreTypedNumber(*line.console, rules, checked.way, &caller->record))) return checked;
      SendToCaller(line, "\n\r");
      SendToCaller(line, "Re-Checking for dups...Please wait!\n\r");
      StatusWrite(*line.console, "Re-Checking for dups and bad phone format!\n\r");
      if ((checked.fault = ScreenCallerNumber(line, rules, checked.way))) return checked;
    }
  }

  // Nobody is called back after a hang-up in the dialogue, so there is
  // nothing to translate.
  if (checked.hung_up) {
    TraceWrite(*line.console, "fin clean, hung up");
    return checked;
  }
  checked.fault = WriteTranslation(*line.console, checked.way);
  return checked;
}

Fault ScreenCallerNumber(const Line& line, const CallerNumberRules& rules, const NumberWay& way) {
  WriteNotes(*line.console, way.screen_notes);
  if (way.screen_fault) return way.screen_fault;
  if (way.bad.listed()) return RefuseBadNumber(line, rules.hang_up);
  if (!way.duplicates.empty()) return RefuseDuplicate(line, rules.hang_up);
  return NoFault();
}

Fault WriteTranslation(Console& console, const NumberWay& way) {
  StatusWrite(console, FieldBytes(way.repaired));
  WriteNotes(console, way.translate_notes);
  if (way.translation.fault) return way.translation.fault;
  TraceWrite(console, "fin clean " + way.translation.dial);
  return NoFault();
}

}  // namespace vortane
