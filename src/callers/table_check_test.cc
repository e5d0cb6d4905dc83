#include "callers/table_check.h"

#include "callers/phone_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortane {
namespace {

// A whole number listed in NUMBER.BAD can match exactly when the run takes
// it as well formed: the check and the number rule never drift apart.
TEST(TableCheckTest, AWholeNumberCanMatchExactlyWhenWellFormed) {
  for (const char* number : {"(514)555-1212", "(212)200-0000", "(999)999-9999", "(114)555-1212", "(514)155-1212",
                             "(051)555-1212", "(514)555-121x", "514)555-12120", "(5145)55-1212"}) {
    EXPECT_EQ(BadNumberLineFault(number).empty(), IsWellFormedNumber(number)) << number;
  }
}

// Each NUMBER.BAD line, and whether some number (AAA)EEE-NNNN can match it.
TEST(TableCheckTest, BadNumberLines) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},                // no entry
      {"(514)555-1212", true},   // a whole number
      {"555-12", true},          // a piece of one
      {"911", true},             // digits occur anywhere
      {"(900)###-####", true},   // a pattern of the whole number
      {"(###)###-####", true},
      {"415-555-1212", false},   // the dash where the area code's ")" stands
      {"(514)555-1212 ", false}, // a blank behind it
      {"(514) 555-1212", false},
      {"1-800-FLOWERS", false},
      {"(900)###-###", false},   // a pattern one short
      {"555-####", false},       // a pattern covers the whole number
      {"(114)555-1212", false},  // no area code begins with 1
      {"(514)155-1212", false},  // nor an exchange
      {"(514)555-12123", false}, // longer than a number
  };
  for (const auto& [line, can_match] : cases) {
    const std::string fault = BadNumberLineFault(line);
    EXPECT_EQ(fault.empty(), can_match) << '"' << line << "\": " << fault;
    if (!can_match) {
      EXPECT_TRUE(fault.ends_with("so it never matches: \"" + std::string(line) + "\"")) << fault;
    }
  }
}

// CALLXLAT.TXT in file order: a prefix no long-distance form 1-AAA-EEE-NNNN
// begins with never applies, and neither does a rule whose numbers an earlier
// rule takes first.
TEST(TableCheckTest, CallXlatRules) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"1-514-555- 9,555-", ""},
      {"1-514-", ""},
      {"", ""},  // no rule
      {"   ", ""},
      {"1-514-555-01 x",
       "the rule never applies: line 1 (prefix \"1-514-555-\") comes first for every number it would take"},
      {"514- 555-", "the prefix \"514-\" begins no number written 1-AAA-EEE-NNNN, so the rule never applies"},
      {"1-514-\t555-",
       "the prefix \"1-514-\t555-\" begins no number written 1-AAA-EEE-NNNN, so the rule never applies"},
      {"1-514-555-01234 x", "the prefix \"1-514-555-01234\" begins no number written 1-AAA-EEE-NNNN, so the rule "
                            "never applies"},
      {"  1- 1- $", ""},
      {"1-415- 1-415- $", "the rule never applies: line 9 (prefix \"1-\") comes first for every number it would take"},
  };
  XlatRuleCheck check;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].first);
    EXPECT_EQ(XlatLineFault(&check, static_cast<int>(i + 1), lines[i].first), lines[i].second);
  }
}

TEST(TableCheckTest, TranslatPairs) {
  EXPECT_EQ(TranslatLineFault(""), "");
  EXPECT_EQ(TranslatLineFault("(514) 555-"), "");
  EXPECT_EQ(TranslatLineFault(" 1-"), "");  // read backwards, it takes the 1- away
  EXPECT_EQ(TranslatLineFault("(514)555-"),
            "no blank between the stored form and the dial form, so the line is ignored: \"(514)555-\"");
  EXPECT_NE(TranslatLineFault("(514)\t555-"), "");
}

}  // namespace
}  // namespace vortane
