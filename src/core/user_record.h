// One record of the BBS user file and of the last-caller file: 180 bytes whose
// layout belongs to the BBS. Vortane reads and writes a few fields and carries
// every other byte unchanged from read to write.
//
// Text fields hold single-byte characters; the text of a field is its
// characters before the first NUL, or all of them when it holds no NUL. A text
// stored into a field is followed by NULs to the field's width, a text longer
// than the field keeps only its leading characters, and a text that holds a NUL
// is stored only up to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vortane {

constexpr size_t kRecordSize = 180;

// Where a field lies in the record.
struct RecordField {
  size_t offset;
  size_t width;
};

namespace field {
constexpr RecordField kName{0, 36};
constexpr RecordField kRealName{72, 21};
constexpr RecordField kPhone{93, 15};
constexpr RecordField kPassword{112, 16};
constexpr RecordField kKeys{139, 1};    // bit n-1 is access key n
constexpr RecordField kLevel{140, 2};   // signed 16-bit, little-endian
}  // namespace field

struct UserRecord {
  std::array<uint8_t, kRecordSize> bytes{};
  bool operator==(const UserRecord&) const = default;
};

// A number text in a 15-character fixed field, followed by NULs: the phone field
// of a record, the number handed to the dial-back, and the working copies of
// the screening and translation steps.
using PhoneField = std::array<char, field::kPhone.width>;

// The 36 bytes of a caller's name, as the record holds them: the duplicate
// scan tells the caller's own record by them.
using NameField = std::array<char, field::kName.width>;

// The text of `width` bytes at `p`: up to the first NUL, or all of them.
std::string FieldText(const char* p, size_t width);
std::string FieldText(const UserRecord& r, RecordField f);
std::string FieldText(const PhoneField& f);
std::string FieldText(const NameField& f);
// The raw bytes of a field, NULs included.
std::string FieldBytes(const UserRecord& r, RecordField f);
std::string FieldBytes(const PhoneField& f);

// Stores `text` into the field: its leading characters, then NULs to the width.
void StoreText(UserRecord* r, RecordField f, const std::string& text);
void StoreText(PhoneField* f, const std::string& text);
PhoneField MakePhoneField(const std::string& text);

PhoneField PhoneOf(const UserRecord& r);
NameField NameOf(const UserRecord& r);
void SetPhone(UserRecord* r, const PhoneField& phone);

uint8_t KeysOf(const UserRecord& r);
void SetKeys(UserRecord* r, uint8_t keys);
int16_t LevelOf(const UserRecord& r);
// The 16-bit pattern of `level`, low byte first: a level above 32767 reads back
// unchanged by a BBS that takes the field as unsigned.
void SetLevel(UserRecord* r, uint16_t level);

}  // namespace vortane
