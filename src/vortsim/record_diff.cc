// Comparing two user records field by field.
#include "vortsim/record_diff.h"

#include "platform/cp437.h"

namespace vortane {
namespace {

// Turns two user records into lines of text, one per difference, by walking both in step from
// offset 0 to kRecordSize. Where the offset falls in a field of the table, that field is compared
// whole and its show kind picks the wording; elsewhere, neighbouring changed bytes are gathered
// into one range of offsets. Text taken from a record goes through Cp437Text before it is quoted.
struct NamedField {
  const char* name;
  RecordField field;
  enum class Show { kText, kSecret, kKeys, kLevel } show;
};

// In the order of the record.
const NamedField kNamed[] = {
    {"name", field::kName, NamedField::Show::kText},
    {"real name", field::kRealName, NamedField::Show::kText},
    {"phone", field::kPhone, NamedField::Show::kText},
    {"password", field::kPassword, NamedField::Show::kSecret},
    {"keys", field::kKeys, NamedField::Show::kKeys},
    {"level", field::kLevel, NamedField::Show::kLevel},
};

const NamedField* FieldAt(size_t offset) {
  for (const NamedField& f : kNamed) {
    if (offset >= f.field.offset && offset < f.field.offset + f.field.width) return &f;
  }
  return nullptr;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  out += Cp437Text(text);
  out += '"';
  return out;
}

// Bit n-1 stands for key n, so 0x05 gives "1 3" and 0 gives "none".
std::string KeyList(uint8_t keys) {
  std::string out;
  for (int n = 1; n <= 8; ++n) {
    if (!(keys & (1u << (n - 1)))) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(n);
  }
  return out.empty() ? "none" : out;
}

std::string Change(const NamedField& f, const UserRecord& a, const UserRecord& b) {
  std::string name = f.name;
  switch (f.show) {
    // Returns before either value is read as text, so the password cannot reach the report.
    case NamedField::Show::kSecret:
      return name + ": changed";
    case NamedField::Show::kKeys:
      return name + ": " + KeyList(KeysOf(a)) + " -> " + KeyList(KeysOf(b));
    case NamedField::Show::kLevel:
      return name + ": " + std::to_string(LevelOf(a)) + " -> " + std::to_string(LevelOf(b));
    case NamedField::Show::kText:
      break;
  }
  std::string old_text = FieldText(a, f.field);
  std::string new_text = FieldText(b, f.field);
  // RecordChanges has already found differing bytes, so equal texts mean the difference lies in
  // what FieldText leaves out.
  if (old_text == new_text) return name + ": " + Quoted(new_text) + ", bytes behind the text changed";
  return name + ": " + Quoted(old_text) + " -> " + Quoted(new_text);
}

}  // namespace

std::string Cp437Text(std::string_view text) {
  std::string out;
  for (char c : text) AppendCp437AsUtf8(static_cast<uint8_t>(c), &out);
  return out;
}

std::vector<std::string> RecordChanges(const UserRecord& before, const UserRecord& after) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < kRecordSize) {
    const NamedField* f = FieldAt(i);
    if (f) {
      size_t end = f->field.offset + f->field.width;
      bool changed = false;
      for (size_t j = f->field.offset; j < end; ++j) changed = changed || before.bytes[j] != after.bytes[j];
      if (changed) out.push_back(Change(*f, before, after));
      // Goes past the whole field, so several changed bytes in it still give one line.
      i = end;
      continue;
    }
    if (before.bytes[i] == after.bytes[i]) {
      ++i;
      continue;
    }
    // A run of changed bytes outside the named fields.
    size_t first = i;
    while (i < kRecordSize && !FieldAt(i) && before.bytes[i] != after.bytes[i]) ++i;
    // The loop took at least the byte at first, known to differ and to lie outside the fields, so
    // last is never below first.
    size_t last = i - 1;
    out.push_back(first == last ? "byte " + std::to_string(first) + " changed"
                                : "bytes " + std::to_string(first) + "-" + std::to_string(last) + " changed");
  }
  return out;
}

}  // namespace vortane
