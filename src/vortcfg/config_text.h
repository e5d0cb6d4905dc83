// The text of the new vortane.cfg, built from the operator's answers and the
// lines of the old file. The text answers are written exactly as answered or
// kept.
#pragma once

#include <string>

#include "vortcfg/config_file.h"

namespace vortane {

// The bytes of the file: every line, the last empty one included, ends with
// CR LF, and no Ctrl-Z follows.
//
// The old file is rewritten in place. A line of a setting the questions set
// (USERFILE, LEVEL, KEYS or KEY#, PORT, DIAL, HANGUP, INFO, INIT, WAIT, TIME,
// AREA, RETRY, LD) is the place of its answer: the last such line of each
// setting, the one vortane goes by, becomes the answer's line, and the
// setting's earlier lines are left out. Without an LD line, the "; LD" that
// stands for long distance switched off is the place of that answer. Every
// other line (comments, blank lines, MAXILOG, REALNAME=NUMBER, unknown
// keywords) stays as it stood. A setting the old file does not hold is added
// at the end with its comment block, in the order of a new file, so that
// without an old file the whole file is the blocks alone.
std::string ConfigFileText(const ConfigFile& config);

}  // namespace vortane
