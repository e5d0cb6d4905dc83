// Building the text of the configuration file.
#include "vortcfg/config_text.h"

#include <array>

#include "config/line_rules.h"
#include "core/text.h"
#include "platform/dos_text.h"

namespace vortane {
namespace {

// The settings the questions set, in the order of the blocks of a new file.
enum Slot { kUserFile, kLevel, kKeys, kPort, kDial, kHangUp, kInfo, kInit, kWait, kTime, kArea, kRetry, kLd, kSlots };
constexpr int kKept = -1;

struct Block {
  const char* comment;
  bool empty_after;
};

constexpr std::array<Block, kSlots> kBlocks = {{
    {"; Drive:\\path\\userfile.ext", true},
    {"; Security level once validated", true},
    {"; Keys to set once user is validated...", false},
    {"; Communication Port", true},
    {"; Dial String", true},
    {"; Hang-up String", true},
    {"; Location of the LASTUSER file", true},
    {"; Init string", true},
    {"; Carrier waiting delay", true},
    {"; Session time", true},
    {"; Your area code", true},
    {"; Number of retries", true},
    {"; Allow long distance?", true},
}};

// The line that stands for long distance switched off.
constexpr const char* kLdOff = "; LD";

int SlotOf(const std::string& line) {
  switch (ParseConfigLine(line).keyword) {
    case Keyword::kUserFile: return kUserFile;
    case Keyword::kLevel: return kLevel;
    case Keyword::kKeys:
    case Keyword::kKeyNumber: return kKeys;
    case Keyword::kPort: return kPort;
    case Keyword::kDial: return kDial;
    case Keyword::kHangUp: return kHangUp;
    case Keyword::kInfo: return kInfo;
    case Keyword::kInit: return kInit;
    case Keyword::kWait: return kWait;
    case Keyword::kTime: return kTime;
    case Keyword::kArea: return kArea;
    case Keyword::kRetry: return kRetry;
    case Keyword::kLongDistance: return kLd;
    default: return kKept;
  }
}

// "; LD" as this program writes it, in any letter case and with blanks around.
bool IsLdOffLine(const std::string& line) {
  std::string text = UpperCase(TrimLeft(line));
  text.erase(text.find_last_not_of(' ') + 1);
  return text == kLdOff;
}

// A setting's line: the keyword, a blank and the value. vortane reads only the
// first 255 characters of a line, so where the blank would push the line past
// them it is left out; the keyword needs no separator, and the value then reads
// back whole.
std::string KeywordLine(const std::string& keyword, const std::string& value) {
  bool fits = keyword.size() + 1 + value.size() <= kMaxTextLength;
  return keyword + (fits ? " " : "") + value;
}

std::string SettingLine(const ConfigFile& config, int slot) {
  const Settings& s = config.settings;
  switch (slot) {
    case kUserFile: return KeywordLine("USERFILE", s.user_file);
    case kLevel: return KeywordLine("LEVEL", std::to_string(s.validated_level));
    case kKeys: return KeywordLine("KEYS", std::to_string(s.toggle_keys));
    case kPort: return KeywordLine("PORT", std::to_string(config.port));
    case kDial: return KeywordLine("DIAL", s.dial_string);
    case kHangUp: return KeywordLine("HANGUP", s.hang_up_string);
    case kInfo: return KeywordLine("INFO", s.info_file);
    case kInit: return KeywordLine("INIT", s.init_string);
    case kWait: return KeywordLine("WAIT", std::to_string(s.wait_seconds));
    case kTime: return KeywordLine("TIME", std::to_string(s.session_time));
    case kArea: return KeywordLine("AREA", s.area_code);
    case kRetry: return KeywordLine("RETRY", std::to_string(s.retry_count));
    default: return s.call_long_distance ? "LD" : kLdOff;
  }
}

void AddLine(std::string* text, const std::string& line) {
  *text += line;
  *text += "\r\n";
}

// A setting's block in a new file. Long distance switched off keeps its
// keyword as a comment, in a block of four lines without the leading ";".
void AddBlock(std::string* text, const ConfigFile& config, int slot) {
  const Block& b = kBlocks[static_cast<size_t>(slot)];
  if (slot != kLd || config.settings.call_long_distance) AddLine(text, ";");
  AddLine(text, b.comment);
  AddLine(text, ";");
  AddLine(text, SettingLine(config, slot));
  if (b.empty_after) AddLine(text, "");
}

}  // namespace

std::string ConfigFileText(const ConfigFile& config) {
  const std::vector<std::string>& old = config.old_lines;
  std::vector<int> slots(old.size(), kKept);
  std::array<size_t, kSlots> place;
  place.fill(old.size());  // none
  for (size_t i = 0; i < old.size(); ++i) {
    slots[i] = SlotOf(old[i]);
    if (slots[i] != kKept) place[static_cast<size_t>(slots[i])] = i;
  }
  if (place[kLd] == old.size()) {
    for (size_t i = old.size(); i-- > 0;) {
      if (slots[i] == kKept && IsLdOffLine(old[i])) {
        slots[i] = kLd;
        place[kLd] = i;
        break;
      }
    }
  }

  std::string t;
  for (size_t i = 0; i < old.size(); ++i) {
    if (slots[i] == kKept) {
      AddLine(&t, old[i]);
    } else if (place[static_cast<size_t>(slots[i])] == i) {
      // A "; LD" that already says what the answer says stays as it was written.
      const bool as_it_is = slots[i] == kLd && !config.settings.call_long_distance && IsLdOffLine(old[i]);
      AddLine(&t, as_it_is ? old[i] : SettingLine(config, slots[i]));
    }
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    if (place[static_cast<size_t>(slot)] == old.size()) AddBlock(&t, config, slot);
  }
  return t;
}

}  // namespace vortane
