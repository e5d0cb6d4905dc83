// The steps of one callback run, in their fixed order.
#include "vortane/callback.h"

#include "core/caller_state.h"
#include "callers/record_files.h"
#include "callers/number_way.h"
#include "config/settings.h"
#include "console/log.h"
#include "console/screen.h"
#include "modem/dial_back.h"
#include "modem/fossil.h"
#include "modem/line.h"
#include "modem/messages.h"
#include "modem/reidentify.h"
#include "platform/clock.h"
#include "vortane/caller_number.h"
#include "core/exit.h"

namespace vortane {
namespace {

const char* const kTitle = "Vortane  v2.01\xEE";

std::string NameTextOf(const UserRecord& r) { return FieldText(r, field::kName); }
std::string PhoneTextOf(const UserRecord& r) { return FieldText(r, field::kPhone); }

// The log names the number the run decided on: after the number dialogue the
// one the caller typed, not the one the record held before.
Fault RefuseLongDistance(const PhoneField& number) {
  StatusWrite("This is a long distance that we will not call back.\n\r");
  const UserRecord& ref = g_caller.ReferenceRecord;
  LogWrite(LogStamp() + " Not calling `" + NameTextOf(ref) + "' at " + FieldText(number) + ", no L.D. !");
  ClearWindow();  // the status window, which the line above left selected
  return EndsWithCode(kExitLongDistance);
}

Fault RefuseWrongPassword() {
  SendToCaller("\n\rIt seems you can not re-enter the BBS since you do not remember your \n\r");
  SendToCaller("password. IF you want to get validated, please call back the BBS and \n\r");
  SendToCaller("try again.");
  if (Fault fault = HangUpCall()) return fault;
  StatusWrite("Wrong password. Userfile NOT updated!\n\r");
  // A record without a password validates nobody; the log says why, so the
  // sysop does not look for a caller who forgot one.
  if (FieldText(g_caller.ReferenceRecord, field::kPassword).empty()) {
    LogWrite(LogStamp() + " The record holds no password: not validated.");
  }
  LogWrite(LogStamp() + " Wrong password. Userfile NOT updated!");
  return EndsWithCode(kExitWrongPassword);
}

// A long-distance caller who is not called back is told so, whichever table
// decided: a clear screen, SORRY.MSG and the ENTER pause, then the line is cut.
Fault TellWhyNotCalledBack() {
  if (!FossilCarrier()) return NoFault();
  FossilSendChar('\f');
  if (Fault fault = SendLongDistanceText()) return fault;
  PressEnter();
  return NoFault();
}

// The modem set-up before dialling: the INIT string, then the carrier wait.
void InitialiseModem() {
  SendCommand(g_settings.init_string);
  TheClock().Delay(500);
  ClearBuffers(false);
  SendCommand("ATS7=" + std::to_string(g_settings.wait_seconds));
  TheClock().Delay(500);
  ClearBuffers(false);
}

}  // namespace

Fault Greeting(const std::string& task_hex, NumberWay* way) {
  if (Fault fault = LoadCallerNumber(task_hex, way)) return fault;
  if (FossilCarrier()) {
    SendToCaller(std::string(kTitle) + "\n\r\n\r");
  } else {
    ModemWindowWrite(std::string(kTitle) + "\n\r");
  }
  TheClock().Delay(5000);
  return SendIntroduction();
}

Fault CallbackSequence(const std::string& task_hex, CallbackEnd* end) {
  CallerState& c = g_caller;
  ClearBuffers(true);
  NumberWay loaded;
  if (Fault fault = Greeting(task_hex, &loaded)) return fault;

  // Screening, with the caller on line.
  SendToCaller("Checking for dups...Please wait!\n\r");
  StatusWrite("Checking for dups and bad phone format!\n\r");
  c.ReferenceRecord = c.CallerRecord;
  // The first check starts from the number as the repair left it; a number
  // typed in the dialogue is screened there at once.
  const CheckedNumber checked = CheckCallerNumber(loaded, task_hex);
  if (checked.fault) return checked.fault;
  const NumberWay& way = checked.way;
  end->caller_hung_up = checked.hung_up;
  // Then the number the first check settled on (the completed one, written
  // back) is screened, and, unless the caller hung up in the dialogue,
  // translated again.
  if (Fault fault = ScreenCallerNumber(way)) return fault;
  if (!checked.hung_up) {
    if (Fault fault = WriteTranslation(way)) return fault;
    end->long_distance = way.translation.distance.long_distance;
  }
  const Translation& translation = way.translation;
  const std::string& dial = translation.dial;

  // The hang-up.
  if (end->caller_hung_up) StatusWrite("User hung-up!!! Bad boy!\n\r");
  const bool refused = !end->caller_hung_up && end->long_distance && !g_settings.call_long_distance;
  if (refused) {
    if (Fault fault = TellWhyNotCalledBack()) return fault;
  } else {
    SendToCaller("Get ready, we will call you back in a few secs...\n\r");
  }
  TheClock().Delay(1000);
  while (FossilCarrier()) {
    if (Fault fault = HangUpCall()) return fault;
  }
  TraceWrite(std::string("This_Is_Ld = ") + TruthText(end->long_distance) + " LD = " +
             TruthText(g_settings.call_long_distance));
  if (refused) return RefuseLongDistance(way.repaired);
  if (end->caller_hung_up) return NoFault();

  // Modem set-up and dialling.
  TheClock().Delay(1000);
  InitialiseModem();
  LogWrite(LogStamp() + " Calling back `" + NameTextOf(c.CallerRecord) + "' at " + PhoneTextOf(c.CallerRecord) + ".");
  if (translation.old_style.applied) {
    const std::string& to = translation.old_style.number;
    LogWrite(LogStamp() + " Translated " + PhoneTextOf(c.CallerRecord) + " to " + to.substr(0, to.find('\0')) + ".");
  }
  LogWrite(LogStamp() + " Telephone number being dialed is " + dial + ".");
  StatusWrite("Calling back " + NameTextOf(c.CallerRecord) + " at " + dial + "\n\r");
  TheClock().Delay(500);
  ClearBuffers(false);
  DialBackState attempts;
  if (Fault fault = DialBack(dial, DialSettingsOf(g_settings), &attempts)) return fault;
  if (!FossilCarrier()) return NoFault();

  // Connected.
  LogWrite(LogStamp() + " Connected!");
  StatusWrite("CONNECTED!");
  TheClock().Delay(3000);
  bool confirmed = false;
  if (Fault fault = Reidentify(&confirmed)) return fault;
  if (!confirmed) return RefuseWrongPassword();

  // Validated.
  if (Fault fault = SendAfterConnectText()) return fault;
  if (Fault fault = UpdateCaller(&c.CallerRecord)) return fault;
  end->validated = true;
  LogWrite(LogStamp() + " Userfile updated.");
  return NoFault();
}

}  // namespace vortane
