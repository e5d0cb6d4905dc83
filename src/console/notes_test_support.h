// Test support: a step that only decides, taken as the run takes it, the lines
// it notes written at once; so a test reads them where the run puts them, in
// the log, the trace and the status window.
#pragma once

#include "console/notes.h"

namespace vortane::testenv {

// `step(notes)`'s result, its notes written to `console`.
template <typename Step>
auto Written(Console& console, Step step) {
  Notes notes;
  auto result = step(&notes);
  WriteNotes(console, notes);
  return result;
}

}  // namespace vortane::testenv
