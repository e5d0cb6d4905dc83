// The values the configuration creator shows in parentheses behind its
// questions and keeps for an empty answer, read from an existing vortane.cfg by
// the same line rules that vortane uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/line_rules.h"
#include "platform/dos_text.h"

namespace vortane {

struct CurrentValues {
  uint16_t port = 0;
  uint16_t level = 0;
  uint8_t keys = 0;  // key mask, bit n-1 for key n, as vortane would toggle them
  uint8_t wait = 0;  // seconds to wait for carrier
  uint8_t retry = 0;
  uint16_t minutes = 0;
  std::string user_file;
  std::string info_file;
  std::string init;
  std::string hangup;
  std::string dial;
  std::string area;  // at most 3 characters
  // The KEYS and KEY# lines so far, which `keys` is the mask of.
  KeySetting key_lines;
  // Every line of the file as read, in file order (none for a file without
  // bytes): the new file is written over them in place, so comments, blank
  // lines and the settings no question asks about (MAXILOG, REALNAME=NUMBER)
  // stay where the operator put them.
  std::vector<std::string> old_lines;
};

// The values held before the file is read, and kept for a keyword the file
// leaves out: the ones vortane itself uses when that keyword is missing.
CurrentValues DefaultCurrentValues();

// Applies one line of the file. USERFILE, LEVEL, PORT, HANGUP, DIAL, INFO,
// INIT, WAIT, TIME, AREA, RETRY, KEYS and KEY# set values as vortane reads
// them; LD (asked anew), MAXILOG, REALNAME=NUMBER, comments and anything else
// have no effect on them.
void ApplyConfigLine(const std::string& line, CurrentValues* values);

// Reads every line of an open file into `values`, in file order, and keeps
// the lines in `values->old_lines`. False when a read fails (the reason in
// `file->err`).
[[nodiscard]] bool ReadCurrentValues(DosTextFile* file, CurrentValues* values);

}  // namespace vortane
