// The configuration reader.
#include "config/reader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "config/line_rules.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "core/exit_codes.h"
#include "core/text.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/record_io.h"

namespace vortane {

// Set by vortane/ from what ReadSettings returns; the reader leaves it alone.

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

// Lines named on the screen, in the log and on standard error in one reading;
// the list of named lines counts them.
constexpr size_t kMaxReported = 100;
static_assert(kMaxNamedLines > kMaxReported + 1);

// A configuration line named in the status window, the trace and the log (as
// soon as it is open), and on standard error when no screen is drawn:
// `what`, the file and line number, then `how` ("Unknown setting, vortane.cfg
// line 4 ignored: WIAT 20").
void ReportLine(Console& console, Configuration* cfg, int number, const std::string& what, const std::string& how) {
  // The list keeps "what: ..." or "what, ignored: ...", as the message reads.
  if (cfg->named_lines.size() < kMaxNamedLines) {
    cfg->named_lines.push_back({number, what + (how.starts_with(':') ? "" : ",") + how});
  }
  // A file of thousands of such lines (a binary file in its place) is named
  // for its first lines, and then once as a whole.
  const size_t reported = cfg->named_lines.size();
  if (reported > kMaxReported + 1) return;
  const std::string msg =
      reported > kMaxReported
          ? std::string("More lines of ") + kConfigFileName + " named; vortane --check-config lists them all"
          : what + ", " + kConfigFileName + " line " + std::to_string(number) + how;
  StatusWrite(console, msg + "\n\r");
  TraceWrite(console, msg);
  LogLater(console, " " + msg);
  // Standard error gets the line as the screen would show it. A run that ends
  // on a set-up fault writes the whole screen there, this line included once.
  if (!TerminalMirrored(console)) {
    std::string shown;
    for (char c : msg) AppendCp437AsUtf8(static_cast<uint8_t>(c), &shown);
    cfg->notes.push_back(shown);
  }
}

// A number line that is ignored (its value is no number, or breaks the
// field's range) is named with its line number, its text and the value the
// setting keeps.
void ReportIgnored(Console& console, Configuration* cfg, NumberResult r, int number, const std::string& line,
                   const std::string& keyword, unsigned value) {
  const char* what = r == NumberResult::kNotNumber ? "Not a number" : "Value out of range";
  ReportLine(console, cfg, number, what,
             " ignored: " + Shown(line) + " (" + keyword + " stays " + std::to_string(value) + ")");
}

// A line that is no comment, holds more than blanks and begins with no
// keyword: a misspelt keyword (WIAT 20) would otherwise cost its setting
// without a word. Only spaces are taken off the front of a line, so a line
// indented with a tab (as DOS editors and some Linux ones indent) begins with
// no keyword whatever follows; it is named for its tab, shown as <TAB>, since
// a tab looks like blanks. Indented comments are left alone: they mean nothing
// either way.
void ReportUnknown(Console& console, Configuration* cfg, int number, const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return;
  const std::string text = TrimLeft(line);
  if (text[0] != '\t') {
    ReportLine(console, cfg, number, "Unknown setting", " ignored: " + Shown(line));
    return;
  }
  if (line[first] == ';') return;
  ReportLine(console, cfg, number, "Begins with a tab",
             " ignored: " + Shown(line, true) + " (only spaces may stand before a keyword)");
}

// The line numbered `number`: its value taken by the line rules vortcfg
// shares (PORT only without /P); the flags and MAXILOG, which only vortane
// reads, taken here; and a line that is ignored named, with the value its
// setting keeps.
void ApplyLine(Console& console, Configuration* cfg, bool port_given, int number, const std::string& line) {
  Settings& s = cfg->settings;
  const ConfigLine c = ParseConfigLine(line);
  uint16_t port = cfg->port.number();
  const NumberResult r = ApplySettingLine(c, &s, port_given ? nullptr : &port);
  switch (c.keyword) {
    case Keyword::kNone:
      ReportUnknown(console, cfg, number, line);
      break;
    case Keyword::kComment:
    case Keyword::kUserFile:
    case Keyword::kHangUp:
    case Keyword::kDial:
    case Keyword::kInfo:
    case Keyword::kInit:
      break;
    case Keyword::kMaxiLog: {
      cfg->log.maxi_log = true;
      std::string name = TextValue(c.rest);
      if (!name.empty()) {
        cfg->log.shared_log = true;
        cfg->log.file_name = name;
        if (name.find("VORTANE.LOG") != std::string::npos) cfg->log.shared_log = false;
      }
      break;
    }
    case Keyword::kRealNameIsNumber:
      s.real_name_is_number = true;
      break;
    case Keyword::kLevel:
      if (r == NumberResult::kValue) cfg->value_lines.level = number;
      else ReportIgnored(console, cfg, r, number, line, "LEVEL", s.validated_level);
      break;
    case Keyword::kPort:
      if (!port_given) {
        cfg->port = PortNumbered(port);
        if (r != NumberResult::kOutOfRange) cfg->value_lines.port = number;
        if (r == NumberResult::kNotNumber) {
          ReportLine(console, cfg, number, "Not a number", ": " + Shown(line) + " (no port: only 1 and 2 are)");
        } else if (r != NumberResult::kValue) {
          ReportIgnored(console, cfg, r, number, line, "PORT", port);
        }
      }
      break;
    case Keyword::kWait:
      if (r == NumberResult::kValue) cfg->value_lines.wait = number;
      else ReportIgnored(console, cfg, r, number, line, "WAIT", s.wait_seconds);
      break;
    case Keyword::kTime:
      if (r != NumberResult::kValue) ReportIgnored(console, cfg, r, number, line, "TIME", s.session_time);
      break;
    case Keyword::kArea:
      if (r != NumberResult::kValue)
        ReportLine(console, cfg, number, "Not an area code",
                   " ignored: " + Shown(line) + " (AREA stays " + s.area_code + ")");
      break;
    case Keyword::kRetry:
      if (r != NumberResult::kValue) ReportIgnored(console, cfg, r, number, line, "RETRY", s.retry_count);
      break;
    case Keyword::kLongDistance:
      s.call_long_distance = true;
      break;
    case Keyword::kKeys:
    case Keyword::kKeyNumber:
      // The key number becomes its mask once the whole file is read.
      if (r != NumberResult::kValue)
        ReportIgnored(console, cfg, r, number, line, "KEYS", KeyMask(KeySetting{s.toggle_keys, s.key_number_mode}));
      break;
  }
}

void TraceSettings(Console& console, const Configuration& cfg) {
  const Settings& s = cfg.settings;
  TraceWrite(console, "(userfile)   " + ProperCase(s.user_file));
  TraceWrite(console, "(level)      " + std::to_string(s.validated_level));
  TraceWrite(console, "(port)       " + std::to_string(cfg.port.number()));
  TraceWrite(console, "(hangup)     " + s.hang_up_string);
  TraceWrite(console, "(dial)       " + s.dial_string);
  TraceWrite(console, "(info)       " + ProperCase(s.info_file));
  TraceWrite(console, "(init)       " + s.init_string);
  TraceWrite(console, "(wait)       " + std::to_string(s.wait_seconds));
  TraceWrite(console, "(time)       " + std::to_string(s.session_time));
  TraceWrite(console, "(area)       " + s.area_code);
  TraceWrite(console, "(retry)      " + std::to_string(s.retry_count));
  TraceWrite(console, std::string("(ld)         ") + TruthText(s.call_long_distance));
  TraceWrite(console, "(Toggle Key) " + std::to_string(s.toggle_keys));
}

}  // namespace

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

