#include "callers/number_way.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/log.h"
#include "core/record_test_support.h"
#include "modem/env_test_support.h"

namespace vortane {
namespace {

using testenv::MakeRecord;
using testenv::ModemTestEnv;
using testenv::ReadFile;
using testenv::WriteFile;
using testenv::WriteRecords;

const char* const kStamp = "91/3/5  12:00:00";

std::vector<std::string> Texts(const Notes& notes, Note::Sink sink) {
  std::vector<std::string> out;
  for (const Note& n : notes) {
    if (n.sink == sink) out.push_back(n.text);
  }
  return out;
}

// JOHN DOE in the home area 201, with the log and the trace open.
class NumberWayTest : public ::testing::Test {
 protected:
  NumberWayTest() { EXPECT_FALSE(OpenLog(console())); }
  Console& console() { return env_.console(); }
  NumberWay Walk(const std::string& stored) {
    return WalkNumber(MakePhoneField(stored), NameOf(MakeRecord("JOHN DOE", "")), rules_);
  }
  std::string Log() const { return ReadFile("vortane.log"); }
  ModemTestEnv env_;
  NumberRules rules_{.home_area = "201", .call_ld = false, .user_file = "user.bbs", .task_hex = ""};
};

// The walk only decides: the log, the trace and the status window stay as
// they were, and each step's lines come back in the order it has them; they
// reach the log, stamped, only when the run writes them.
TEST_F(NumberWayTest, WritesNothingAndReturnsEachStepsLines) {
  WriteFile("number.bad", "911\r\n");
  WriteFile("translat.txt", "(201) 1-201-\r\n");
  WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-0134", 3), MakeRecord("JOHN DOE", "(201)555-0134")});
  const std::string log = Log(), trace = env_.Trace(), status = env_.StatusWindowText();

  const NumberWay way = Walk("201 555 0134");
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(env_.Trace(), trace);
  EXPECT_EQ(env_.StatusWindowText(), status);

  EXPECT_FALSE(way.fault());
  EXPECT_TRUE(way.rebuilt);
  EXPECT_TRUE(way.well_formed());
  EXPECT_EQ(FieldText(way.repaired), "(201)555-0134");
  EXPECT_FALSE(way.bad.listed());
  ASSERT_EQ(way.duplicates.size(), 1u);
  EXPECT_EQ(way.duplicates[0].name, "JANE ROE");
  // Without CALLXLAT.TXT, the TRANSLAT.TXT pair gives the dial form.
  EXPECT_EQ(way.translation.dial, "1-201-555-0134");

  EXPECT_EQ(Texts(way.repair_notes, Note::kLog),
            (std::vector<std::string>{" Bad Format `201 555 0134' changed to (201)555-0134.", " "}));
  EXPECT_EQ(Texts(way.screen_notes, Note::kLog),
            (std::vector<std::string>{" Not calling back `JOHN DOE' at (201)555-0134.",
                                      " `JOHN DOE' has same phone number as `JANE ROE'."}));
  EXPECT_EQ(Texts(way.screen_notes, Note::kTrace),
            (std::vector<std::string>{"badnumber (201)555-0134 FALSE 911", "dups: TRUE"}));
  EXPECT_EQ(Texts(way.translate_notes, Note::kStatus).front(), "...Using old method...");

  WriteNotes(console(), way.repair_notes);
  EXPECT_EQ(Log().substr(log.size()), std::string(kStamp) + " Bad Format `201 555 0134' changed to (201)555-0134.\r\n" +
                                          kStamp + " \r\n");
}

// Each step is walked on its own: a table that cannot be read stops its own
// step, and the run (which takes the translation before the screening) still
// finds the other step's result whole. A TRANSLAT.TXT that cannot be read
// stops the walk at the repair of a number not in the stored shape.
TEST_F(NumberWayTest, AStepThatCannotReadItsTableLeavesTheOthersWhole) {
  WriteFile("callxlat.txt", "1-201-\r\n");
  ASSERT_EQ(mkdir("number.bad", 0755), 0);
  const NumberWay screened = Walk("(201)555-0134");
  EXPECT_TRUE(screened.screen_fault);
  EXPECT_EQ(screened.fault().file, screened.screen_fault.file);
  EXPECT_FALSE(screened.translation.fault);
  EXPECT_EQ(screened.translation.dial, "555-0134");

  ASSERT_EQ(mkdir("translat.txt", 0755), 0);
  EXPECT_FALSE(Walk("(201)555-0134").repair_fault) << "read back only from a dial form";
  const NumberWay repaired = Walk("555-01");
  EXPECT_TRUE(repaired.repair_fault);
  EXPECT_EQ(repaired.fault().file, repaired.repair_fault.file);
  EXPECT_TRUE(repaired.screen_notes.empty());
  EXPECT_TRUE(repaired.translate_notes.empty());
}

// A field the repair leaves alone is walked with every byte, those behind its
// NUL too: a text that is no number is another user's only when all 15 agree.
TEST_F(NumberWayTest, AnUnchangedFieldKeepsTheBytesBehindItsNul) {
  const std::string field("1-800-FLOWERS\0X", 15);
  UserRecord them = MakeRecord("JANE ROE", "", 3);
  std::copy(field.begin(), field.end(), them.bytes.begin() + field::kPhone.offset);
  WriteRecords("user.bbs", {them});
  PhoneField stored{};
  std::copy(field.begin(), field.end(), stored.begin());
  const NumberWay way = WalkNumber(stored, NameOf(MakeRecord("JOHN DOE", "")), rules_);
  EXPECT_EQ(way.repaired, stored);
  EXPECT_FALSE(way.well_formed());
  EXPECT_EQ(way.duplicates.size(), 1u);
  EXPECT_EQ(Walk("1-800-FLOWERS").duplicates.size(), 0u) << "the same text with NULs behind it";
}

}  // namespace
}  // namespace vortane
