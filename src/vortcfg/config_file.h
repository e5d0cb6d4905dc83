// vortane.cfg as the configuration creator holds it: the values it reads from
// an existing file by the same line rules that vortane uses, shows in
// parentheses behind its questions and keeps for an empty answer; the answers
// then replace them, and the file is written from them and the old lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/dos_text.h"

namespace vortane {

struct ConfigFile {
  // The values of the questions, in the settings vortane reads them into.
  // Before a file is read they are vortane's own defaults, and a keyword the
  // file leaves out keeps its default: Enter at every question then writes a
  // file that makes vortane behave just as it did before (a missing RETRY goes
  // on meaning 3). Once a file is read, `toggle_keys` is the key mask, whether
  // the file gave it by KEYS or by KEY# (`key_number_mode` is then off).
  // `call_long_distance` is only ever the
  // operator's answer: the file's LD line is neither shown nor kept. The
  // settings no question asks about (`real_name_is_number`) are left as they
  // are: their lines stay in `old_lines`. A text answer is kept as typed
  // (an area code of 5145 stays whole; vortane takes its first 3 characters).
  Settings settings;
  // PORT, 1-based as written (COM1 is 1). vortane keeps its port apart from
  // its settings, since the command line may give it instead.
  uint16_t port = kDefaultPort;
  // Every line of the file as read, in file order (none for a file without
  // bytes): the new file is written over them in place, so comments, blank
  // lines and the settings no question asks about (MAXILOG, REALNAME=NUMBER)
  // stay where the operator put them.
  std::vector<std::string> old_lines;
};

// Reads every line of an open file into `config`, in file order, and keeps
// the lines in `config->old_lines`. USERFILE, LEVEL, PORT, HANGUP, DIAL, INFO,
// INIT, WAIT, TIME, AREA, RETRY, KEYS and KEY# set values as vortane reads
// them; LD (asked anew), MAXILOG, REALNAME=NUMBER, comments and anything else
// set none. False when a read fails (the reason in `file->err`).
[[nodiscard]] bool ReadConfigFile(DosTextFile* file, ConfigFile* config);

}  // namespace vortane
