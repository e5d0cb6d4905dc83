// The dial-number translation tables: CALLXLAT.TXT prefix rules, and the older
// TRANSLAT.TXT search-and-replace pairs, read forwards and backwards.
#include "callers/translate.h"

#include <string>
#include <string_view>

#include "callers/long_distance.h"
#include "core/text.h"
#include "console/notes.h"
#include "callers/table_reading.h"

namespace vortane {
namespace {

const char kNoOldStyleTable[] = "Can't find your OLD STYLE translation file, TRANSLAT.TXT\n\r";

std::string_view Trimmed(std::string_view s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The text up to the first blank of `s` (all of it without one); `*rest` gets
// what follows that blank.
std::string_view FirstWord(std::string_view s, std::string_view* rest) {
  size_t blank = s.find(' ');
  if (blank == std::string_view::npos) {
    *rest = {};
    return s;
  }
  *rest = s.substr(blank + 1);
  return s.substr(0, blank);
}

// The word after the blanks at the start of `s`, up to the next blank.
std::string_view NextWord(std::string_view s, std::string_view* rest) {
  size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    *rest = {};
    return {};
  }
  return FirstWord(s.substr(start), rest);
}

// One CALLXLAT.TXT rule: a prefix of the long-distance form, what replaces it,
// and the marker ("$..." for long distance).
struct XlatRule {
  std::string_view prefix;
  std::string_view replacement;
  std::string_view marker;
};

XlatRule SplitRule(std::string_view line) {
  XlatRule rule;
  std::string_view rest;
  rule.prefix = FirstWord(Trimmed(line), &rest);
  rule.replacement = NextWord(rest, &rest);
  rule.marker = Trimmed(rest);
  return rule;
}

}  // namespace

std::string_view XlatRulePrefix(std::string_view line) { return SplitRule(line).prefix; }

namespace {

// Whether the rule on `line` applies to the long-distance form `form`: its
// prefix (the first word) begins the form. A line that is empty or only
// blanks is no rule: a stray one at the end of the file would otherwise apply
// to every number and make it local.
bool RuleApplies(std::string_view line, std::string_view form) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i == line.size()) return false;
  // The prefix runs to the next blank; compared as it is read, a rule for
  // another number is left at its first differing character.
  for (size_t k = 0; i < line.size() && line[i] != ' '; ++i, ++k) {
    if (k >= form.size() || line[i] != form[k]) return false;
  }
  return true;
}

// One TRANSLAT.TXT pair: the stored shape (word 1) and its dial form (word 2).
// False for a line without a blank, which holds no pair.
bool SplitPair(const std::string& line, std::string* word1, std::string* word2) {
  std::string_view rest;
  std::string_view first = FirstWord(line, &rest);
  if (first.size() == line.size()) return false;
  *word1 = first;
  *word2 = NextWord(rest, &rest);
  return true;
}

// `text` with the first occurrence of `from` replaced by `to` (a text of at
// most 255 characters).
std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to) {
  SplitResult parts = SplitAround(text, from);
  return (parts.before + to + parts.after).substr(0, kMaxTextLength);
}

// 13 characters with the parentheses and the dash of (AAA)EEE-NNNN in place,
// whatever the others: a number in the stored shape, never a dial form. Looser
// than a well-formed number on purpose: no pair is read backwards into it.
bool InStoredShape(const std::string& t) { return t.size() == 13 && t[0] == '(' && t[4] == ')' && t[8] == '-'; }

// A dial string ends at a NUL (a table read from a binary file), as the line
// sends it.
std::string UpToNul(const std::string& s) { return s.substr(0, s.find('\0')); }

}  // namespace

std::string LongDistanceForm(const PhoneField& number) {
  std::string form = "1-";
  std::string text = FieldText(number);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') continue;
    form += text[i];
    // Positions 4 and 8 end the area code and the exchange.
    if (i == 3 || i == 7) form += '-';
  }
  return form;
}

