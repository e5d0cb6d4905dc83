// Benchmark support, included by NAME_bench.cc files only: the records of a
// benchmark's BBS, with only the name and the phone known, and a user file of
// any size in which no user has the caller's number (the caller's area is 201,
// the users' areas run from 300 up).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/user_record.h"

namespace vortane::bench {

inline std::string RecordBytes(const std::string& name, const std::string& phone, uint8_t seed) {
  UserRecord r;
  for (size_t i = 0; i < kRecordSize; ++i) r.bytes[i] = static_cast<uint8_t>(1 + (i * 7 + seed) % 255);
  StoreText(&r, field::kName, name);
  StoreText(&r, field::kPhone, phone);
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize);
}

// `records` users, each with a number of its own, written 4096 records at a time.
inline bool WriteUserFile(const std::string& path, int64_t records) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::string block;
  char name[40];
  char phone[40];
  bool ok = true;
  for (int64_t i = 0; i < records && ok; ++i) {
    snprintf(name, sizeof name, "USER NUMBER %lld", static_cast<long long>(i));
    snprintf(phone, sizeof phone, "(%03d)%03d-%04d", 300 + static_cast<int>(i % 600),
             200 + static_cast<int>(i / 10000 % 800), static_cast<int>(i % 10000));
    block += RecordBytes(name, phone, static_cast<uint8_t>(i));
    if (block.size() >= 4096 * kRecordSize || i + 1 == records) {
      ok = fwrite(block.data(), block.size(), 1, f) == 1;
      block.clear();
    }
  }
  return fclose(f) == 0 && ok;
}

}  // namespace vortane::bench
