// The configuration reader.
#include "config/reader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "config/line_rules.h"
#include "config/settings.h"
#include "console/helpers.h"
#include "console/log.h"
#include "console/screen.h"
#include "platform/dos_text.h"
#include "platform/process.h"
#include "core/exit.h"
#include "core/state.h"

namespace vortane {

Settings g_settings;

namespace {

// A number line whose value breaks the field's range is reported and ignored:
// the field keeps the value it had.
template <typename T>
void ApplyNumber(const std::string& line, const std::string& rest, int32_t hi, T* field,
                 bool* was_number = nullptr) {
  switch (SetNumberField(rest, hi, field)) {
    case NumberResult::kValue:
      if (was_number) *was_number = true;
      break;
    case NumberResult::kNotNumber:
      break;
    case NumberResult::kOutOfRange: {
      std::string msg = "Value out of range, line ignored: " + TrimLeft(line);
      StatusWrite(msg + "\n\r");
      TraceWrite(msg);
      LogLater(" " + msg);
      break;
    }
  }
}

void ApplyLine(const std::string& line) {
  Settings& s = g_settings;
  ConfigLine c = ParseConfigLine(line);
  switch (c.keyword) {
    case Keyword::kNone:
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
      ApplyNumber(line, c.rest, 65535, &s.ValidatedLevel);
      break;
    case Keyword::kPort:
      if (!g_run.PortFromCommandLine) ApplyNumber(line, c.rest, 65535, &g_run.PortNumber);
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
      ApplyNumber(line, c.rest, 255, &s.CarrierWait);
      break;
    case Keyword::kTime:
      ApplyNumber(line, c.rest, 65535, &s.SessionTime);
      break;
    case Keyword::kArea:
      s.AreaCode = AreaValue(c.rest);
      break;
    case Keyword::kRetry:
      ApplyNumber(line, c.rest, 255, &s.RetryCount);
      break;
    case Keyword::kLongDistance:
      s.CallLongDistance = true;
      break;
    case Keyword::kKeys:
      ApplyNumber(line, c.rest, 255, &s.ToggleKeys);
      break;
    case Keyword::kKeyNumber:
      ApplyNumber(line, c.rest, 255, &s.ToggleKeys, &s.KeyNumberMode);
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

void ReadSettings() {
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
      std::string why = f.path + ": " + (err == EINVAL ? "not a regular file" : strerror(err));
      TraceWrite(why);
      AddEndNote(why);
    }
    ExitProgram(kExitNoConfig);
  }
  SetDefaults();
  std::string line;
  do {
    DosTextReadLine(&f, &line);
    ApplyLine(line);
  } while (!DosTextEof(&f));
  DosTextClose(&f);

  if (!g_run.TaskTag.empty()) g_settings.InfoFile = ApplyTaskTag(g_settings.InfoFile, g_run.TaskTag);
  TraceSettings();
  Settings& s = g_settings;
  if (s.KeyNumberMode && s.ToggleKeys >= 1 && s.ToggleKeys <= 8)
    s.ToggleKeys = static_cast<uint8_t>(1u << (s.ToggleKeys - 1));
  TraceWrite("(Toggle Val) " + std::to_string(s.ToggleKeys));
}

}  // namespace vortane
