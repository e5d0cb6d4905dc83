// The callback run: the caller greeted, the number screened, the line hung up,
// the caller dialled back, name and password confirmed, and the record updated.
// No fault when the run goes on to its end (the caller hung up, the call-back
// did not connect, or the caller was validated); a refusal is a fault with its
// exit code, the caller told and the log written.
#pragma once

#include <string>

#include "core/fault.h"

namespace vortane {

Fault CallbackSequence();

// The first block of the run: the caller's record read, the title line, and the
// introduction with its ENTER pause. `*number` gets the caller's number as
// the record now has it (LoadCaller).
Fault Greeting(std::string* number);

}  // namespace vortane
