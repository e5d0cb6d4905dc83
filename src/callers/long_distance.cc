// The area-code test and the CALL_LD.LST exchanges, and the refusal of a
// long-distance number when LD is off.
#include "callers/long_distance.h"

#include <algorithm>
#include <string>

#include "config/settings.h"
#include "console/log.h"
#include "console/screen.h"
#include "modem/fossil.h"
#include "modem/line.h"
#include "modem/messages.h"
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

// The refused caller gets SORRY.MSG and the ENTER pause, then the line is cut.
void SorryAndHangUp() {
  SendLongDistanceText();
  PressEnter();
  LowerDtr();
  SendToCaller(g_settings.HangUpString + "\r");
  RaiseDtr();
}

// Whether CALL_LD.LST lists `exchange`: the first three characters of a line
// name the exchange, the rest of the line is free for a comment.
bool ExchangeIsListed(const std::string& exchange) {
  DosTextFile f;
  if (!DosTextOpen(&f, "call_ld.lst")) {
    TraceWrite("CALL_LD.LST not found");
    return false;
  }
  bool listed = false;
  std::string line;
  while (!listed && !DosTextEof(&f)) {
    DosTextReadLine(&f, &line);
    listed = line.compare(0, kCodeWidth, exchange) == 0;
  }
  DosTextClose(&f);
  return listed;
}

}  // namespace

void CheckAreaCode(PhoneField* number) {
  g_run.IsLongDistance = false;
  std::string area = Bytes(*number, kAreaAt, kCodeWidth);
  TraceWrite("areacode " + area);
  if (area == g_settings.AreaCode) {
    CheckLocalExchange(number);
    return;
  }
  g_run.IsLongDistance = true;
  if (g_settings.CallLongDistance) {
    // (AAA)EEE-NNNN becomes 1-(AAA)EEE-NNNN; whatever stood in the last two
    // places is pushed out. Only the text moves: bytes behind its NUL (a
    // record's leftovers) are not carried into the dial form.
    StoreText(number, "1-" + FieldText(*number));
    return;
  }
  StatusWrite("Long Distance number or area code not specified.\n\r");
  StatusWrite("Aborting dialout!\n\r");
  number->fill(0);
  FossilSendChar('\f');
  SorryAndHangUp();
}

void CheckLocalExchange(PhoneField* number) {
  TraceWrite("ld_same_area " + FieldBytes(*number));
  std::string local = Bytes(*number, kExchangeAt, kLocalWidth);
  if (!ExchangeIsListed(local.substr(0, kCodeWidth))) {
    StoreText(number, local);
    return;
  }
  g_run.IsLongDistance = true;
  if (g_settings.CallLongDistance) {
    StoreText(number, "1-" + local);
    TraceWrite("TRUE  " + FieldBytes(*number) + "  this is ld");
  } else {
    number->fill(0);
    TraceWrite("TRUE  " + FieldBytes(*number) + "  this is ld");
    SorryAndHangUp();
  }
  TraceWrite("fin ld_same_area " + FieldBytes(*number));
}

}  // namespace vortane
