// Fuzzing the dial-number translation: CALLXLAT.TXT, TRANSLAT.TXT and
// CALL_LD.LST from the input, a number field of any 15 bytes, then
// TranslateNumber (the prefix rules, or without them the old method and the
// area-code decision), and DeTranslate on a number text from the input. The
// dial string is text without NULs, a refused number is empty and nothing
// reaches the line, the prefix rules and the backward reading agree with plain
// readings of them, and nothing ends the run.
//
// Input: a flags byte (bit 0: CALLXLAT.TXT, bit 1: TRANSLAT.TXT, bit 2:
// CALL_LD.LST, bit 3: LD on, bit 4: the caller on line, bit 5: home area "201"
// rather than "514", bit 6: SORRY.MSG), three length bytes for the three
// tables, the 15 bytes of the number, the tables in that order, and the rest as
// the number text for DeTranslate.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "callers/translate.h"
#include "core/user_record.h"
#include "config/settings.h"
#include "console/log.h"
#include "console/sandbox_fuzz_support.h"
#include "console/console_test_support.h"
#include "sim/sim_modem.h"

using namespace vortane;

namespace {

// Splits `s` into its blank-separated words.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = s.find(' ', i);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(i, end - i));
    i = end;
  }
  return out;
}

bool TextThenNuls(const PhoneField& f) {
  size_t i = 0;
  while (i < f.size() && f[i] != 0) ++i;
  for (; i < f.size(); ++i)
    if (f[i] != 0) return false;
  return true;
}

// The prefix rules read plainly: the first line whose first word begins the
// long-distance form gives the dial form (its second word in place of the
// prefix) and the marker after it; no rule, the form itself, long distance.
void ReferenceXlat(const std::vector<std::string>& lines, const std::string& form, std::string* dial, bool* ld) {
  *dial = form;
  *ld = true;
  for (const std::string& line : lines) {
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;  // a line of blanks is no rule
    const std::string prefix = w[0];
    if (form.compare(0, prefix.size(), prefix) != 0) continue;
    *dial = (w.size() > 1 ? w[1] : "") + form.substr(prefix.size());
    // The marker is what follows the second word, blanks trimmed.
    *ld = w.size() > 2 && w[2][0] == '$';
    return;
  }
}

// TRANSLAT.TXT read backwards plainly: the first line without "###" that has a
// blank and whose second word the text holds; that word becomes the first.
bool ReferenceDeTranslate(const std::vector<std::string>& lines, const std::string& entry, std::string* out) {
  // A number in the stored shape is left alone.
  if (entry.size() == 13 && entry[0] == '(' && entry[4] == ')' && entry[8] == '-') return false;
  for (const std::string& line : lines) {
    if (line.find("###") != std::string::npos) continue;
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string word1 = line.substr(0, blank);
    std::vector<std::string> after = Words(line.substr(blank + 1));
    const std::string word2 = after.empty() ? "" : after[0];
    size_t at = word2.empty() ? std::string::npos : entry.find(word2);
    if (at == std::string::npos) continue;
    *out = (entry.substr(0, at) + word1 + entry.substr(at + word2.size())).substr(0, 255);
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox box;
  constexpr size_t kHead = 4 + 15;
  if (size < kHead) return 0;
  box.Begin();
  const uint8_t flags = data[0];
  const char* at = reinterpret_cast<const char*>(data + kHead);
  size_t rest = size - kHead;
  std::string tables[3];
  for (int i = 0; i < 3; ++i) {
    size_t n = std::min<size_t>(data[1 + i], rest);
    tables[i].assign(at, n);
    at += n;
    rest -= n;
  }
  const std::string entry = std::string(at, rest).substr(0, 255);
  PhoneField number;
  memcpy(number.data(), data + 4, number.size());

  if (flags & 1) box.WriteFile("callxlat.txt", tables[0]);
  if (flags & 2) box.WriteFile("translat.txt", tables[1]);
  if (flags & 4) box.WriteFile("call_ld.lst", tables[2]);
  if (flags & 64) box.WriteFile("sorry.msg", "No long distance, sorry.\r\n");
  const NumberRules rules{
      .home_area = flags & 32 ? "201" : "514", .call_ld = (flags & 8) != 0, .user_file = "user.bbs", .task_hex = ""};
  SimModem modem(box.clock());
  modem.set_carrier(flags & 16);
  fuzz::Require(!OpenLog(box.console()), "the log was not opened");

  const std::string form = LongDistanceForm(number);
  Translation t;
  int code = box.Run([&] { t = TranslateNumber(number, rules); });
  const std::string& dial = t.dial;
  fuzz::Require(code == -1, "the translation ended the run");
  fuzz::Require(!t.fault, "a readable table came back as a fault");
  fuzz::Require(dial.find('\0') == std::string::npos, "the dial string holds a NUL");
  fuzz::Require(modem.SentText().empty(), "the translation sent something to the line");
  if (flags & 1) {
    std::string want;
    bool ld = false;
    ReferenceXlat(fuzz::TextLines(tables[0]), form, &want, &ld);
    fuzz::Require(dial == want.substr(0, want.find('\0')), "the prefix rules and their reading disagree");
    fuzz::Require(t.distance.long_distance == ld, "the long-distance marker was misread");
  } else if (t.distance.long_distance && !rules.call_ld) {
    fuzz::Require(dial.empty(), "a refused number is not empty");
  }

  DeTranslation back;
  code = box.Run([&] { back = DeTranslate(entry, rules.task_hex); });
  fuzz::Require(code == -1, "the de-translation ended the run");
  fuzz::Require(!back.fault, "a readable table came back as a fault");
  std::string want;
  const bool changed = (flags & 2) && ReferenceDeTranslate(fuzz::TextLines(tables[1]), entry, &want);
  fuzz::Require(back.changed == changed, "the de-translation and its reading disagree");
  fuzz::Require(back.number == (changed ? want : entry), "the de-translated text is wrong");
  fuzz::Require(TextThenNuls(MakePhoneField(back.number)), "the stored number is not text then NULs");

  box.End();
  return 0;
}