Translation TranslateNumber(const PhoneField& number, const NumberRules& rules, Notes* notes) {
  Translation result;
  std::string form = LongDistanceForm(number);
  DosTextFile f;
  if (!OpenTable(&f, "callxlat.txt", &result.fault)) {
    if (result.fault) return result;
    NoteStatus(notes, "...Using old method...");
    result.old_style = TranslateOldStyle(number, notes);
    result.rule = result.old_style.rule;
    if ((result.fault = result.old_style.fault)) return result;
    if (!result.old_style.applied) {
      AreaCodeDial by_area = CheckAreaCode(number, rules, notes);
      result.dial = by_area.dial;
      result.distance = by_area.distance;
      result.fault = by_area.distance.fault;
      return result;
    }
    // A translated number is dialled as the table wrote it; whether the call
    // is long distance is decided on the number as it is stored.
    result.distance = DecideLongDistance(number, rules.home_area, notes);
    if ((result.fault = result.distance.fault)) return result;
    if (!result.distance.long_distance || rules.call_ld) result.dial = UpToNul(result.old_style.number);
    return result;
  }
  result.rule.table = "CALLXLAT.TXT";
  // When no rule applies the number is dialled in its long-distance form, and
  // so it is a long-distance call.
  result.dial = form;
  result.distance = {true, "long distance: no rule applies, so the number is dialled in its long-distance form", {}};
  std::string line;
  for (int n = 1; NextLine(&f, &line); ++n) {
    if (!RuleApplies(line, form)) continue;
    XlatRule rule = SplitRule(line);
    result.dial.assign(rule.replacement);
    result.dial.append(form, rule.prefix.size());
    const bool long_distance = rule.marker.starts_with('$');
    result.rule.line = n;
    result.rule.text = line;
    result.distance = {long_distance,
                       long_distance ? "long distance: the rule's marker begins with $" : "local: the rule has no $ marker",
                       {}};
    break;
  }
  if ((result.fault = CloseTable(&f))) return result;
  result.dial = UpToNul(result.dial);
  return result;
}

OldStyleTranslation TranslateOldStyle(const PhoneField& number, Notes* notes) {
  OldStyleTranslation result;
  std::string& phone = result.number;
  phone = FieldText(number);
  DosTextFile f;
  if (!OpenTable(&f, "translat.txt", &result.fault)) {
    if (!result.fault) NoteStatus(notes, kNoOldStyleTable);
    return result;
  }
  result.rule.table = "TRANSLAT.TXT";
  std::string line, word1, word2;
  for (int n = 1; NextLine(&f, &line); ++n) {
    if (!SplitPair(line, &word1, &word2)) continue;
    NoteLog(notes, " " + phone + "  " + word2 + "  " + word1);
    if (word1.empty() || phone.find(word1) == std::string::npos) continue;
    phone = ReplaceFirst(phone, word1, word2);
    NoteStatus(notes, "  Translated to " + phone + "\n\r");
    result.applied = true;
    result.rule.line = n;
    result.rule.text = line;
    break;
  }
  result.fault = CloseTable(&f);
  return result;
}

DeTranslation DeTranslate(const std::string& entry, const std::string& task_hex, Notes* notes) {
  DeTranslation result{entry, false, {}};
  NoteLog(notes, " " + task_hex);
  // A number in the stored shape is not in a dial form: read backwards, a
  // pair such as "(514)555- 555-" would only damage it.
  if (InStoredShape(entry)) return result;
  DosTextFile f;
  if (!OpenTable(&f, "translat.txt", &result.fault)) {
    if (!result.fault) NoteStatus(notes, kNoOldStyleTable);
    return result;
  }
  std::string line, word1, word2;
  while (NextLine(&f, &line)) {
    // Lines with "###" are for the forward direction only.
    if (line.find("###") != std::string::npos) continue;
    if (!SplitPair(line, &word1, &word2)) continue;
    NoteLog(notes, " " + entry + "  " + word1 + "  " + word2);
    if (word2.empty() || entry.find(word2) == std::string::npos) continue;
    result.number = ReplaceFirst(entry, word2, word1);
    std::string change = entry + " De-Translated to " + result.number + ".";
    NoteStatus(notes, change + "\n\r");
    NoteLog(notes, " " + change);
    result.changed = true;
    break;
  }
  result.fault = CloseTable(&f);
  return result;
}

}  // namespace vortane
