// The area-code test and the CALL_LD.LST exchanges, and the dial form they
// give a number.
#include "callers/long_distance.h"

#include <string>

#include "console/notes.h"
#include "callers/table_reading.h"

namespace vortane {
namespace {

// Positions in a canonical number (AAA)EEE-NNNN, zero-based.
constexpr size_t kAreaAt = 1;      // AAA
constexpr size_t kExchangeAt = 5;  // EEE, and EEE-NNNN up to position 12
constexpr size_t kCodeWidth = 3;
constexpr size_t kLocalWidth = 8;  // EEE-NNNN

std::string Bytes(const PhoneField& number, size_t at, size_t count) {
  return std::string(number.data() + at, count);
}

// The line of CALL_LD.LST (counted from 1) that lists `exchange`, or 0: the
// first three characters of a line name the exchange, the rest of the line is
// free for a comment.
// A list that is there but cannot be read is `*fault`.
int ExchangeListedAt(const std::string& exchange, Fault* fault, Notes* notes) {
  DosTextFile f;
  if (!OpenTable(&f, "call_ld.lst", fault)) {
    if (!*fault) NoteTrace(notes, "CALL_LD.LST not found");
    return 0;
  }
  int at = 0;
  std::string line;
  for (int n = 1; at == 0 && NextLine(&f, &line); ++n) {
    if (line.compare(0, kCodeWidth, exchange) == 0) at = n;
  }
  *fault = CloseTable(&f);
  return *fault ? 0 : at;
}

// Where the decision came from: outside the home area, a listed exchange of
// it, or a local exchange of it.
enum class Distance { kOtherArea, kListedExchange, kLocal };

Distance Decide(const PhoneField& number, const std::string& home_area, std::string* why, Fault* fault,
                Notes* notes) {
  std::string area = Bytes(number, kAreaAt, kCodeWidth);
  NoteTrace(notes, "areacode " + area);
  if (area != home_area) {
    *why = "long distance: area code " + area + " is not the home area (AREA " + home_area + ")";
    return Distance::kOtherArea;
  }
  NoteTrace(notes, "ld_same_area " + FieldBytes(number));
  std::string exchange = Bytes(number, kExchangeAt, kCodeWidth);
  const int line = ExchangeListedAt(exchange, fault, notes);
  if (*fault) return Distance::kLocal;
  if (line) {
    *why = "long distance: exchange " + exchange + " of the home area is listed in CALL_LD.LST, line " +
          std::to_string(line);
    return Distance::kListedExchange;
  }
  *why = "local: home area " + area + ", exchange " + exchange + " not listed in CALL_LD.LST";
  return Distance::kLocal;
}

}  // namespace

DistanceVerdict DecideLongDistance(const PhoneField& number, const std::string& home_area, Notes* notes) {
  DistanceVerdict verdict;
  verdict.long_distance = Decide(number, home_area, &verdict.why, &verdict.fault, notes) != Distance::kLocal;
  return verdict;
}

AreaCodeDial CheckAreaCode(const PhoneField& number, const NumberRules& rules, Notes* notes) {
  AreaCodeDial result;
  const Distance d = Decide(number, rules.home_area, &result.distance.why, &result.distance.fault, notes);
  if (result.distance.fault) return result;
  result.distance.long_distance = d != Distance::kLocal;
  // EEE-NNNN, from the text only: bytes behind a short number's NUL (a
  // record's leftovers) are no part of what is dialled.
  const std::string text = FieldText(number);
  const std::string local = text.size() > kExchangeAt ? text.substr(kExchangeAt, kLocalWidth) : "";
  if (d == Distance::kLocal) {
    result.dial = local;
    return result;
  }
  const bool refused = !rules.call_ld;
  if (d == Distance::kOtherArea) {
    // (AAA)EEE-NNNN becomes 1-(AAA)EEE-NNNN. Only the text moves: bytes
    // behind its NUL (a record's leftovers) are not carried into the dial form.
    if (!refused) {
      result.dial = "1-" + FieldText(number);
      return result;
    }
    NoteStatus(notes, "Long Distance number or area code not specified.\n\r");
    NoteStatus(notes, "Aborting dialout!\n\r");
    return result;
  }
  if (!refused) result.dial = "1-" + local;
  const std::string field = FieldBytes(MakePhoneField(result.dial));
  NoteTrace(notes, "TRUE  " + field + "  this is ld");
  NoteTrace(notes, "fin ld_same_area " + field);
  return result;
}

}  // namespace vortane
