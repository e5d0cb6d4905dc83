// Fuzzing the caller load: a last-caller file of any bytes and any length, and
// a TRANSLAT.TXT taken from the input too, then LoadCallerNumber with its
// repair of the number and the de-translation. The load never ends the
// process itself: it comes back with no fault or with exit code 1, and
// afterwards the last-caller file is either untouched or of the same length,
// its first record differing from the one read only in the phone and
// real-name fields, each of them text then NULs, and every byte after it as it
// was.
//
// Input: a flags byte (bit 0: REALNAME=NUMBER, bit 1: a TRANSLAT.TXT, bit 2: a
// home area of "201" instead of "514"), a length byte for TRANSLAT.TXT, its
// bytes, and the rest as the last-caller file.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/user_record.h"
#include "config/settings.h"
#include "console/log.h"
#include "console/sandbox_fuzz_support.h"
#include "console/console_test_support.h"
#include "vortane/caller_number.h"

using namespace vortane;

namespace {

// A run that ends with code 1 writes its screen messages to standard error; the
// fuzzer's own output must not drown in them. Sanitizer reports go to the real
// standard error all the same.
class QuietStderr {
 public:
  QuietStderr() {
    saved_ = dup(2);
    null_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    fuzz::Require(saved_ >= 0 && null_ >= 0, "cannot set standard error aside");
    fcntl(saved_, F_SETFD, FD_CLOEXEC);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(saved_)));
  }
  // VORTANE_FUZZ_SHOW=1 keeps standard error, to see a replayed input.
  void Off() {
    if (!getenv("VORTANE_FUZZ_SHOW")) dup2(null_, 2);
  }
  void On() { dup2(saved_, 2); }

 private:
  int saved_ = -1;
  int null_ = -1;
};

// The field holds a text followed by NULs only.
bool TextThenNuls(const UserRecord& r, RecordField f) {
  size_t i = 0;
  while (i < f.width && r.bytes[f.offset + i] != 0) ++i;
  for (; i < f.width; ++i)
    if (r.bytes[f.offset + i] != 0) return false;
  return true;
}

bool Inside(size_t at, RecordField f) { return at >= f.offset && at < f.offset + f.width; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox box;
  static QuietStderr quiet;
  if (size < 2) return 0;
  box.Begin();
  const uint8_t flags = data[0];
  const size_t table_size = std::min<size_t>(data[1], size - 2);
  const uint8_t* table = data + 2;
  const uint8_t* file = table + table_size;
  const size_t file_size = size - 2 - table_size;

  Settings settings;
  settings.real_name_is_number = flags & 1;
  if (flags & 4) settings.area_code = "201";
  if (flags & 2) box.WriteFile("translat.txt", table, table_size);
  box.WriteFile("lastuser.bbs", file, file_size);
  fuzz::Require(!OpenLog(box.console()), "the log was not opened");

  quiet.Off();
  NumberWay way;
  Caller caller;
  std::optional<UserRecord> first_read;
  Fault fault;
  const CallerNumberRules rules{NumberRulesOf(settings, ""), settings.real_name_is_number, settings.info_file,
                                settings.hang_up_string};
  const int ended = box.Run([&] { fault = LoadCallerNumber(box.console(), rules, &caller, &first_read, &way); });
  quiet.On();
  fuzz::Require(ended == -1, "the load ended the process");
  fuzz::Require(!fault || fault.kind == Fault::kExitCode, "the load stopped on an I/O error");
  const int code = fault ? fault.code : -1;

  const std::string after = fuzz::Sandbox::ReadFile("lastuser.bbs");
  const std::string before(reinterpret_cast<const char*>(file), file_size);
  if (file_size < kRecordSize) {
    fuzz::Require(code == 1, "a file without a whole record did not end with code 1");
  } else {
    fuzz::Require(code == -1, "a whole record did not load");
  }
  fuzz::Require(code == -1 || code == 1, "the load ended with another code than 1");
  if (after != before) {
    fuzz::Require(code == -1, "the file changed on the way out");
    fuzz::Require(after.size() == file_size, "the rewritten file changed its length");
    fuzz::Require(after.compare(kRecordSize, std::string::npos, before, kRecordSize) == 0,
                  "a byte after the first record changed");
    UserRecord now;
    memcpy(now.bytes.data(), after.data(), kRecordSize);
    for (size_t i = 0; i < kRecordSize; ++i) {
      if (now.bytes[i] == file[i]) continue;
      fuzz::Require(Inside(i, field::kPhone) || Inside(i, field::kRealName),
                    "a byte outside the phone and real name changed");
    }
    // A field the load wrote holds a text and NULs; one it kept is as it was.
    if (memcmp(now.bytes.data() + field::kPhone.offset, file + field::kPhone.offset, field::kPhone.width) != 0)
      fuzz::Require(TextThenNuls(now, field::kPhone), "the phone field is not text then NULs");
    if (settings.real_name_is_number)
      fuzz::Require(TextThenNuls(now, field::kRealName), "the real name is not text then NULs");
    else
      fuzz::Require(memcmp(now.bytes.data() + field::kRealName.offset, file + field::kRealName.offset,
                           field::kRealName.width) == 0, "the real name changed without REALNAME=NUMBER");
    fuzz::Require(now == caller.record, "the record in memory is not the one written");
  }
  if (code == -1) {
    fuzz::Require(first_read.has_value(), "the record is not marked loaded");
    fuzz::Require(memcmp(first_read->bytes.data(), file, kRecordSize) == 0,
                  "the loaded record is not the first record");
    fuzz::Require(way.repaired_text.size() <= 255, "a number text longer than 255");
  }
  box.End();
  return 0;
}
