#include "core/user_record.h"

#include <gtest/gtest.h>

#include "core/record_test_support.h"

namespace vortane {
namespace {

using testenv::MakeRecord;
using testenv::OnlyFieldsDiffer;

TEST(UserRecordTest, FieldTextStopsAtTheFirstNulOrTakesTheWholeField) {
  UserRecord r = MakeRecord("JOHN DOE", "(201)555-0134");
  EXPECT_EQ(FieldText(r, field::kName), "JOHN DOE");
  EXPECT_EQ(FieldText(r, field::kPhone), "(201)555-0134");
  // No NUL in the field: all of it.
  StoreText(&r, field::kName, std::string(40, 'N'));
  EXPECT_EQ(FieldText(r, field::kName), std::string(36, 'N'));
  StoreText(&r, field::kPhone, "1-(201)555-0134");
  EXPECT_EQ(FieldText(PhoneOf(r)), "1-(201)555-0134");
}

TEST(UserRecordTest, PhoneFieldTextIsItsCharactersBeforeTheFirstNul) {
  PhoneField field;
  field.fill('x');
  EXPECT_EQ(FieldText(field), std::string(15, 'x'));
  field[14] = '\0';
  EXPECT_EQ(FieldText(field), std::string(14, 'x'));
  field[0] = '\0';
  EXPECT_EQ(FieldText(field), "");
}

TEST(UserRecordTest, StoringATextTouchesOnlyItsField) {
  const UserRecord before = MakeRecord("A", "B");
  UserRecord r = before;
  StoreText(&r, field::kRealName, "(201)555-0134");
  SetPhone(&r, MakePhoneField("555"));
  EXPECT_TRUE(OnlyFieldsDiffer(before, r, {field::kRealName, field::kPhone}));
  // The text, then NULs to the end of the field.
  EXPECT_EQ(FieldBytes(r, field::kRealName), std::string("(201)555-0134") + std::string(8, '\0'));
  EXPECT_EQ(FieldBytes(r, field::kPhone), std::string("555") + std::string(12, '\0'));
}

// A text that holds a NUL (a line of a binary table file) is stored up to it:
// the field is still its text and NULs, with nothing of the text behind them.
TEST(UserRecordTest, TextHoldingANulIsStoredUpToIt) {
  const std::string text("(201)\0XY555", 11);
  UserRecord r = MakeRecord("A", "B");
  StoreText(&r, field::kPhone, text);
  EXPECT_EQ(FieldBytes(r, field::kPhone), std::string("(201)") + std::string(10, '\0'));
  EXPECT_EQ(FieldBytes(MakePhoneField(text)), std::string("(201)") + std::string(10, '\0'));
  EXPECT_EQ(FieldBytes(MakePhoneField(std::string(1, '\0') + "555")), std::string(15, '\0'));
}

TEST(UserRecordTest, LevelIsLittleEndianAndKeepsTheSixteenBitPattern) {
  UserRecord r;
  SetLevel(&r, 20);
  EXPECT_EQ(r.bytes[140], 20);
  EXPECT_EQ(r.bytes[141], 0);
  EXPECT_EQ(LevelOf(r), 20);
  SetLevel(&r, 40000);
  EXPECT_EQ(r.bytes[140], 0x40);
  EXPECT_EQ(r.bytes[141], 0x9C);
  EXPECT_EQ(static_cast<uint16_t>(LevelOf(r)), 40000);
  SetKeys(&r, 0x81);
  EXPECT_EQ(r.bytes[139], 0x81);
}

}  // namespace
}  // namespace vortane
