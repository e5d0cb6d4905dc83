// Fuzzing vortcfg's reading of an existing vortane.cfg: any bytes as the file.
// What vortcfg shows must be what vortane reads from the same file, and the file
// vortcfg writes when every question is answered with Enter must read back to
// the same values, hold every line of the old file that sets none of them, in
// its order, and be written back byte for byte by a second rewrite.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/line_rules.h"
#include "config/reader.h"
#include "config/settings.h"
#include "vortcfg/config_file.h"
#include "vortcfg/config_text.h"
#include "vortcfg/key_digits.h"
#include "core/text.h"
#include "platform/dos_text.h"
#include "console/sandbox_fuzz_support.h"
#include "console/console_test_support.h"

using namespace vortane;

namespace {

// The values read from the vortane.cfg in the folder.
ConfigFile ReadValues() {
  ConfigFile v;
  DosTextFile f;
  fuzz::Require(DosTextOpen(&f, kConfigFileName), "vortane.cfg was not opened");
  fuzz::Require(ReadConfigFile(&f, &v), "vortane.cfg was not read to its end");
  DosTextClose(&f);
  return v;
}

// Text values from a file are in upper case; the defaults of the two file
// names are not ("user.bbs"), and written back they read in upper case, which
// names the same file.
bool SameValues(const ConfigFile& a, const ConfigFile& b) {
  const Settings& x = a.settings;
  const Settings& y = b.settings;
  return a.port == b.port && x.validated_level == y.validated_level && x.toggle_keys == y.toggle_keys &&
         x.wait_seconds == y.wait_seconds && x.retry_count == y.retry_count && x.session_time == y.session_time &&
         UpperCase(x.user_file) == y.user_file && UpperCase(x.info_file) == y.info_file && x.init_string == y.init_string &&
         x.hang_up_string == y.hang_up_string && x.dial_string == y.dial_string && x.area_code == y.area_code;
}

// The lines that set nothing a question asks (comments, blank lines, MAXILOG,
// REALNAME=NUMBER, any other text) are in `written`, in the same order.
bool KeepsOtherLines(const std::vector<std::string>& old, const std::vector<std::string>& written) {
  size_t at = 0;
  for (const std::string& line : old) {
    const Keyword k = ParseConfigLine(line).keyword;
    if (k != Keyword::kComment && k != Keyword::kNone && k != Keyword::kMaxiLog && k != Keyword::kRealNameIsNumber)
      continue;
    while (at < written.size() && written[at] != line) ++at;
    if (at == written.size()) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox box;
  box.Begin(false);
  box.WriteFile(kConfigFileName, data, size);

  ConfigFile cur;
  int code = box.Run([&] { cur = ReadValues(); });
  fuzz::Require(code < 0, "reading the existing file ended the process");
  const Settings& shown = cur.settings;
  fuzz::Require(shown.area_code.size() <= 3, "an area code longer than 3");

  // vortane on the same file.
  Configuration config;
  fuzz::Require(!ReadSettings(box.console(), {}, &config), "vortane's reader ended the run");
  const Settings& s = config.settings;
  fuzz::Require(cur.port == config.port.number(), "the port shown is not vortane's");
  fuzz::Require(shown.validated_level == s.validated_level, "the level shown is not vortane's");
  fuzz::Require(shown.wait_seconds == s.wait_seconds, "the carrier wait shown is not vortane's");
  fuzz::Require(shown.retry_count == s.retry_count, "the retry count shown is not vortane's");
  fuzz::Require(shown.session_time == s.session_time, "the minutes shown are not vortane's");
  fuzz::Require(shown.user_file == s.user_file, "the user file shown is not vortane's");
  fuzz::Require(shown.info_file == s.info_file, "the info file shown is not vortane's");
  fuzz::Require(shown.init_string == s.init_string, "the init string shown is not vortane's");
  fuzz::Require(shown.hang_up_string == s.hang_up_string, "the hang-up string shown is not vortane's");
  fuzz::Require(shown.dial_string == s.dial_string, "the dial string shown is not vortane's");
  fuzz::Require(shown.area_code == s.area_code, "the area code shown is not vortane's");
  fuzz::Require(shown.toggle_keys == s.toggle_keys, "the keys shown are not vortane's");

  // Enter at every question (and N for long distance) keeps every value; the
  // keys go through their digits as the question shows them.
  ConfigFile a = cur;
  a.settings.toggle_keys = KeyMaskFromAnswer(KeyDigits(shown.toggle_keys));
  a.settings.call_long_distance = false;
  const std::string written = ConfigFileText(a);
  box.WriteFile(kConfigFileName, written);
  ConfigFile again;
  code = box.Run([&] { again = ReadValues(); });
  fuzz::Require(code < 0, "reading the written file ended the process");
  fuzz::Require(SameValues(cur, again), "the written file reads back to other values");
  fuzz::Require(KeepsOtherLines(cur.old_lines, again.old_lines), "a line that sets no answer was lost");
  a.old_lines = again.old_lines;
  fuzz::Require(ConfigFileText(a) == written, "a second rewrite changed the file");

  box.End();
  return 0;
}
