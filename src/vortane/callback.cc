// The steps of one callback run, in their fixed order.
#include "vortane/callback.h"

#include "callers/record_files.h"
#include "callers/number_way.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/write_fault.h"
#include "conversation/messages.h"
#include "conversation/reidentify.h"
#include "modem/dial_back.h"
#include "modem/line_port.h"
#include "modem/line.h"
#include "platform/clock.h"
#include "vortane/caller_number.h"
#include "core/exit_codes.h"

namespace vortane {
namespace {

const char* const kTitle = "Vortane  v2.01\xEE";

std::string NameTextOf(const UserRecord& r) { return FieldText(r, field::kName); }
std::string PhoneTextOf(const UserRecord& r) { return FieldText(r, field::kPhone); }

// The log names the number the run decided on: after the number dialogue the
// one the caller typed, not the one the record held before.
Fault RefuseLongDistance(Console& console, const UserRecord& ref, const PhoneField& number) {
  StatusWrite(console, "This is a long distance that we will not call back.\n\r");
  LogLine(console, " Not calling `" + NameTextOf(ref) + "' at " + FieldText(number) + ", no L.D. !");
  ClearWindow(console);  // the status window, which the line above left selected
  return EndsWithCode(kExitLongDistance);
}

Fault RefuseWrongPassword(const Line& line, const UserRecord& ref, const std::string& hang_up) {
  SendToCaller(line, "\n\rIt seems you can not re-enter the BBS since you do not remember your \n\r");
  SendToCaller(line, "password. IF you want to get validated, please call back the BBS and \n\r");
  SendToCaller(line, "try again.");
  if (Fault fault = HangUpCall(line, hang_up)) return fault;
  StatusWrite(*line.console, "Wrong password. Userfile NOT updated!\n\r");
  // A record without a password validates nobody; the log says why, so the
  // sysop does not look for a caller who forgot one.
  if (FieldText(ref, field::kPassword).empty()) {
    LogLine(*line.console, " The record holds no password: not validated.");
  }
  LogLine(*line.console, " Wrong password. Userfile NOT updated!");
  return EndsWithCode(kExitWrongPassword);
}

// A long-distance caller who is not called back is told so, whichever table
// decided: a clear screen, SORRY.MSG and the ENTER pause, then the line is cut.
Fault TellWhyNotCalledBack(const Line& line) {
  if (!LineCarrier(line)) return NoFault();
  LineSend(line, '\f');
  if (Fault fault = SendLongDistanceText(line)) return fault;
  return PressEnter(line);
}

// The modem set-up before dialling: the INIT string, then the carrier wait.
Fault InitialiseModem(const Line& line, const Settings& settings) {
  SendCommand(line, settings.init_string);
  if (Fault fault = Pause(line, 500)) return fault;
  ClearBuffers(line, false);
  SendCommand(line, "ATS7=" + std::to_string(settings.wait_seconds));
  if (Fault fault = Pause(line, 500)) return fault;
  ClearBuffers(line, false);
  return NoFault();
}

// From the moment a dial command has gone out, a stop hangs up first.
void NoteDialled(void* dialled) {
  if (dialled) *static_cast<bool*>(dialled) = true;
}

}  // namespace

Fault LoadCallerAndGreet(const Line& line, const CallerNumberRules& rules, Caller* caller, std::optional<UserRecord>* first_read,
                         NumberWay* way) {
  if (Fault fault = LoadCallerNumber(*line.console, rules, caller, first_read, way)) return fault;
  if (LineCarrier(line)) {
    SendToCaller(line, std::string(kTitle) + "\n\r\n\r");
  } else {
    ModemWindowWrite(*line.console, std::string(kTitle) + "\n\r");
  }
  if (Fault fault = Pause(line, 5000)) return fault;
  return SendIntroduction(line);
}

Fault CallbackSequence(const Line& line, const Settings& settings, const std::string& task_hex, CallbackEnd* end,
                       bool* dialled) {
  const CallerNumberRules rules{NumberRulesOf(settings, task_hex), settings.real_name_is_number, settings.info_file,
                                settings.hang_up_string};
  Caller c;
  if (Fault fault = PendingFault(*line.console)) return fault;
  ClearBuffers(line, true);
  NumberWay loaded;
  if (Fault fault = LoadCallerAndGreet(line, rules, &c, &end->first_read, &loaded)) return fault;

  // Screening, with the caller on line.
  SendToCaller(line, "Checking for dups...Please wait!\n\r");
  StatusWrite(*line.console, "Checking for dups and bad phone format!\n\r");
  c.reference = c.record;
  // The first check starts from the number as the repair left it; a number
  // typed in the dialogue is screened there at once.
  const CheckedNumber checked = CompleteAndTranslateNumber(line, rules, loaded, &c);
  if (checked.fault) return checked.fault;
  const NumberWay& way = checked.way;
  end->caller_hung_up = checked.hung_up;
  // Then the number the first check settled on (the completed one, written
  // back) is screened, and, unless the caller hung up in the dialogue,
  // translated again.
  if (Fault fault = PendingFault(*line.console)) return fault;
  if (Fault fault = ScreenCallerNumber(line, rules, way)) return fault;
  if (!checked.hung_up) {
    if (Fault fault = WriteTranslation(*line.console, way)) return fault;
    end->long_distance = way.translation.distance.long_distance;
  }
  const Translation& translation = way.translation;
  const std::string& dial = translation.dial;

  // The hang-up.
  if (end->caller_hung_up) StatusWrite(*line.console, "User hung-up!!! Bad boy!\n\r");
  const bool refused = !end->caller_hung_up && end->long_distance && !settings.call_long_distance;
  if (refused) {
    if (Fault fault = TellWhyNotCalledBack(line)) return fault;
  } else {
    SendToCaller(line, "Get ready, we will call you back in a few secs...\n\r");
  }
  if (Fault fault = Pause(line, 1000)) return fault;
  while (LineCarrier(line)) {
    if (Fault fault = HangUpCall(line, settings.hang_up_string)) return fault;
  }
  TraceWrite(*line.console, std::string("This_Is_Ld = ") + TruthText(end->long_distance) +
                                " LD = " + TruthText(settings.call_long_distance));
  if (refused) return RefuseLongDistance(*line.console, c.reference, way.repaired);
  if (end->caller_hung_up) return NoFault();

  // Modem set-up and dialling.
  if (Fault fault = Pause(line, 1000)) return fault;
  if (Fault fault = InitialiseModem(line, settings)) return fault;
  LogLine(*line.console, " Calling back `" + NameTextOf(c.record) + "' at " + PhoneTextOf(c.record) + ".");
  if (translation.old_style.applied) {
    const std::string& to = translation.old_style.number;
    LogLine(*line.console, " Translated " + PhoneTextOf(c.record) + " to " +
                                to.substr(0, to.find('\0')) + ".");
  }
  LogLine(*line.console, " Telephone number being dialed is " + dial + ".");
  StatusWrite(*line.console, "Calling back " + NameTextOf(c.record) + " at " + dial + "\n\r");
  if (Fault fault = Pause(line, 500)) return fault;
  ClearBuffers(line, false);
  DialBackState attempts;
  if (Fault fault = DialBack(line, dial, DialSettingsOf(settings), &attempts, NoteDialled, dialled)) return fault;
  if (!LineCarrier(line)) return NoFault();

  // Connected.
  LogLine(*line.console, " Connected!");
  StatusWrite(*line.console, "CONNECTED!");
  if (Fault fault = Pause(line, 3000)) return fault;
  bool confirmed = false;
  const std::string name = FieldText(c.reference, field::kName);
  TypedPassword typed;
  if (Fault fault = Reidentify(line, name, PasswordOf(&c.reference), settings.wait_seconds, settings.hang_up_string,
                               &typed, &confirmed))
    return fault;
  if (!confirmed) return RefuseWrongPassword(line, c.reference, settings.hang_up_string);

  // Validated.
  if (Fault fault = SendAfterConnectText(line)) return fault;
  // The record is written only while the run may go on.
  if (Fault fault = PendingFault(*line.console)) return fault;
  if (Fault fault =
          UpdateCaller(*line.console, settings.info_file, {settings.validated_level, settings.toggle_keys}, &c.record))
    return fault;
  end->validated = true;
  LogLine(*line.console, " Userfile updated.");
  return NoFault();
}

}  // namespace vortane
