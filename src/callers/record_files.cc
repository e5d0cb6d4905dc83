// The last-caller file: the caller's record read at the start of the run, the
// repaired number written back, and the final level and keys.
#include "callers/record_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/caller_state.h"
#include "callers/phone_number.h"
#include "callers/translate.h"
#include "config/settings.h"
#include "core/text.h"
#include "console/log.h"
#include "console/screen.h"
#include "platform/dos_names.h"
#include "platform/process.h"
#include "platform/record_io.h"
#include "core/exit.h"

namespace vortane {
namespace {

// Reads the first record of the file at `path`. False when the file cannot be
// opened or holds no whole record.
bool ReadFirstRecord(const std::string& path, UserRecord* record, int* err) {
  int fd = OpenRecordFile(path, err);
  if (fd < 0) return false;
  size_t n = ReadFull(fd, record->bytes.data(), kRecordSize, path);
  CloseRecordFile(fd);
  if (n < kRecordSize) {
    *err = 0;
    return false;
  }
  return true;
}

// What the last-caller file holds behind its first record: the BBS may keep
// more there, and every rewrite carries it over unchanged. Empty when the file
// holds no more (or is no longer there).
std::string BytesAfterFirstRecord(const std::string& path) {
  int fd = OpenRecordFile(path);
  if (fd < 0) return {};
  std::string rest;
  struct stat st{};
  if (fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(kRecordSize)) {
    rest.resize(static_cast<size_t>(st.st_size) - kRecordSize);
    if (lseek(fd, static_cast<off_t>(kRecordSize), SEEK_SET) < 0) IoErrorStop(path, errno);
    rest.resize(ReadFull(fd, rest.data(), rest.size(), path));
  }
  CloseRecordFile(fd);
  return rest;
}

[[noreturn]] void NoLastCaller(int err) {
  const std::string name = ProperCase(g_settings.InfoFile);
  TraceWrite("`" + name + "' not found");
  // A file that is there but cannot be read, or is too short to hold a caller,
  // is named with the reason, so the operator does not look for a missing file.
  if (err != ENOENT) {
    const std::string why = LastCallerPath() + ": " +
                            (err == 0        ? "shorter than one 180-byte record"
                             : err == EINVAL ? "not a regular file"
                                             : strerror(err));
    TraceWrite(why);
    AddEndNote(why);
  }
  StatusWrite("`" + name + "' not found! Aborting...\n\r");
  LogWrite(LogStamp() + " `" + name + "' not found! Aborting...");
  ExitProgram(kExitNoLastCaller);
}

}  // namespace

std::string LastCallerPath() { return HostPath(g_settings.InfoFile); }

UserRecord ReReadCaller() {
  const std::string path = LastCallerPath();
  UserRecord r;
  int err = 0;
  if (!ReadFirstRecord(path, &r, &err)) IoErrorStop(path, err ? err : EIO);
  return r;
}

void RewriteCaller(const UserRecord& record) {
  const std::string path = LastCallerPath();
  int err = 0;
  std::string bytes(reinterpret_cast<const char*>(record.bytes.data()), kRecordSize);
  bytes += BytesAfterFirstRecord(path);
  bool in_place = false;
  if (!WriteWholeFile(path, bytes, &err, &in_place)) IoErrorStop(path, err);
  // No new file can be made beside it (a folder the BBS's user owns, the file
  // writable for the group), or it would not be the BBS's user's file any
  // more: the record was written over the old one instead.
  if (in_place) {
    const char* why = err == EPERM ? ": a new file beside it could not keep its owner ("
                                   : ": no new file can be made beside it (";
    TraceWrite(path + why + strerror(err) + "), the record was written in place");
  }
}

void CheckCallerWritable() {
  const std::string path = LastCallerPath();
  bool in_place = false;
  int err = 0;
  if (!CanRewrite(path, &in_place, &err)) IoErrorStop(path, err);
  if (in_place) {
    TraceWrite(path +
               ": its folder takes no new file (or none that keeps its owner), the record will be written in place");
  }
}

void LoadCaller() {
  CallerState& c = g_callers;
  int err = 0;
  // A file too short to hold a record holds no caller, like a missing one.
  if (!ReadFirstRecord(LastCallerPath(), &c.CallerRecord, &err)) NoLastCaller(err);
  // A record that could not be written back would stop the run later, after
  // the caller was called back and had typed the password: find out now.
  CheckCallerWritable();
  c.LoadedRecord = c.CallerRecord;
  c.Loaded = true;

  const PhoneField phone = PhoneOf(c.CallerRecord);
  TraceWrite("User_info: " + FieldText(c.CallerRecord, field::kName) + "   " + FieldText(phone));
  c.PhoneText = FieldText(phone);
  c.PreviousPhoneText = c.PhoneText;
  const bool rebuilt = RepairPhoneFormat();
  DeTranslate();
  const bool changed = rebuilt || c.DeTranslated;
  if (!changed && !g_settings.RealNameIsNumber) return;
  if (g_settings.RealNameIsNumber) StoreText(&c.CallerRecord, field::kRealName, c.PhoneText);
  if (changed) {
    c.PreviousPhoneText = c.PhoneText;
    SetPhone(&c.CallerRecord, MakePhoneField(c.PhoneText));
  }
  RewriteCaller(c.CallerRecord);
}

void UpdateCaller() {
  UserRecord r = ReReadCaller();
  SetLevel(&r, g_settings.ValidatedLevel);
  SetKeys(&r, static_cast<uint8_t>(KeysOf(r) ^ g_settings.ToggleKeys));
  RewriteCaller(r);
  g_callers.CallerRecord = r;
  TraceWrite("info updated to " + std::to_string(g_settings.ValidatedLevel));
}

}  // namespace vortane
