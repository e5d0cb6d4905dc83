// Screening the caller's number: a complete number insisted on, the operator's
// list of bad numbers, and the other users of the BBS.
#include "callers/screening.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/caller_state.h"
#include "callers/phone_digits.h"
#include "callers/phone_number.h"
#include "callers/record_files.h"
#include "callers/translate.h"
#include "config/settings.h"
#include "core/text.h"
#include "console/log.h"
#include "console/screen.h"
#include "modem/fossil.h"
#include "modem/line.h"
#include "platform/dos_names.h"
#include "callers/table_reading.h"
#include "platform/process.h"
#include "platform/record_io.h"
#include "core/exit.h"
#include "core/state.h"

namespace vortane {
namespace {

// The user file is read this many records at a time.
constexpr size_t kRecordsPerBlock = 4096;

PhoneField DigitsOf(const PhoneField& f) {
  std::string digits;
  for (char c : FieldText(f)) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return MakePhoneField(digits);
}

// A line that is not empty matches a number holding it.
bool Contains(const std::string& number, const std::string& line) {
  return !line.empty() && line.size() <= number.size() && number.find(line) != std::string::npos;
}

std::string ReferenceName() { return FieldText(g_caller.ReferenceRecord, field::kName); }

Fault RefuseDuplicate() {
  SendToCaller("This phone number is already in use by another user...\n\r");
  if (Fault fault = HangUpCall()) return fault;
  return EndsWithCode(kExitDuplicate);
}

// Eight bytes of a record as one number, for comparing them in one step.
uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

struct FreeBlock {
  void operator()(uint8_t* p) const { std::free(p); }
};

// Compares every whole record of the open user file with the number; an
// incomplete record at the end is not a record. A number is compared by its
// ten digits, so every way of writing it is the same number; a text that is
// no number by its 15 bytes.
Fault ScanUserFile(int fd, const std::string& path, const PhoneField& number, std::vector<OtherUser>* found) {
  const UserRecord& ref = g_caller.ReferenceRecord;
  const uint8_t* ref_name = ref.bytes.data() + field::kName.offset;
  // A small user file gets a block its own size (one record more, so the
  // first read already comes up short); the block is never cleared, as the
  // reads fill what is looked at.
  size_t records = kRecordsPerBlock;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size >= 0)
    records = std::min(kRecordsPerBlock, static_cast<size_t>(st.st_size) / kRecordSize + 1);
  const size_t block_size = records * kRecordSize;
  // The block starts on a page boundary and every read of a whole block ends on
  // one (4096 records are 180 pages): the kernel copies from the page cache into
  // such a block more than twice as fast as into one a few bytes off.
  const size_t page = static_cast<size_t>(std::max(sysconf(_SC_PAGESIZE), 1L));
  const std::unique_ptr<uint8_t[], FreeBlock> block(
      static_cast<uint8_t*>(std::aligned_alloc(page, (block_size + page - 1) / page * page)));
  if (!block) return IoFault(path, ENOMEM);
  // The 15 phone bytes are compared as two overlapping runs of eight.
  static_assert(field::kPhone.width == 15);
  const uint64_t phone_head = Load8(reinterpret_cast<const uint8_t*>(number.data()));
  const uint64_t phone_tail = Load8(reinterpret_cast<const uint8_t*>(number.data()) + 7);
  const TenDigitMatcher same_number(FieldText(number));
  const bool by_digits = same_number.is_number();
  std::vector<OtherUser>& users = *found;
  users.clear();
  for (long first = 0;; first += static_cast<long>(records)) {
    int err = 0;
    size_t n = ReadFull(fd, block.get(), block_size, &err);
    if (err) return IoFault(path, err);
    size_t whole = n / kRecordSize;
    for (size_t i = 0; i < whole; ++i) {
      const uint8_t* rec = block.get() + i * kRecordSize;
      // The phone first: nearly every record differs there.
      const uint8_t* phone = rec + field::kPhone.offset;
      if (by_digits ? !same_number.Matches(phone) : Load8(phone) != phone_head || Load8(phone + 7) != phone_tail)
        continue;
      if (std::memcmp(rec + field::kName.offset, ref_name, field::kName.width) == 0) continue;
      const std::string their_name = FieldText(reinterpret_cast<const char*>(rec) + field::kName.offset,
                                               field::kName.width);
      const std::string their_phone = FieldText(reinterpret_cast<const char*>(rec) + field::kPhone.offset,
                                                field::kPhone.width);
      if (users.empty()) {
        LogWrite(LogStamp() + " Not calling back `" + ReferenceName() + "' at " + their_phone + ".");
      }
      LogWrite(LogStamp() + " `" + ReferenceName() + "' has same phone number as `" + their_name + "'.");
      users.push_back({their_name, first + static_cast<long>(i)});
    }
    if (n < block_size) break;
  }
  return NoFault();
}

}  // namespace

bool NumberIsComplete(const PhoneField& number) { return IsWellFormedNumber(FieldText(number)); }

