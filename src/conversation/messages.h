// The operator's four message files, sent to the caller at fixed points of a run:
// the introduction (with an ENTER pause), the long-distance refusal, the text
// after a successful call-back (with an ENTER pause), and the farewell before
// the line is cut. They are sent line by line, as they are; with no carrier a
// line shows in the local modem window only. A missing file never ends the run;
// the fault is a file that cannot be read to its end (and, for the farewell,
// a line that cannot be cut).
#pragma once

#include "core/fault.h"
#include "modem/line_port.h"

namespace vortane {

Fault SendIntroduction(const Line& line);   // call1.msg
Fault SendLongDistanceText(const Line& line);   // sorry.msg
Fault SendAfterConnectText(const Line& line);   // call2.msg
Fault SendFarewellAndCut(const Line& line, const std::string& hang_up);  // User_up.msg, then the line cut with `hang_up`

}  // namespace vortane
