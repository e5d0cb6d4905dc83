// The callback run: the caller greeted, the number screened, the line hung up,
// the caller dialled back, name and password confirmed, and the record updated.
// No fault when the run goes on to its end (the caller hung up, the call-back
// did not connect, or the caller was validated); a refusal is a fault with its
// exit code, the caller told and the log written.
#pragma once

#include <optional>
#include <string>

#include "callers/number_way.h"
#include "config/settings.h"
#include "core/fault.h"
#include "core/user_record.h"
#include "vortane/caller_number.h"

namespace vortane {

// What the end of the run needs to know of the callback run.
struct CallbackEnd {
  // The caller hung up in the number dialogue.
  bool caller_hung_up = false;
  // The call-back is long distance.
  bool long_distance = false;
  // The caller passed the re-identification and the record was updated.
  bool validated = false;
  // The caller's record as the run first read it, for the rehearsal's
  // report of what the run changed; none when it was not read.
  std::optional<UserRecord> first_read;
  // The last-caller file of the run (INFO), set by the start of the run as
  // soon as vortane.cfg names it, so the report has it however the run ended.
  std::string info_file;
};

// The callback run with `settings`; `task_hex` is the two hexadecimal digits
// of /T. `*dialled`, when given, is set the moment a dial command has gone to
// the modem: from then on a stop hangs up first.
Fault CallbackSequence(const Line& line, const Settings& settings, const std::string& task_hex, CallbackEnd* end,
                       bool* dialled = nullptr);

// The first block of the run: the caller's record read, its number repaired
// and the record rewritten with the repair (LoadCallerNumber), then the title
// line, and the introduction with its ENTER pause. `*first_read` gets the
// record as read, `*way` the way of the caller's number.
Fault LoadCallerAndGreet(const Line& line, const CallerNumberRules& rules, Caller* caller,
                         std::optional<UserRecord>* first_read, NumberWay* way);

}  // namespace vortane