SettledNumber SettleNumber(const PhoneField& number, const std::string& as_text) {
  CallerState& c = g_caller;
  SettledNumber settled;
  PhoneField answer = number;
  std::string answer_text = as_text;
  bool asked = false;
  // Only a well-formed number is screened and dialled: any other is asked for
  // until the caller types one or hangs up.
  while (!NumberIsComplete(answer) && !settled.hung_up) {
    PhoneField typed = DigitsOf(answer);
    const Answer a = AskCompleteNumber(&typed, answer_text);
    asked = true;
    answer = typed;
    answer_text = a.text;
    // The dialogue itself counts three minutes of silence as a hang-up.
    settled.hung_up = a.hung_up || !FossilCarrier();
  }

  if (asked && !NumberIsComplete(answer)) {
    // No well-formed answer before the hang-up (nothing typed, a number cut
    // off by the carrier's loss, the end of the console's input): the record
    // keeps the number it had.
    answer = PhoneOf(c.CallerRecord);
  } else if (asked) {
    const DeTranslation stored = DeTranslate(answer_text);
    if ((settled.fault = stored.fault)) return settled;
    if (stored.changed) answer = MakePhoneField(stored.number);
    if ((settled.fault = ReReadCaller(&c.CallerRecord))) return settled;
    SetPhone(&c.CallerRecord, answer);
    if (g_settings.RealNameIsNumber) StoreText(&c.CallerRecord, field::kRealName, FieldText(answer));
    if ((settled.fault = RewriteCaller(c.CallerRecord))) return settled;
    SendToCaller("\n\r");
    SendToCaller("Re-Checking for dups...Please wait!\n\r");
    StatusWrite("Re-Checking for dups and bad phone format!\n\r");
    bool duplicate = false;
    if ((settled.fault = FindDuplicates(PhoneOf(c.CallerRecord), &duplicate))) return settled;
    if (duplicate) {
      settled.fault = RefuseDuplicate();
      return settled;
    }
  }

  // Nobody is called back after a hang-up in the dialogue, so there is
  // nothing to translate.
  if (settled.hung_up) {
    TraceWrite("fin clean, hung up");
    return settled;
  }
  StatusWrite(FieldBytes(answer));
  settled.translation = TranslateNumber(answer);
  if ((settled.fault = settled.translation.fault)) return settled;
  TraceWrite("fin clean " + settled.translation.dial);
  return settled;
}

Fault FindDuplicates(const PhoneField& number, bool* found) {
  *found = false;
  const BadNumberMatch bad = CheckBadNumber(number);
  if (bad.fault) return bad.fault;
  if (bad.listed()) return RefuseBadNumber();
  std::vector<OtherUser> users;
  Fault f = FindOtherUsers(number, &users);
  *found = !users.empty();
  return f;
}

Fault FindOtherUsers(const PhoneField& number, std::vector<OtherUser>* users) {
  users->clear();
  const std::string path = HostPath(g_settings.UserFile);
  int err = 0;
  int fd = OpenRecordFile(path, &err);
  if (fd < 0) {
    // A user file that is there but cannot be read (a directory, no
    // permission) is a fault of the set-up, not a missing file: skipping the
    // check would call back a caller whose number another user has.
    if (err != ENOENT && err != ENOTDIR) return IoFault(path, err);
    const std::string name = ProperCase(g_settings.UserFile);
    TraceWrite("Can't open/find " + name + "!");
    StatusWrite("`" + name + "' not found!  Skipping DUPE Check...\n\r");
    LogWrite(LogStamp() + " `" + name + "' not found! Skipping DUPE Check.");
    return NoFault();
  }
  Fault f = ScanUserFile(fd, path, number, users);
  CloseRecordFile(fd);
  if (f) return f;
  TraceWrite(std::string("dups: ") + TruthText(!users->empty()));
  return NoFault();
}

bool MatchWildcard(const std::string& pattern, const std::string& number) {
  // Every position must agree, a "#" in the pattern with any character; so the
  // lengths must agree too.
  if (pattern.size() != number.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '#' && pattern[i] != number[i]) return false;
  }
  return true;
}

BadNumberMatch CheckBadNumber(const PhoneField& number) {
  const std::string n = FieldText(number);
  bool bad = false;
  BadNumberMatch match;
  DosTextFile f;
  if (!OpenTable(&f, "number.bad", &match.fault)) return match;
  // A line with "#" is a pattern for the whole number; any other line that is
  // not empty matches a number that contains it. An empty line matches nothing.
  std::string line;
  int line_no = 0;
  while (NextLine(&f, &line)) {
    ++line_no;
    // A line longer than the number can neither cover it nor occur in it, and
    // a pattern must be as long as the number; so most lines cost one length
    // test.
    if (line.empty() || line.size() > n.size()) continue;
    if (line.size() < n.size()) {
      if (n.find(line) != std::string::npos) break;
      continue;
    }
    if (line == n) break;
    if (line.find('#') != std::string::npos && MatchWildcard(line, n)) {
      bad = true;
      break;
    }
  }
  if ((match.fault = CloseTable(&f))) return match;
  if (Contains(n, line)) bad = true;
  if (bad) {
    match.line = line_no;
    match.text = line;
    const std::string name = ReferenceName();
    LogWrite(LogStamp() + " `" + name + "' at " + n + ",  <-= found in NUMBER.BAD !");
    if (line != n) {
      LogWrite(LogStamp() + "  " + std::string(name.size(), '=') + "  -- " + line + ",  Wildcards in NUMBER.BAD !");
    }
  }
  TraceWrite("badnumber " + n + " " + TruthText(bad) + " " + line);
  return match;
}

Fault RefuseBadNumber() {
  DosTextFile f;
  if (DosTextOpen(&f, "badnbr.txt")) {
    std::string line;
    while (NextLine(&f, &line)) {
      if (FossilCarrier()) {
        SendToCaller(line + "\n\r");
      } else {
        ModemWindowWrite(line + "\n\r");
      }
    }
    if (Fault fault = CloseTable(&f)) return fault;
  } else {
    TraceWrite("badnbr.txt not there,");
  }
  if (Fault fault = CutCall()) return fault;
  return EndsWithCode(kExitBadNumber);
}

}  // namespace vortane
