// Screening the caller's number: the operator's list of bad numbers, and the
// other users of the BBS.
#include "callers/screening.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "callers/phone_digits.h"
#include "callers/phone_number.h"
#include "callers/table_reading.h"
#include "console/log.h"
#include "core/text.h"
#include "platform/dos_names.h"
#include "platform/record_io.h"

namespace vortane {
namespace {

// A line that is not empty matches a number holding it.
bool Contains(const std::string& number, const std::string& line) {
  return !line.empty() && line.size() <= number.size() && number.find(line) != std::string::npos;
}

struct FreeBlock {
  void operator()(uint8_t* p) const { std::free(p); }
};

// Compares every whole record of the open user file with the number; an
// incomplete record at the end is not a record. A number is compared by its
// ten digits, so every way of writing it is the same number; a text that is
// no number by its 15 bytes. Names compare by their text, up to the first NUL.
Fault ScanUserFile(int fd, const std::string& path, const PhoneField& number, const NameField& caller_name,
                   std::vector<OtherUser>* found, Notes* notes) {
  const uint8_t* ref_name = reinterpret_cast<const uint8_t*>(caller_name.data());
  const std::string name = FieldText(caller_name);
  // A small user file gets a block its own size (one record more, so the
  // first read already comes up short); the block is never cleared, as the
  // reads fill what is looked at.
  size_t records = kUserFileBlockRecords;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size >= 0)
    records = std::min(kUserFileBlockRecords, static_cast<size_t>(st.st_size) / kRecordSize + 1);
  const size_t block_size = records * kRecordSize;
  // The block starts on a page boundary and every read of a whole block ends on
  // one (2048 records are 90 pages): the kernel copies from the page cache into
  // such a block more than twice as fast as into one a few bytes off. At 2048
  // records the block and the pages it is copied from fit in a second-level
  // cache of 1 MB, so the look at each record finds it there; a block of 4096
  // records made the whole run over a large user file 3% slower, one of 1024
  // (twice the reads) 2%.
  const size_t page = static_cast<size_t>(std::max(sysconf(_SC_PAGESIZE), 1L));
  const std::unique_ptr<uint8_t[], FreeBlock> block(
      static_cast<uint8_t*>(std::aligned_alloc(page, (block_size + page - 1) / page * page)));
  if (!block) return IoFault(path, ENOMEM);
  // The 15 phone bytes are compared as two overlapping runs of eight.
  static_assert(field::kPhone.width == 15);
  const uint64_t phone_head = phone_digits::LoadLow8(reinterpret_cast<const uint8_t*>(number.data()));
  const uint64_t phone_tail = phone_digits::LoadLow8(reinterpret_cast<const uint8_t*>(number.data()) + 7);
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
      if (by_digits ? !same_number.Matches(phone) : phone_digits::LoadLow8(phone) != phone_head || phone_digits::LoadLow8(phone + 7) != phone_tail)
        continue;
      // The caller's own record is skipped by the name's text: what stands
      // behind its first NUL (a stale byte the BBS left there) is not part of
      // it, so no caller is his own duplicate.
      const uint8_t* their = rec + field::kName.offset;
      if (std::memcmp(their, ref_name, name.size()) == 0 &&
          (name.size() == field::kName.width || their[name.size()] == 0))
        continue;
      const std::string their_name = FieldText(reinterpret_cast<const char*>(rec) + field::kName.offset,
                                               field::kName.width);
      const std::string their_phone = FieldText(reinterpret_cast<const char*>(rec) + field::kPhone.offset,
                                                field::kPhone.width);
      if (users.empty()) {
        NoteLog(notes, " Not calling back `" + name + "' at " + their_phone + ".");
      }
      NoteLog(notes, " `" + name + "' has same phone number as `" + their_name + "'.");
      users.push_back({their_name, first + static_cast<long>(i)});
    }
    if (n < block_size) break;
  }
  return NoFault();
}

}  // namespace

bool IsWellFormedNumber(const PhoneField& number) { return IsWellFormedNumber(FieldText(number)); }

Fault FindOtherUsers(const PhoneField& number, const NameField& caller_name, const std::string& user_file,
                     std::vector<OtherUser>* users, Notes* notes) {
  users->clear();
  const std::string path = HostPath(user_file);
  int err = 0;
  int fd = OpenRecordFile(path, &err);
  if (fd < 0) {
    // A user file that is there but cannot be read (a directory, no
    // permission) is a fault of the set-up, not a missing file: skipping the
    // check would call back a caller whose number another user has.
    if (err != ENOENT && err != ENOTDIR) return IoFault(path, err);
    const std::string name = ProperCase(user_file);
    NoteTrace(notes, "Can't open/find " + name + "!");
    NoteStatus(notes, "`" + name + "' not found!  Skipping DUPE Check...\n\r");
    NoteLog(notes, " `" + name + "' not found! Skipping DUPE Check.");
    return NoFault();
  }
  Fault f = ScanUserFile(fd, path, number, caller_name, users, notes);
  CloseRecordFile(fd);
  if (f) return f;
  NoteTrace(notes, std::string("dups: ") + TruthText(!users->empty()));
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

BadNumberMatch CheckBadNumber(const PhoneField& number, const NameField& caller_name, Notes* notes) {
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
    const std::string name = FieldText(caller_name);
    NoteLog(notes, " `" + name + "' at " + n + ",  <-= found in NUMBER.BAD !");
    if (line != n) {
      NoteLog(notes, "  " + std::string(name.size(), '=') + "  -- " + line + ",  Wildcards in NUMBER.BAD !");
    }
  }
  NoteTrace(notes, "badnumber " + n + " " + TruthText(bad) + " " + line);
  return match;
}

}  // namespace vortane
