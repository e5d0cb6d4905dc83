// Building the text of the configuration file.
#include "configtool/config_writer.h"

namespace vortane {
namespace {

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
  AddBlock(&t, "; Drive:\\path\\userfile.ext", "USERFILE " + a.user_file, true);
  AddBlock(&t, "; Security level once validated", "LEVEL " + std::to_string(a.level), true);
  AddBlock(&t, "; Keys to set once user is validated...", "KEYS " + std::to_string(a.keys), false);
  AddBlock(&t, "; Communication Port", "PORT " + a.port, true);
  AddBlock(&t, "; Dial String", "DIAL " + a.dial, true);
  AddBlock(&t, "; Hang-up String", "HANGUP " + a.hangup, true);
  AddBlock(&t, "; Location of the LASTUSER file", "INFO " + a.info_file, true);
  AddBlock(&t, "; Init string", "INIT " + a.init, true);
  AddBlock(&t, "; Carrier waiting delay", "WAIT " + std::to_string(a.wait), true);
  AddBlock(&t, "; Session time", "TIME " + std::to_string(a.minutes), true);
  AddBlock(&t, "; Your area code", "AREA " + a.area, true);
  AddBlock(&t, "; Number of retries", "RETRY " + std::to_string(a.retry), true);
  if (a.long_distance) {
    AddBlock(&t, "; Allow long distance?", "LD", true);
  } else {
    // Switched off, the keyword stays in the file as a comment.
    AddLine(&t, "; Allow long distance?");
    AddLine(&t, ";");
    AddLine(&t, "; LD");
    AddLine(&t, "");
  }
  return t;
}

}  // namespace vortane
