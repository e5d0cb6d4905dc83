// The question dialogue of vortcfg.
#include "vortcfg/creator.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include "config/line_rules.h"
#include "vortcfg/config_file.h"
#include "vortcfg/config_text.h"
#include "vortcfg/console_io.h"
#include "vortcfg/key_digits.h"
#include "vortcfg/numeric_answer.h"
#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "platform/process.h"
#include "platform/record_io.h"
#include "platform/write_path.h"

namespace vortane {
namespace {

struct Dialogue {
  ConsoleInput in;
  int out_fd;
};

// One answer line behind `prompt`. False at the end of input.
bool Ask(Dialogue* d, const std::string& prompt, std::string* answer) {
  ConsoleWrite(d->out_fd, prompt);
  return ReadAnswerLine(&d->in, answer);
}

// An answer of blanks (spaces or tabs) only is an empty answer, as for the
// numeric questions: a blank typed by mistake must not become a user-file name
// or a dial command of a blank.
bool IsEmptyAnswer(const std::string& answer) { return answer.find_first_not_of(" \t") == std::string::npos; }

// A text question: the answer replaces `*value`; an empty answer keeps it.
bool AskText(Dialogue* d, const std::string& prompt, std::string* value) {
  std::string answer;
  if (!Ask(d, prompt, &answer)) return false;
  if (!IsEmptyAnswer(answer)) *value = answer;
  return true;
}

// A numeric question with the range 0 to `hi`: the answer replaces `*value`.
// An empty answer keeps the value as it is, even when it lies above `hi` (a
// TIME of 300 from the file is written back as 300): that is what was shown
// and what vortane reads.
// An answer that is no number, or one outside the range, is refused with a
// line naming the range, and the question is asked again.
bool AskNumber(Dialogue* d, const std::string& prompt, int32_t hi, uint16_t* value) {
  for (;;) {
    std::string answer;
    if (!Ask(d, prompt, &answer)) return false;
    int32_t v = 0;
    switch (ReadNumericAnswer(answer, &v)) {
      case NumericAnswer::kEmpty:
        return true;
      case NumericAnswer::kNumber:
        if (v >= 0 && v <= hi) {
          *value = static_cast<uint16_t>(v);
          return true;
        }
        break;
      case NumericAnswer::kNotNumber:
        break;
    }
    ConsoleWrite(d->out_fd, "Please enter a number from 0 to " + std::to_string(hi) + ".\n");
  }
}

// A numeric question with the range 0 to 255.
bool AskNumberTo255(Dialogue* d, const std::string& prompt, uint8_t* value) {
  uint16_t v = *value;
  if (!AskNumber(d, prompt, 255, &v)) return false;
  *value = static_cast<uint8_t>(v);
  return true;
}

std::string InParens(const std::string& value) { return "(" + value + ")"; }
std::string InParens(unsigned value) { return InParens(std::to_string(value)); }

// The area code question. An answer vortane would not take as an area code
// (three digits, the first 2 to 9) is refused with a line saying so, and the
// question is asked again; the answer taken is written as typed. An empty
// answer keeps `*area`.
bool AskArea(Dialogue* d, std::string* area) {
  for (;;) {
    std::string answer = *area;
    if (!AskText(d, "Please enter your area code: " + InParens(*area) + "\n", &answer)) return false;
    std::string taken;
    if (SetAreaField(answer, &taken)) {
      *area = answer;
      return true;
    }
    ConsoleWrite(d->out_fd, "Please enter an area code: three digits, the first from 2 to 9.\n");
  }
}

// The port question. vortane works only on COM1 and COM2, so any other answer
// (COM2, 3) is refused with a line saying so and the question is asked again;
// an empty answer keeps the current port when it is one of the two. The
// answer is read as a numeric answer ("2 (the modem)" is 2).
bool AskPort(Dialogue* d, uint16_t* port) {
  for (;;) {
    std::string answer;
    if (!Ask(d, "Enter COM port #" + InParens(*port) + ":", &answer)) return false;
    int32_t v = 0;
    switch (ReadNumericAnswer(answer, &v)) {
      case NumericAnswer::kEmpty:
        v = *port;
        break;
      case NumericAnswer::kNumber:
        break;
      case NumericAnswer::kNotNumber:
        v = 0;
        break;
    }
    if (v == 1 || v == 2) {
      *port = static_cast<uint16_t>(v);
      return true;
    }
    ConsoleWrite(d->out_fd, "Please enter 1 for COM1 or 2 for COM2.\n");
  }
}

// Reads the existing file, when there is one, into `config`. The fault: a read
// that failed.
Fault ReadExistingFile(int out_fd, ConfigFile* config) {
  DosTextFile file;
  if (!DosTextOpen(&file, kConfigFileName)) return NoFault();
  ConsoleWrite(out_fd, "Reading existing VORTANE.CFG.\n");
  const bool read = ReadConfigFile(&file, config);
  DosTextClose(&file);
  return read ? NoFault() : IoFault(file.path, file.err);
}

// The thirteen questions, in their order. Each shows the value in `config`
// and replaces it with the answer. False at the end of input.
bool AskQuestions(Dialogue* d, ConfigFile* config) {
  Settings& s = config->settings;
  if (!AskPort(d, &config->port)) return false;
  ConsoleWrite(d->out_fd, std::to_string(config->port) + "\n");

  if (!AskNumber(d, "Security level when user is validated: " + InParens(s.validated_level), 65535, &s.validated_level))
    return false;

  const std::string digits = KeyDigits(s.toggle_keys);
  std::string keys;
  if (!Ask(d, "Keys to toggle when user is validated: " + InParens(digits), &keys)) return false;
  s.toggle_keys = KeyMaskFromAnswer(IsEmptyAnswer(keys) ? digits : keys);

  if (!AskNumberTo255(d, "Number of seconds to wait for carrier: " + InParens(s.wait_seconds), &s.wait_seconds))
    return false;
  if (!AskNumberTo255(d, "Number of retries to connect " + InParens(s.retry_count) + ": ", &s.retry_count))
    return false;
  if (!AskText(d, "Modem INIT string: " + InParens(s.init_string) + "\n", &s.init_string)) return false;
  if (!AskNumber(d,
                 "Nb of minutes the user will have for this session if he makes\n"
                 "it back to the bbs: " + InParens(s.session_time) + "\n",
                 255, &s.session_time))
    return false;
  if (!AskText(d, "Modem HANG-UP string: " + InParens(s.hang_up_string), &s.hang_up_string)) return false;
  if (!AskText(d, "Dial string: " + InParens(s.dial_string), &s.dial_string)) return false;
  if (!AskText(d, "Location of your user file " + InParens(s.user_file) + "\n", &s.user_file)) return false;
  if (!AskText(d, "Location of your info file " + InParens(s.info_file) + "\n", &s.info_file)) return false;

  // The file's own LD setting is neither shown nor kept: the key alone decides.
  ConsoleWrite(d->out_fd, "Do you want VORTANE to make long distance calls [Y/N] ");
  if (!ReadYesNoKey(&d->in, &s.call_long_distance)) return false;
  ConsoleWrite(d->out_fd, s.call_long_distance ? "Y\n" : "N\n");

  return AskArea(d, &s.area_code);
}

void WriteErrorLine(int err_fd, const std::string& text) { ConsoleWrite(err_fd, "vortcfg: " + text + "\n"); }

}  // namespace

namespace {

// A stop that came in (a signal at the console): the run ends with it, the
// old file as it was. The cursor may stand behind a question; the shell's
// prompt goes on a fresh line.
bool Stopped(int out_fd, Fault* stop) {
  if (!StopPending()) return false;
  if (isatty(out_fd) == 1) ConsoleWrite(out_fd, "\n");
  *stop = StoppedBy(PendingStopSignal());
  return true;
}

}  // namespace

int RunCreator(int in_fd, int out_fd, int err_fd, Fault* stop) {
  Dialogue d{OpenConsoleInput(in_fd), out_fd};
  ClearScreen(out_fd);
  ConsoleWrite(out_fd, "Vortane Config Creater, v1.61\n");
  ConsoleWrite(out_fd, "Valid only for Vortane up to version 1.89\n");
  ConsoleWrite(out_fd, "\n");

  ConfigFile config;
  if (Fault fault = ReadExistingFile(out_fd, &config)) {
    *stop = fault;
    return kIoErrorExitCode;
  }
  if (Stopped(out_fd, stop)) return stop->code;
  ConsoleWrite(out_fd, "\n");

  // An entry of the same name in another letter case (VORTANE.CFG) is the one
  // replaced, never a second file beside it. Whether it can be written at all
  // is found out before the first question, not after the thirteenth.
  const std::string path = HostPath(kConfigFileName);
  bool in_place = false;
  int err = 0;
  if (!CanRewrite(path, &in_place, &err)) {
    WriteErrorLine(err_fd,
                   "cannot write " + path + ": " + WhyNotWritten(path, err) + "; nothing asked, nothing written.");
    return kCreatorFailed;
  }

  // Input that ends before the thirteenth answer ends the run with a message
  // and exit code 1; nothing has been written, so an old file stays as it was.
  if (!AskQuestions(&d, &config)) {
    if (Stopped(out_fd, stop)) return stop->code;
    // On a terminal the cursor still stands behind the question.
    if (isatty(out_fd) == 1) ConsoleWrite(out_fd, "\n");
    WriteErrorLine(err_fd, "end of input before all questions were answered; vortane.cfg left unchanged.");
    return kCreatorFailed;
  }

  ConsoleWrite(out_fd, "\n");
  ConsoleWrite(out_fd, "Thanks.. Please wait.. Creating config file...\n");

  // Replaced whole, keeping its owner, group and mode; where the folder takes
  // no new file but vortane.cfg may be written, written over in place. A file
  // that cannot be written is named with the system's error text, exit code
  // 1, the old file untouched.
  if (!WriteWholeFile(path, ConfigFileText(config), &err, &in_place)) {
    if (Stopped(out_fd, stop)) return stop->code;
    WriteErrorLine(err_fd, "cannot write " + path + ": " + WhyNotWritten(path, err));
    return kCreatorFailed;
  }
  return 0;
}

}  // namespace vortane
