// The callback run: the caller greeted, the number screened, the line hung up,
// the caller dialled back, name and password confirmed, and the record updated.
// It returns when the run goes on to its end (the caller hung up, the call-back
// did not connect, or the caller was validated); every refusal ends the run
// here with its exit code.
#pragma once

namespace vortane {

void CallbackSequence();

// The first block of the run: the caller's record read, the title line, and the
// introduction with its ENTER pause.
void Greeting();

}  // namespace vortane