Fault ReadSettings(Console& console, const ReadRequest& request, Configuration* out) {
  *out = Configuration{};
  if (request.port_given) out->port = PortNumbered(request.port_number);
  StatusWrite(console, "\n\r");
  StatusWrite(console, "Reading config file.\n\r");
  DosTextFile f;
  int err = 0;
  if (!DosTextOpen(&f, kConfigFileName, &err)) {
    TraceWrite(console, "VORTANE.CFG not found.");
    StatusWrite(console, "\aVORTANE.CFG not found in current directory..\n\r");
    // A file that is there but cannot be read is named with the reason, so the
    // operator does not look for a missing file.
    if (err != ENOENT) {
      std::string why = f.path + ": " + NotOpenedBecause(err);
      TraceWrite(console, why);
      return WithNote(EndsWithCode(kExitNoConfig), why);
    }
    return EndsWithCode(kExitNoConfig);
  }
  std::string line;
  int number = 0;
  do {
    if (!DosTextGetLine(&f, &line)) break;
    ApplyLine(console, out, request.port_given, ++number, line);
  } while (!DosTextAtEnd(&f));
  DosTextClose(&f);
  if (f.err) return IoFault(f.path, f.err);

  Settings& s = out->settings;
  if (!request.task_tag.empty()) s.info_file = ApplyTaskTag(s.info_file, request.task_tag);
  TraceSettings(console, *out);
  s.toggle_keys = KeyMask(KeySetting{s.toggle_keys, s.key_number_mode});
  TraceWrite(console, "(Toggle Val) " + std::to_string(s.toggle_keys));
  return NoFault();
}

}  // namespace vortane
