// Building the text of the configuration file.
#include "configtool/config_writer.h"

#include "platform/dos_text.h"

namespace vortane {
namespace {

// A setting line: the keyword, a blank and the value. vortane reads only the
// first 255 characters of a line, so where the blank would push the line past
// them it is left out; the keyword needs no separator, and the value then reads
// back whole.
std::string Setting(const std::string& keyword, const std::string& value) {
  bool fits = keyword.size() + 1 + value.size() <= kMaxTextLength;
  return keyword + (fits ? " " : "") + value;
}

void AddLine(std::string* text, const std::string& line) {
  *text += line;
  *text += "\r\n";
}

void AddBlock(std::string* text, const char* comment, const std::string& setting, bool empty_after) {
  AddLine(text, ";");
  AddLine(text, comment);
  AddLine(text, ";");
  AddLine(text, setting);
  if (empty_after) AddLine(text, "");
}

}  // namespace

std::string ConfigFileText(const ConfigAnswers& a) {
  std::string t;
  AddBlock(&t, "; Drive:\\path\\userfile.ext", Setting("USERFILE", a.user_file), true);
  AddBlock(&t, "; Security level once validated", Setting("LEVEL", std::to_string(a.level)), true);
  AddBlock(&t, "; Keys to set once user is validated...", Setting("KEYS", std::to_string(a.keys)), false);
  AddBlock(&t, "; Communication Port", Setting("PORT", a.port), true);
  AddBlock(&t, "; Dial String", Setting("DIAL", a.dial), true);
  AddBlock(&t, "; Hang-up String", Setting("HANGUP", a.hangup), true);
  AddBlock(&t, "; Location of the LASTUSER file", Setting("INFO", a.info_file), true);
  AddBlock(&t, "; Init string", Setting("INIT", a.init), true);
  AddBlock(&t, "; Carrier waiting delay", Setting("WAIT", std::to_string(a.wait)), true);
  AddBlock(&t, "; Session time", Setting("TIME", std::to_string(a.minutes)), true);
  AddBlock(&t, "; Your area code", Setting("AREA", a.area), true);
  AddBlock(&t, "; Number of retries", Setting("RETRY", std::to_string(a.retry)), true);
  if (a.long_distance) {
    AddBlock(&t, "; Allow long distance?", "LD", true);
  } else {
    // Switched off, the keyword stays in the file as a comment.
    AddLine(&t, "; Allow long distance?");
    AddLine(&t, ";");
    AddLine(&t, "; LD");
    AddLine(&t, "");
  }
  if (!a.kept_lines.empty()) {
    AddLine(&t, ";");
    AddLine(&t, "; Kept from the old file");
    AddLine(&t, ";");
    for (const std::string& line : a.kept_lines) AddLine(&t, line);
    AddLine(&t, "");
  }
  return t;
}

}  // namespace vortane
