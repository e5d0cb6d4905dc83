// Reading and writing the fields of a user record.
#include "core/user_record.h"

#include <algorithm>
#include <cstring>

namespace vortane {
namespace {

// A text ends at its first NUL, as a field's text does, so nothing of a text
// that holds one (a line of a binary table file) is stored behind it.
size_t TextLength(const std::string& text) { return std::min(text.find('\0'), text.size()); }

}  // namespace

// The search is limited to `width` bytes, so a full field without a NUL is never read past its
// end.
std::string FieldText(const char* p, size_t width) {
  const void* nul = std::memchr(p, 0, width);
  size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : width;
  return std::string(p, n);
}

std::string FieldText(const UserRecord& r, RecordField f) {
  return FieldText(reinterpret_cast<const char*>(r.bytes.data()) + f.offset, f.width);
}

std::string FieldText(const PhoneField& f) { return FieldText(f.data(), f.size()); }
std::string FieldText(const NameField& f) { return FieldText(f.data(), f.size()); }

// Built from pointer and length, so NULs and whatever follows them are kept, unlike in FieldText.
std::string FieldBytes(const UserRecord& r, RecordField f) {
  return std::string(reinterpret_cast<const char*>(r.bytes.data()) + f.offset, f.width);
}

std::string FieldBytes(const PhoneField& f) { return std::string(f.data(), f.size()); }

void StoreText(UserRecord* r, RecordField f, const std::string& text) {
  uint8_t* p = r->bytes.data() + f.offset;
  // Bounded by the text's first NUL and by the field: "555" in the 15-byte phone field copies 3
  // bytes and leaves 12 to clear. A text that fills the field gets no closing NUL.
  size_t n = std::min(TextLength(text), f.width);
  std::memcpy(p, text.data(), n);
  // Without this, the tail of a longer earlier text would stay in the record.
  std::memset(p + n, 0, f.width - n);
}

void StoreText(PhoneField* f, const std::string& text) {
  // Clearing first gives the same padding as the record overload, since the copy then overwrites
  // only the leading characters.
  f->fill(0);
  std::copy_n(text.begin(), std::min(TextLength(text), f->size()), f->begin());
}

PhoneField MakePhoneField(const std::string& text) {
  PhoneField f{};
  StoreText(&f, text);
  return f;
}

PhoneField PhoneOf(const UserRecord& r) {
  PhoneField f{};
  // Copies the raw bytes, so anything behind a NUL survives a PhoneOf and SetPhone round trip. The
  // sizes agree because PhoneField takes its length from kPhone.width.
  std::memcpy(f.data(), r.bytes.data() + field::kPhone.offset, f.size());
  return f;
}

NameField NameOf(const UserRecord& r) {
  NameField f{};
  std::memcpy(f.data(), r.bytes.data() + field::kName.offset, f.size());
  return f;
}

void SetPhone(UserRecord* r, const PhoneField& phone) {
  std::memcpy(r->bytes.data() + field::kPhone.offset, phone.data(), phone.size());
}

uint8_t KeysOf(const UserRecord& r) { return r.bytes[field::kKeys.offset]; }
void SetKeys(UserRecord* r, uint8_t keys) { r->bytes[field::kKeys.offset] = keys; }

int16_t LevelOf(const UserRecord& r) {
  const uint8_t* p = r.bytes.data() + field::kLevel.offset;
  // Combining the bytes by hand makes the result independent of the host's byte order. Bytes 0x40
  // and 0x9C give 0x9C40, which is 40000 unsigned and -25536 as returned.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void SetLevel(UserRecord* r, uint16_t level) {
  uint8_t* p = r->bytes.data() + field::kLevel.offset;
  p[0] = static_cast<uint8_t>(level & 0xFF);
  p[1] = static_cast<uint8_t>(level >> 8);
}

}  // namespace vortane
