// The callback run: the caller greeted, the number screened, the line hung up,
// the caller dialled back, name and password confirmed, and the record updated.
// No fault when the run goes on to its end (the caller hung up, the call-back
// did not connect, or the caller was validated); a refusal is a fault with its
// exit code, the caller told and the log written.
#pragma once

#include "callers/number_way.h"
#include "core/fault.h"

namespace vortane {

// What the end of the run needs to know of the callback run.
struct CallbackEnd {
  // The caller hung up in the number dialogue.
  bool caller_hung_up = false;
  // The call-back is long distance.
  bool long_distance = false;
  // The caller passed the re-identification and the record was updated.
  bool validated = false;
};

Fault CallbackSequence(const std::string& task_hex, CallbackEnd* end);

// The first block of the run: the caller's record read and its number
// repaired (LoadCallerNumber), the title line, and the introduction with its
// ENTER pause. `*way` gets the way of the caller's number.
Fault Greeting(const std::string& task_hex, NumberWay* way);

}  // namespace vortane
