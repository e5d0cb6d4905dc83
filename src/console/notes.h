// What a step that only decides has to say: the lines it would write to the
// activity log, the status window and the debug trace, kept in their order as
// a value. The steps on the caller's number return them; the run writes them
// where they belong in its order, and vortsim --number leaves them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vortane {

struct Note {
  enum Sink : uint8_t { kLog, kStatus, kTrace };
  Sink sink = kLog;
  // For the log, the text after the date and time stamp (it begins with the
  // blank that follows the stamp); for the status window and the trace, the
  // text as it is written.
  std::string text;
};

using Notes = std::vector<Note>;

// Adds a line to `*notes`; nothing when `notes` is null (the lines are not
// wanted).
void NoteLog(Notes* notes, std::string text);
void NoteStatus(Notes* notes, std::string text);
void NoteTrace(Notes* notes, std::string text);

struct Console;

// Writes the lines in their order to `console`: a log line with the stamp of
// now, a trace line only with the trace open.
void WriteNotes(Console& console, const Notes& notes);

}  // namespace vortane
