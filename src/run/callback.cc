// The steps of one callback run, in their fixed order.
#include "run/callback.h"

#include "core/caller_state.h"
#include "callers/record_files.h"
#include "callers/screening.h"
#include "config/settings.h"
#include "console/log.h"
#include "console/screen.h"
#include "modem/dial_back.h"
#include "modem/fossil.h"
#include "modem/line.h"
#include "modem/messages.h"
#include "modem/reidentify.h"
#include "platform/clock.h"
#include "core/exit.h"
#include "core/state.h"

namespace vortane {
namespace {

const char* const kTitle = "Vortane  v2.01\xEE";
const char* const kInUse = "This phone number is already in use by another user...\n\r";

std::string NameOf(const UserRecord& r) { return FieldText(r, field::kName); }
std::string PhoneTextOf(const UserRecord& r) { return FieldText(r, field::kPhone); }

Fault RefuseLongDistance() {
  StatusWrite("This is a long distance that we will not call back.\n\r");
  const UserRecord& ref = g_caller.ReferenceRecord;
  LogWrite(LogStamp() + " Not calling `" + NameOf(ref) + "' at " + PhoneTextOf(ref) + ", no L.D. !");
  ClearWindow();  // the status window, which the line above left selected
  return EndsWithCode(kExitLongDistance);
}

Fault RefuseWrongPassword() {
  SendToCaller("\n\rIt seems you can not re-enter the BBS since you do not remember your \n\r");
  SendToCaller("password. IF you want to get validated, please call back the BBS and \n\r");
  SendToCaller("try again.");
  if (Fault fault = HangUpCall()) return fault;
  StatusWrite("Wrong password. Userfile NOT updated!\n\r");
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
  SendCommand(g_settings.InitString);
  TheClock().Delay(500);
  ClearBuffers(false);
  SendCommand("ATS7=" + std::to_string(g_settings.CarrierWait));
  TheClock().Delay(500);
  ClearBuffers(false);
}

// The check of the caller's number (SettleNumber). The end of the run reads
// whether the caller hung up and whether the call-back is long distance.
SettledNumber Settle(const PhoneField& number, const std::string& as_text) {
  SettledNumber settled = SettleNumber(number, as_text);
  if (settled.fault) return settled;
  g_run.CallerHungUp = settled.hung_up;
  if (!settled.hung_up) g_run.IsLongDistance = settled.translation.distance.long_distance;
  return settled;
}

}  // namespace

Fault Greeting(std::string* number) {
  if (Fault fault = LoadCaller(number)) return fault;
  if (FossilCarrier()) {
    SendToCaller(std::string(kTitle) + "\n\r\n\r");
  } else {
    ModemWindowWrite(std::string(kTitle) + "\n\r");
  }
  TheClock().Delay(5000);
  return SendIntroduction();
}

Fault CallbackSequence() {
  CallerState& c = g_caller;
  ClearBuffers(true);
  std::string loaded;
  if (Fault fault = Greeting(&loaded)) return fault;

  // Screening, with the caller on line.
  SendToCaller("Checking for dups...Please wait!\n\r");
  StatusWrite("Checking for dups and bad phone format!\n\r");
  c.ReferenceRecord = c.CallerRecord;
  // The first check starts from the phone field as it was before the
  // screening.
  SettledNumber settled = Settle(PhoneOf(c.ReferenceRecord), loaded);
  if (settled.fault) return settled.fault;
  bool duplicate = false;
  if (Fault fault = FindDuplicates(PhoneOf(c.CallerRecord), &duplicate)) return fault;
  if (duplicate) {
    SendToCaller(kInUse);
    if (Fault fault = HangUpCall()) return fault;
    return EndsWithCode(kExitDuplicate);
  }
  // The second check starts from the number the first one settled on (the
  // completed one, written back), so a number typed right is not asked for
  // again. After a hang-up in the dialogue nobody is asked or called.
  if (!g_run.CallerHungUp) {
    settled = Settle(PhoneOf(c.CallerRecord), PhoneTextOf(c.CallerRecord));
    if (settled.fault) return settled.fault;
  }
  const Translation& translation = settled.translation;
  const std::string& dial = translation.dial;

  // The hang-up.
  if (g_run.CallerHungUp) StatusWrite("User hung-up!!! Bad boy!\n\r");
  const bool refused = !g_run.CallerHungUp && g_run.IsLongDistance && !g_settings.CallLongDistance;
  if (refused) {
    if (Fault fault = TellWhyNotCalledBack()) return fault;
  } else {
    SendToCaller("Get ready, we will call you back in a few secs...\n\r");
  }
  TheClock().Delay(1000);
  while (FossilCarrier()) {
    if (Fault fault = HangUpCall()) return fault;
  }
  TraceWrite(std::string("This_Is_Ld = ") + TruthText(g_run.IsLongDistance) + " LD = " +
             TruthText(g_settings.CallLongDistance));
  if (refused) return RefuseLongDistance();
  if (g_run.CallerHungUp) return NoFault();

  // Modem set-up and dialling.
  TheClock().Delay(1000);
  InitialiseModem();
  LogWrite(LogStamp() + " Calling back `" + NameOf(c.CallerRecord) + "' at " + PhoneTextOf(c.CallerRecord) + ".");
  if (translation.old_style.applied) {
    const std::string& to = translation.old_style.number;
    LogWrite(LogStamp() + " Translated " + PhoneTextOf(c.CallerRecord) + " to " + to.substr(0, to.find('\0')) + ".");
  }
  LogWrite(LogStamp() + " Telephone number being dialed is " + dial + ".");
  StatusWrite("Calling back " + NameOf(c.CallerRecord) + " at " + dial + "\n\r");
  g_dial.AttemptCount = 0;
  TheClock().Delay(500);
  ClearBuffers(false);
  if (Fault fault = DialBack(dial, DialSettingsOf(g_settings))) return fault;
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
  if (Fault fault = UpdateCaller()) return fault;
  g_run.Validated = true;
  LogWrite(LogStamp() + " Userfile updated.");
  return NoFault();
}

}  // namespace vortane
