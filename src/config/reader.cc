// The configuration reader.
#include "config/reader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "config/line_rules.h"
#include "config/settings.h"
#include "core/text.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/process.h"
#include "platform/record_io.h"
#include "core/exit.h"
#include "core/state.h"

namespace vortane {

Settings g_settings;

namespace {

// The configuration line as a message shows it: without its leading blanks,
// control characters as blanks, so it cannot move the status window's cursor
// or drive the terminal that standard error goes to; with `tabs`, a tab as
// <TAB>.
std::string Shown(const std::string& line, bool tabs = false) {
  std::string out;
  for (char c : TrimLeft(line)) {
    if (tabs && c == '\t') {
      out += "<TAB>";
    } else {
      out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
  }
  return out;
}

std::vector<NamedLine> g_named_lines;
ValueLines g_value_lines;
// Lines named on the screen, in the log and on standard error in one reading;
// the list of named lines counts them.
constexpr size_t kMaxReported = 100;
static_assert(kMaxNamedLines > kMaxReported + 1);

// A configuration line named in the status window, the trace and the log (as
// soon as it is open), and on standard error when no screen is drawn:
// `what`, the file and line number, then `how` ("Unknown setting, vortane.cfg
// line 4 ignored: WIAT 20").
void ReportLine(int number, const std::string& what, const std::string& how) {
  // The list keeps "what: ..." or "what, ignored: ...", as the message reads.
  if (g_named_lines.size() < kMaxNamedLines) {
    g_named_lines.push_back({number, what + (how.starts_with(':') ? "" : ",") + how});
  }
  // A file of thousands of such lines (a binary file in its place) is named
  // for its first lines, and then once as a whole.
  const size_t reported = g_named_lines.size();
  if (reported > kMaxReported + 1) return;
  const std::string msg =
      reported > kMaxReported
          ? std::string("More lines of ") + kConfigFileName + " named; vortane --check-config lists them all"
          : what + ", " + kConfigFileName + " line " + std::to_string(number) + how;
  StatusWrite(msg + "\n\r");
  TraceWrite(msg);
  LogLater(" " + msg);
  // Standard error gets the line as the screen would show it. A run that ends
  // on a set-up fault writes the whole screen there, this line included once.
  if (!TerminalMirrored()) {
    std::string shown;
    for (char c : msg) AppendCp437AsUtf8(static_cast<uint8_t>(c), &shown);
    AddEndNote(shown);
  }
}

// A number line that is ignored (its value is no number, or breaks the
// field's range) is named with its line number, its text and the value the
// setting keeps.
void ReportIgnored(NumberResult r, int number, const std::string& line, const std::string& keyword,
                   unsigned value) {
  const char* what = r == NumberResult::kNotNumber ? "Not a number" : "Value out of range";
  ReportLine(number, what, " ignored: " + Shown(line) + " (" + keyword + " stays " + std::to_string(value) + ")");
}

// A line that is no comment, holds more than blanks and begins with no
// keyword: a misspelt keyword (WIAT 20) would otherwise cost its setting
// without a word. Only spaces are taken off the front of a line, so a line
// indented with a tab (as DOS editors and some Linux ones indent) begins with
// no keyword whatever follows; it is named for its tab, shown as <TAB>, since
// a tab looks like blanks. Indented comments are left alone: they mean nothing
// either way.
void ReportUnknown(int number, const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return;
  const std::string text = TrimLeft(line);
  if (text[0] != '\t') {
    ReportLine(number, "Unknown setting", " ignored: " + Shown(line));
    return;
  }
  if (line[first] == ';') return;
  ReportLine(number, "Begins with a tab",
             " ignored: " + Shown(line, true) + " (only spaces may stand before a keyword)");
}

template <typename T>
NumberResult ApplyNumber(int number, const std::string& line, const std::string& rest, int32_t hi, const char* keyword,
                         T* field) {
  NumberResult r = SetNumberField(rest, hi, field);
  if (r != NumberResult::kValue) ReportIgnored(r, number, line, keyword, *field);
  return r;
}

// The KEYS and KEY# lines, read in file order into g_settings.ToggleKeys and
// KeyNumberMode; the key number becomes its mask once the whole file is read.
void ApplyKeys(int number, const std::string& line, const ConfigLine& c) {
  Settings& s = g_settings;
  KeySetting keys{s.ToggleKeys, s.KeyNumberMode};
  NumberResult r = ApplyKeysLine(c.keyword, c.rest, &keys);
  s.ToggleKeys = keys.value;
  s.KeyNumberMode = keys.number_mode;
  if (r != NumberResult::kValue) ReportIgnored(r, number, line, "KEYS", KeyMask(keys));
}

void ApplyLine(int number, const std::string& line) {
  Settings& s = g_settings;
  ConfigLine c = ParseConfigLine(line);
  switch (c.keyword) {
    case Keyword::kNone:
      ReportUnknown(number, line);
      break;
    case Keyword::kComment:
      break;
    case Keyword::kMaxiLog: {
      g_log.MaxiLog = true;
      std::string name = TextValue(c.rest);
      if (!name.empty()) {
        g_log.SharedLog = true;
        g_log.LogFileName = name;
        if (name.find("VORTANE.LOG") != std::string::npos) g_log.SharedLog = false;
      }
      break;
    }
    case Keyword::kRealNameIsNumber:
      s.RealNameIsNumber = true;
      break;
    case Keyword::kUserFile:
      s.UserFile = TextValue(c.rest);
      break;
    case Keyword::kLevel:
      if (ApplyNumber(number, line, c.rest, 65535, "LEVEL", &s.ValidatedLevel) == NumberResult::kValue) {
        g_value_lines.level = number;
      }
      break;
    case Keyword::kPort:
      if (!g_run.PortFromCommandLine) {
        NumberResult r = SetPortField(c.rest, &g_run.PortNumber);
        if (r != NumberResult::kOutOfRange) g_value_lines.port = number;
        if (r == NumberResult::kNotNumber) {
          ReportLine(number, "Not a number", ": " + Shown(line) + " (no port: only 1 and 2 are)");
        } else if (r != NumberResult::kValue) {
          ReportIgnored(r, number, line, "PORT", g_run.PortNumber);
        }
      }
      break;
    case Keyword::kHangUp:
      s.HangUpString = TextValue(c.rest);
      break;
    case Keyword::kDial:
      s.DialString = TextValue(c.rest);
      break;
    case Keyword::kInfo:
      s.InfoFile = TextValue(c.rest);
      break;
    case Keyword::kInit:
      s.InitString = TextValue(c.rest);
      break;
    case Keyword::kWait:
      if (ApplyNumber(number, line, c.rest, 255, "WAIT", &s.CarrierWait) == NumberResult::kValue) {
        g_value_lines.wait = number;
      }
      break;
    case Keyword::kTime:
      ApplyNumber(number, line, c.rest, 65535, "TIME", &s.SessionTime);
      break;
    case Keyword::kArea:
      // Any other value would be put in front of every seven-digit number.
      if (!SetAreaField(c.rest, &s.AreaCode))
        ReportLine(number, "Not an area code", " ignored: " + Shown(line) + " (AREA stays " + s.AreaCode + ")");
      break;
    case Keyword::kRetry:
      ApplyNumber(number, line, c.rest, 255, "RETRY", &s.RetryCount);
      break;
    case Keyword::kLongDistance:
      s.CallLongDistance = true;
      break;
    case Keyword::kKeys:
    case Keyword::kKeyNumber:
      ApplyKeys(number, line, c);
      break;
  }
}

void SetDefaults() {
  Settings fresh;
  // Flags switched on only by the file keep what the start of the run set.
  fresh.KeyNumberMode = g_settings.KeyNumberMode;
  fresh.RealNameIsNumber = g_settings.RealNameIsNumber;
  g_settings = fresh;
  if (!g_run.PortFromCommandLine) g_run.PortNumber = kDefaultPort;
  g_log.LogFileName = kDefaultLogFileName;
}

void TraceSettings() {
  const Settings& s = g_settings;
  TraceWrite("(userfile)   " + ProperCase(s.UserFile));
  TraceWrite("(level)      " + std::to_string(s.ValidatedLevel));
  TraceWrite("(port)       " + std::to_string(g_run.PortNumber));
  TraceWrite("(hangup)     " + s.HangUpString);
  TraceWrite("(dial)       " + s.DialString);
  TraceWrite("(info)       " + ProperCase(s.InfoFile));
  TraceWrite("(init)       " + s.InitString);
  TraceWrite("(wait)       " + std::to_string(s.CarrierWait));
  TraceWrite("(time)       " + std::to_string(s.SessionTime));
  TraceWrite("(area)       " + s.AreaCode);
  TraceWrite("(retry)      " + std::to_string(s.RetryCount));
  TraceWrite(std::string("(ld)         ") + TruthText(s.CallLongDistance));
  TraceWrite("(Toggle Key) " + std::to_string(s.ToggleKeys));
}

}  // namespace

const std::vector<NamedLine>& NamedConfigLines() { return g_named_lines; }

const ValueLines& ConfigValueLines() { return g_value_lines; }

std::string ApplyTaskTag(const std::string& info, const std::string& tag) {
  // The dot that counts is the first one of the file name itself, so a dot in
  // a directory name is left alone. A name without a dot has its last two
  // characters replaced.
  size_t name_start = info.find_last_of("\\/:");
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  size_t dot = info.find('.', name_start);
  if (dot == std::string::npos) dot = info.size();
  size_t keep = dot >= name_start + 2 ? dot - 2 : name_start;
  return info.substr(0, keep) + tag + info.substr(dot, 4);
}

Fault ReadSettings() {
  g_settings.CallLongDistance = false;
  StatusWrite("\n\r");
  StatusWrite("Reading config file.\n\r");
  DosTextFile f;
  int err = 0;
  if (!DosTextOpen(&f, kConfigFileName, &err)) {
    TraceWrite("VORTANE.CFG not found.");
    StatusWrite("\aVORTANE.CFG not found in current directory..\n\r");
    // A file that is there but cannot be read is named with the reason, so the
    // operator does not look for a missing file.
    if (err != ENOENT) {
      std::string why = f.path + ": " + NotOpenedBecause(err);
      TraceWrite(why);
      AddEndNote(why);
    }
    return EndsWithCode(kExitNoConfig);
  }
  SetDefaults();
  g_named_lines.clear();
  g_value_lines = ValueLines{};
  std::string line;
  int number = 0;
  do {
    if (!DosTextGetLine(&f, &line)) break;
    ApplyLine(++number, line);
  } while (!DosTextAtEnd(&f));
  DosTextClose(&f);
  if (f.err) return IoFault(f.path, f.err);

  if (!g_run.TaskTag.empty()) g_settings.InfoFile = ApplyTaskTag(g_settings.InfoFile, g_run.TaskTag);
  TraceSettings();
  Settings& s = g_settings;
  s.ToggleKeys = KeyMask(KeySetting{s.ToggleKeys, s.KeyNumberMode});
  TraceWrite("(Toggle Val) " + std::to_string(s.ToggleKeys));
  return NoFault();
}

}  // namespace vortane
