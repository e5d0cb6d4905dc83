// Sending the message files.
#include "conversation/messages.h"

#include <algorithm>
#include <string>

#include "config/settings.h"
#include "console/log.h"
#include "console/screen.h"
#include "modem/line_port.h"
#include "modem/line.h"
#include "platform/dos_text.h"

namespace vortane {
namespace {

// Sends every line of an opened file with LF CR behind it. The reader keeps
// a line's first 255 characters, and the line end comes on top of them, so no
// line is glued to the next on the caller's screen. A line goes out up to a
// NUL in it (the send stops there), so the line end stands behind what went
// out. The fault: a read that failed.
Fault SendLines(const Line& line, DosTextFile* f) {
  std::string text;
  while (NextLine(f, &text)) {
    text = text.substr(0, std::min(text.find('\0'), kMaxTextLength)) + "\n\r";
    // A caller who hangs up mid-file gets the rest on the local screen only.
    if (LineCarrier(line)) {
      SendToCaller(line, text);
    } else {
      ModemWindowWrite(*line.console, text);
    }
  }
  DosTextClose(f);
  return f->err ? IoFault(f->path, f->err) : NoFault();
}

}  // namespace

Fault SendIntroduction(const Line& line) {
  DosTextFile f;
  if (!DosTextOpen(&f, "call1.msg")) {
    TraceWrite(*line.console, "call1.msg not found");
    StatusWrite(*line.console, "\a\aThe file CALL1.MSG was not found in the current directory...Aborting!\n\r");
  } else {
    TraceWrite(*line.console, "Sending call1.msg");
    if (Fault fault = SendLines(line, &f)) return fault;
  }
  return PressEnter(line);
}

Fault SendLongDistanceText(const Line& line) {
  TraceWrite(*line.console, "nold");
  DosTextFile f;
  if (!DosTextOpen(&f, "sorry.msg")) {
    TraceWrite(*line.console, "Not found!");
    return NoFault();
  }
  return SendLines(line, &f);
}

Fault SendAfterConnectText(const Line& line) {
  SendToCaller(line, "\f\n\r\n\r");
  DosTextFile f;
  if (!DosTextOpen(&f, "call2.msg")) {
    TraceWrite(*line.console, "CALL2.MSG not found");
  } else {
    TraceWrite(*line.console, "Sending call2.msg");
    if (Fault fault = SendLines(line, &f)) return fault;
  }
  return PressEnter(line);
}

Fault SendFarewellAndCut(const Line& line, const std::string& hang_up) {
  TraceWrite(*line.console, "cut_line");
  DosTextFile f;
  if (!DosTextOpen(&f, "User_up.msg")) {
    TraceWrite(*line.console, "user_up.msg not found!");
  } else {
    if (Fault fault = SendLines(line, &f)) return fault;
  }
  return CutCall(line, hang_up);
}

}  // namespace vortane
