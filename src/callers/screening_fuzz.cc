// Fuzzing the screening: the input is split into a number, a list of bad
// numbers and a small user file. CheckBadNumber must agree with a plain
// reading of the rule (a line that is not empty matches a number holding it; a
// line with "#" matches a number of its length, "#" standing for any character;
// the first matching line stops the search), and FindOtherUsers must find
// exactly the other users with the same number: the same ten digits (a leading
// 1 of eleven dropped), or for a text that is no number the same 15 phone
// bytes. Neither ends the process or writes a line: the log gets what they
// noted only when the notes are written.
//
// Input: a flags byte (bits 0-3: the number's length, bit 4: unused, bit 5: no
// user file), two bytes (low first) for the list's length, the number's bytes,
// the list, and the rest as the user file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "callers/screening.h"
#include "core/user_record.h"
#include "console/log.h"
#include "console/sandbox_fuzz_support.h"
#include "console/console_test_support.h"

using namespace vortane;

namespace {

bool LineMatches(const std::string& line, const std::string& number) {
  if (line.find('#') != std::string::npos && line.size() == number.size()) {
    bool all = true;
    for (size_t i = 0; i < line.size(); ++i) all = all && (line[i] == '#' || line[i] == number[i]);
    if (all) return true;
  }
  return !line.empty() && number.find(line) != std::string::npos;
}

// The first line of the list that matches, or -1.
int FirstMatch(const std::vector<std::string>& lines, const std::string& number) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (LineMatches(lines[i], number)) return static_cast<int>(i);
  return -1;
}

// The ten digits of a text read the plain way, or nothing when it has not ten
// (or eleven beginning with 1).
std::string PlainTenDigits(const std::string& text) {
  std::string d;
  for (char c : text)
    if (c >= '0' && c <= '9') d += c;
  if (d.size() == 11 && d[0] == '1') d.erase(0, 1);
  return d.size() == 10 ? d : std::string();
}

size_t CountLines(const std::string& text) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox box;
  if (size < 3) return 0;
  box.Begin();
  const uint8_t flags = data[0];
  size_t rest = size - 3;
  const size_t number_size = std::min<size_t>(flags & 15, rest);
  rest -= number_size;
  const size_t list_size = std::min<size_t>(data[1] | (data[2] << 8), rest);
  rest -= list_size;
  const char* at = reinterpret_cast<const char*>(data + 3);
  PhoneField number{};
  memcpy(number.data(), at, number_size);
  const std::string list(at + number_size, list_size);
  const std::string users(at + number_size + list_size, rest);

  box.WriteFile("number.bad", list);
  if (!(flags & 32)) box.WriteFile("user.bbs", users);
  // The caller, whose own record has this name.
  UserRecord caller{};
  StoreText(&caller, field::kName, "JOHN DOE");
  const NameField name = NameOf(caller);
  fuzz::Require(!OpenLog(box.console()), "the log was not opened");

  const std::string text = FieldText(number);
  const std::vector<std::string> lines = fuzz::TextLines(list);
  const int first = FirstMatch(lines, text);

  bool bad = false;
  Notes notes;
  int code = box.Run([&] { bad = CheckBadNumber(number, name, &notes).listed(); });
  fuzz::Require(code == -1, "the check ended the run");
  fuzz::Require(bad == (first >= 0), "CheckBadNumber and the rule disagree");
  fuzz::Require(fuzz::Sandbox::ReadFile("vortane.log").empty(), "the check wrote to the log");
  WriteNotes(box.console(), notes);
  const std::string log = fuzz::Sandbox::ReadFile("vortane.log");
  if (first >= 0) {
    // The line that matched is logged unless it is the number itself.
    const size_t want = lines[static_cast<size_t>(first)] == text ? 1 : 2;
    fuzz::Require(CountLines(log) == want, "the log of a bad number");
  } else {
    fuzz::Require(log.empty(), "a log line for a number that is not bad");
  }

  // The duplicate scan: whole records with the same number and another name.
  const std::string ten = PlainTenDigits(text);
  bool expected_dup = false;
  if (!(flags & 32)) {
    for (size_t i = 0; i + kRecordSize <= users.size(); i += kRecordSize) {
      const char* rec = users.data() + i;
      const bool same = ten.empty() ? memcmp(rec + field::kPhone.offset, number.data(), number.size()) == 0
                                    : PlainTenDigits(FieldText(rec + field::kPhone.offset, field::kPhone.width)) == ten;
      if (!same) continue;
      // The caller's own record: the same name text, whatever stands behind its NUL.
      if (FieldText(rec + field::kName.offset, field::kName.width) == FieldText(name)) continue;
      expected_dup = true;
    }
  }
  std::vector<OtherUser> others;
  Fault fault;
  code = box.Run([&] { fault = FindOtherUsers(number, name, "user.bbs", &others); });
  fuzz::Require(code == -1, "the scan ended the process");
  fuzz::Require(!fault, "the scan of a readable user file failed");
  fuzz::Require(!others.empty() == expected_dup, "the duplicate scan is wrong");
  fuzz::Require(fuzz::Sandbox::ReadFile("vortane.log") == log, "the scan wrote to the log");
  box.End();
  return 0;
}
