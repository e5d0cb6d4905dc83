// The lines a deciding step returns, and their writing.
#include "console/notes.h"

#include <utility>

#include "console/console.h"
#include "console/log.h"
#include "console/screen.h"

namespace vortane {
namespace {

void Add(Notes* notes, Note::Sink sink, std::string text) {
  if (notes) notes->push_back({sink, std::move(text)});
}

}  // namespace

void NoteLog(Notes* notes, std::string text) { Add(notes, Note::kLog, std::move(text)); }
void NoteStatus(Notes* notes, std::string text) { Add(notes, Note::kStatus, std::move(text)); }
void NoteTrace(Notes* notes, std::string text) { Add(notes, Note::kTrace, std::move(text)); }

void WriteNotes(Console& console, const Notes& notes) {
  for (const Note& n : notes) {
    switch (n.sink) {
      case Note::kLog:
        LogLine(console, n.text);
        break;
      case Note::kStatus:
        StatusWrite(console, n.text);
        break;
      case Note::kTrace:
        TraceWrite(console, n.text);
        break;
    }
  }
}

}  // namespace vortane
