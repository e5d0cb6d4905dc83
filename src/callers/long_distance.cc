// The area-code test and the CALL_LD.LST exchanges, and the dial form they
// give a number.
#include "callers/long_distance.h"

#include <string>

#include "core/caller_state.h"
#include "config/settings.h"
#include "console/log.h"
#include "console/screen.h"
#include "platform/dos_text.h"
#include "core/state.h"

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
int ExchangeListedAt(const std::string& exchange) {
  DosTextFile f;
  if (!DosTextOpenTable(&f, "call_ld.lst")) {
    TraceWrite("CALL_LD.LST not found");
    return 0;
  }
  int at = 0;
  std::string line;
  for (int n = 1; at == 0 && !DosTextEof(&f); ++n) {
    DosTextReadLine(&f, &line);
    if (line.compare(0, kCodeWidth, exchange) == 0) at = n;
  }
  DosTextClose(&f);
  return at;
}

// Where the decision came from: outside the home area, a listed exchange of
// it, or a local exchange of it.
enum class Distance { kOtherArea, kListedExchange, kLocal };

Distance Decide(const PhoneField& number) {
  std::string& why = g_callers.Notes.distance;
  std::string area = Bytes(number, kAreaAt, kCodeWidth);
  TraceWrite("areacode " + area);
  if (area != g_settings.AreaCode) {
    g_run.IsLongDistance = true;
    why = "long distance: area code " + area + " is not the home area (AREA " + g_settings.AreaCode + ")";
    return Distance::kOtherArea;
  }
  TraceWrite("ld_same_area " + FieldBytes(number));
  std::string exchange = Bytes(number, kExchangeAt, kCodeWidth);
  if (int line = ExchangeListedAt(exchange)) {
    g_run.IsLongDistance = true;
    why = "long distance: exchange " + exchange + " of the home area is listed in CALL_LD.LST, line " +
          std::to_string(line);
    return Distance::kListedExchange;
  }
  g_run.IsLongDistance = false;
  why = "local: home area " + area + ", exchange " + exchange + " not listed in CALL_LD.LST";
  return Distance::kLocal;
}

}  // namespace

bool DecideLongDistance(const PhoneField& number) { return Decide(number) != Distance::kLocal; }

std::string CheckAreaCode(const PhoneField& number) {
  const Distance d = Decide(number);
  // EEE-NNNN, from the text only: bytes behind a short number's NUL (a
  // record's leftovers) are no part of what is dialled.
  const std::string text = FieldText(number);
  const std::string local = text.size() > kExchangeAt ? text.substr(kExchangeAt, kLocalWidth) : "";
  if (d == Distance::kLocal) return local;
  const bool refused = !g_settings.CallLongDistance;
  std::string dial;
  if (d == Distance::kOtherArea) {
    // (AAA)EEE-NNNN becomes 1-(AAA)EEE-NNNN. Only the text moves: bytes
    // behind its NUL (a record's leftovers) are not carried into the dial form.
    if (!refused) return "1-" + FieldText(number);
    StatusWrite("Long Distance number or area code not specified.\n\r");
    StatusWrite("Aborting dialout!\n\r");
    return dial;
  }
  if (!refused) dial = "1-" + local;
  const std::string field = FieldBytes(MakePhoneField(dial));
  TraceWrite("TRUE  " + field + "  this is ld");
  TraceWrite("fin ld_same_area " + field);
  return dial;
}

}  // namespace vortane
