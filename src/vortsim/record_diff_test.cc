/*
 * Checks the exact lines RecordChanges gives for two caller records. The tests share one base
 * record; three of them copy it, alter the copy and compare the whole list, so the wording and the
 * order of the lines count too. Changes in named fields come out under the field's name, and
 * changes elsewhere come out as byte numbers.
 */
#include "vortsim/record_diff.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

UserRecord Caller() {
  UserRecord r{};
  StoreText(&r, field::kName, "MARC TREMBLAY");
  // The text starts at byte 36, so bytes 40 and 41 hold its R and E, which a later test
  // overwrites.
  StoreText(&r, RecordField{36, 36}, "MONTREAL, QC");
  StoreText(&r, field::kPhone, "514 555 0134");
  StoreText(&r, field::kPassword, "SECRET");
  SetKeys(&r, 0x01);
  SetLevel(&r, 10);
  r.bytes[179] = 7;
  return r;
}

TEST(RecordDiffTest, EqualRecordsHaveNoChanges) {
  EXPECT_TRUE(RecordChanges(Caller(), Caller()).empty());
}

TEST(RecordDiffTest, NamedFieldsAndOtherBytes) {
  UserRecord before = Caller();
  UserRecord after = before;
  StoreText(&after, field::kPhone, "(514)555-0134");
  // Bit n of the mask is key n + 1, so 0x07 prints as "1 2 3".
  SetKeys(&after, 0x07);
  SetLevel(&after, 20);
  // Neighbouring bytes share one line, while bytes 150 and 179 stand alone and get a line each.
  after.bytes[40] = 'X';  // inside the BBS's own bytes
  after.bytes[41] = 'Y';
  after.bytes[150] = 1;
  after.bytes[179] = 0;
  // Stored last but expected second: the order of the list does not follow the order of the edits.
  StoreText(&after, field::kRealName, "(514)555-0134");
  EXPECT_EQ(RecordChanges(before, after), (std::vector<std::string>{
                                              "bytes 40-41 changed",
                                              "real name: \"\" -> \"(514)555-0134\"",
                                              "phone: \"514 555 0134\" -> \"(514)555-0134\"",
                                              "keys: 1 -> 1 2 3",
                                              "level: 10 -> 20",
                                              "byte 150 changed",
                                              "byte 179 changed",
                                          }));
}

TEST(RecordDiffTest, ThePasswordIsNeverShown) {
  UserRecord before = Caller();
  UserRecord after = before;
  StoreText(&after, field::kPassword, "OTHERPW");
  std::vector<std::string> changes = RecordChanges(before, after);
  ASSERT_EQ(changes, std::vector<std::string>{"password: changed"});
  // Bytes behind the password's text count as a change of the password too.
  after = before;
  // SECRET fills bytes 0 to 5 of the field, so byte 15 lies behind the text.
  after.bytes[field::kPassword.offset + 15] = 'Q';
  EXPECT_EQ(RecordChanges(before, after), std::vector<std::string>{"password: changed"});
}

TEST(RecordDiffTest, TextsAsThePcShowsThem) {
  UserRecord before = Caller();
  UserRecord after = before;
  StoreText(&after, field::kName, "REN\x90 \x1b[2J");  // an accented letter and an escape
  after.bytes[field::kPhone.offset + 14] = 'x';       // behind the phone's text
  SetKeys(&after, 0);
  // Stored as 65535, but the report shows the level as a signed number, hence -1.
  SetLevel(&after, static_cast<uint16_t>(-1));
  EXPECT_EQ(RecordChanges(before, after), (std::vector<std::string>{
                                              "name: \"MARC TREMBLAY\" -> \"REN\u00c9 \u2190[2J\"",
                                              "phone: \"514 555 0134\", bytes behind the text changed",
                                              "keys: 1 -> none",
                                              "level: 10 -> -1",
                                          }));
}

}  // namespace
}  // namespace vortane
