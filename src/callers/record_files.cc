// The last-caller file: the caller's record read at the start of the run, the
// repaired number written back, and the final level and keys.
#include "callers/record_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/write_fault.h"
#include "core/exit_codes.h"
#include "core/fault.h"
#include "core/text.h"
#include "platform/dos_names.h"
#include "platform/record_io.h"

namespace vortane {
namespace {

// Reads the first record of the file at `path`. `*whole` is false when the
// file cannot be opened (the reason in `*err`) or holds no whole record (`*err`
// 0). A read that fails is the fault.
Fault ReadFirstRecord(const std::string& path, UserRecord* record, bool* whole, int* err) {
  *whole = false;
  int fd = OpenRecordFile(path, err);
  if (fd < 0) return NoFault();
  int read_err = 0;
  size_t n = ReadFull(fd, record->bytes.data(), kRecordSize, &read_err);
  CloseRecordFile(fd);
  if (read_err) return IoFault(path, read_err);
  *err = 0;
  *whole = n == kRecordSize;
  return NoFault();
}

// What the last-caller file holds behind its first record: the BBS may keep
// more there, and every rewrite carries it over unchanged. Empty when the file
// holds no more (or is no longer there).
Fault BytesAfterFirstRecord(const std::string& path, std::string* rest) {
  rest->clear();
  int fd = OpenRecordFile(path);
  if (fd < 0) return NoFault();
  struct stat st{};
  if (fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(kRecordSize)) {
    rest->resize(static_cast<size_t>(st.st_size) - kRecordSize);
    if (lseek(fd, static_cast<off_t>(kRecordSize), SEEK_SET) < 0) {
      const int err = errno;
      CloseRecordFile(fd);
      return IoFault(path, err);
    }
    int err = 0;
    rest->resize(ReadFull(fd, rest->data(), rest->size(), &err));
    if (err) {
      CloseRecordFile(fd);
      return IoFault(path, err);
    }
  }
  CloseRecordFile(fd);
  return NoFault();
}

Fault NoLastCaller(Console& console, const std::string& info, int err) {
  const std::string name = ProperCase(info);
  TraceWrite(console, "`" + name + "' not found");
  // A file that is there but cannot be read, or is too short to hold a caller,
  // is named with the reason, so the operator does not look for a missing file.
  const std::string why = err != ENOENT ? LastCallerPath(info) + ": " + NoCallerReason(err) : "";
  if (!why.empty()) TraceWrite(console, why);
  StatusWrite(console, "`" + name + "' not found! Aborting...\n\r");
  LogLine(console, " `" + name + "' not found! Aborting...");
  if (why.empty()) return EndsWithCode(kExitNoLastCaller);
  return WithNote(EndsWithCode(kExitNoLastCaller), why);
}

}  // namespace

std::string LastCallerPath(const std::string& info) { return HostPath(info); }

Fault PeekCaller(const std::string& info, UserRecord* record, bool* whole, int* err) {
  return ReadFirstRecord(LastCallerPath(info), record, whole, err);
}

std::string NoCallerReason(int err) {
  return err == 0 ? "shorter than one 180-byte record" : NotOpenedBecause(err);
}

Fault ReReadCaller(const std::string& info, UserRecord* record) {
  const std::string path = LastCallerPath(info);
  int err = 0;
  bool whole = false;
  if (Fault f = ReadFirstRecord(path, record, &whole, &err)) return f;
  if (!whole) return IoFault(path, err ? err : EIO);
  return NoFault();
}

Fault RewriteCaller(Console& console, const std::string& info, const UserRecord& record) {
  const std::string path = LastCallerPath(info);
  int err = 0;
  std::string rest;
  if (Fault f = BytesAfterFirstRecord(path, &rest)) return f;
  std::string bytes(reinterpret_cast<const char*>(record.bytes.data()), kRecordSize);
  bytes += rest;
  bool in_place = false;
  if (!WriteWholeFile(path, bytes, &err, &in_place)) {
    // A stop that came in meanwhile left the old file as it was.
    if (Fault fault = PendingFault(console)) return fault;
    return IoFault(path, err);
  }
  // No new file can be made beside it (a folder the BBS's user owns, the file
  // writable for the group), or it would not be the BBS's user's file any
  // more: the record was written over the old one instead.
  if (in_place) {
    const char* why = err == EPERM ? ": a new file beside it could not keep its owner ("
                                   : ": no new file can be made beside it (";
    TraceWrite(console, path + why + strerror(err) + "), the record was written in place");
  }
  return NoFault();
}

Fault CheckCallerWritable(Console& console, const std::string& info) {
  const std::string path = LastCallerPath(info);
  bool in_place = false;
  int err = 0;
  if (!CanRewrite(path, &in_place, &err)) return IoFault(path, err);
  if (in_place) {
    TraceWrite(
        console,
        path + ": its folder takes no new file (or none that keeps its owner), the record will be written in place");
  }
  return NoFault();
}

Fault LoadCaller(Console& console, const std::string& info, UserRecord* record) {
  int err = 0;
  bool whole = false;
  if (Fault f = PeekCaller(info, record, &whole, &err)) return f;
  // A file too short to hold a record holds no caller, like a missing one.
  if (!whole) return NoLastCaller(console, info, err);
  // A record that could not be written back would stop the run later, after
  // the caller was called back and had typed the password: find out now.
  return CheckCallerWritable(console, info);
}

Fault UpdateCaller(Console& console, const std::string& info, const Validation& validation, UserRecord* caller) {
  UserRecord r;
  if (Fault f = ReReadCaller(info, &r)) return f;
  SetLevel(&r, validation.level);
  SetKeys(&r, static_cast<uint8_t>(KeysOf(r) ^ validation.toggle_keys));
  if (Fault f = RewriteCaller(console, info, r)) return f;
  *caller = r;
  TraceWrite(console, "info updated to " + std::to_string(validation.level));
  return NoFault();
}

}  // namespace vortane
