// Test support for the caller records: records whose every byte is known, and
// record files written from them. Header only; used by tests.
#pragma once

#include <string>
#include <vector>

#include "core/user_record.h"
#include "platform/env_test_support.h"

namespace vortane::testenv {

// A record whose 180 bytes are all different from one another's neighbours
// (none is NUL), so a test sees any byte that moved; then the name and the
// phone stored as texts.
inline UserRecord MakeRecord(const std::string& name, const std::string& phone, uint8_t seed = 1) {
  UserRecord r;
  for (size_t i = 0; i < kRecordSize; ++i) r.bytes[i] = static_cast<uint8_t>(1 + (i * 7 + seed) % 255);
  StoreText(&r, field::kName, name);
  StoreText(&r, field::kPhone, phone);
  return r;
}

inline std::string RecordBytes(const UserRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize);
}

inline void WriteRecords(const std::string& path, const std::vector<UserRecord>& records) {
  std::string all;
  for (const UserRecord& r : records) all += RecordBytes(r);
  WriteFile(path, all);
}

inline UserRecord ReadRecord(const std::string& path, size_t index = 0) {
  UserRecord r;
  std::string all = ReadFile(path);
  if (all.size() >= (index + 1) * kRecordSize) all.copy(reinterpret_cast<char*>(r.bytes.data()), kRecordSize, index * kRecordSize);
  return r;
}

// The offsets at which two records differ.
inline std::vector<size_t> DifferingBytes(const UserRecord& a, const UserRecord& b) {
  std::vector<size_t> out;
  for (size_t i = 0; i < kRecordSize; ++i)
    if (a.bytes[i] != b.bytes[i]) out.push_back(i);
  return out;
}

// True when every differing offset lies inside one of `fields`.
inline bool OnlyFieldsDiffer(const UserRecord& a, const UserRecord& b, const std::vector<RecordField>& fields) {
  for (size_t i : DifferingBytes(a, b)) {
    bool inside = false;
    for (const RecordField& f : fields) inside = inside || (i >= f.offset && i < f.offset + f.width);
    if (!inside) return false;
  }
  return true;
}

}  // namespace vortane::testenv
