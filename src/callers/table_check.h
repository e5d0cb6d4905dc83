// The operator's tables looked over line by line for lines a run can never
// use: a NUMBER.BAD line that no number of the canonical shape can contain, a
// CALLXLAT.TXT rule whose prefix begins no number's long-distance form or
// that an earlier rule always takes first, a TRANSLAT.TXT line without the
// blank between its two words. Each check returns what is wrong with the
// line, or an empty text when the line can act. Read by vortane
// --check-config; a run never calls them.
#pragma once

#include <string>
#include <vector>

namespace vortane {

// A NUMBER.BAD line: an empty line is no entry (fine); a line with "#" must
// cover a whole number of the shape (AAA)EEE-NNNN (area code and exchange
// beginning with 2 to 9), any other line must occur in one.
std::string BadNumberLineFault(const std::string& line);

// The rules of one CALLXLAT.TXT, checked in file order: each line is checked
// against the rules before it.
struct XlatRuleCheck {
  struct Rule {
    int line;
    std::string prefix;
  };
  std::vector<Rule> earlier;  // the rules that can apply, so far
};

// CALLXLAT.TXT line `number` (1-based). A line of blanks is no rule (fine).
std::string XlatLineFault(XlatRuleCheck* check, int number, const std::string& line);

// A TRANSLAT.TXT line: an empty line is no pair (fine); any other line needs
// a blank between its two words.
std::string TranslatLineFault(const std::string& line);

}  // namespace vortane
