// The values the configuration creator shows in parentheses behind its
// questions and keeps for an empty answer, read from an existing vortane.cfg by
// the same line rules that vortane uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_text.h"

namespace vortane {

struct CurrentValues {
  uint16_t port = 0;
  uint16_t level = 0;
  uint8_t keys = 0;  // key mask, bit n-1 for key n
  uint8_t wait = 0;  // seconds to wait for carrier
  uint8_t retry = 0;
  uint16_t minutes = 0;
  std::string user_file;
  std::string info_file;
  std::string init;
  std::string hangup;
  std::string dial;
  std::string area;  // at most 3 characters
};

// The values held before the file is read, and kept for a keyword the file
// leaves out: the ones vortane itself uses when that keyword is missing.
CurrentValues DefaultCurrentValues();

// Applies one line of the file. Only USERFILE, LEVEL, PORT, HANGUP, DIAL, INFO,
// INIT, WAIT, TIME, AREA, RETRY and KEYS count; LD, MAXILOG, REALNAME=NUMBER,
// KEY#, comments and anything else have no effect.
void ApplyConfigLine(const std::string& line, CurrentValues* values);

// A line of the old file that the new one will not hold: MAXILOG,
// REALNAME=NUMBER and KEY# lines, which the creator never writes. The operator
// who added them by hand is warned.
struct DroppedLine {
  int number = 0;  // 1-based
  std::string text;
};

// The line is one of those the new file will not hold.
bool NotHeldByNewFile(const std::string& line);

// Reads every line of an open file into `values`, in file order, and lists the
// lines the new file will not hold in `*dropped` when it is given.
void ReadCurrentValues(DosTextFile* file, CurrentValues* values, std::vector<DroppedLine>* dropped = nullptr);

}  // namespace vortane
