// The operator's four message files, sent to the caller at fixed points of a run:
// the introduction (with an ENTER pause), the long-distance refusal, the text
// after a successful call-back (with an ENTER pause), and the farewell before
// the line is cut. They are sent line by line, as they are; with no carrier a
// line shows in the local modem window only. A missing file never ends the run.
#pragma once

namespace vortane {

void SendIntroduction();       // call1.msg
void SendLongDistanceText();   // sorry.msg
void SendAfterConnectText();   // call2.msg
void SendFarewellAndCut();     // User_up.msg

}  // namespace vortane
