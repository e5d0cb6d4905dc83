// Fuzzing the configuration reader: any bytes as vortane.cfg, read with the
// trace on. The reader must never end the run for a file that exists, and what
// it leaves in the settings and the trace must keep the reader's own rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/reader.h"
#include "config/settings.h"
#include "console/log.h"
#include "console/sandbox_fuzz_support.h"
#include "console/console_test_support.h"

using namespace vortane;

namespace {

// A text value from the file: upper case, no leading blank, at most a line.
bool IsTextValue(const std::string& v) {
  if (v.size() > 255 || (!v.empty() && v[0] == ' ')) return false;
  for (char c : v)
    if (c >= 'a' && c <= 'z') return false;
  return true;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox box;
  box.Begin();
  // The length of the input picks the command line, so /P and /T are covered
  // too: an odd length runs as with /T1, a length of 2 or 3 modulo 4 as with /P2.
  const bool task = size % 2 == 1;
  const bool port_given = size % 4 >= 2;
  ReadRequest request;
  if (task) request.task_tag = "01";
  if (port_given) {
    request.port_given = true;
    request.port_number = 2;
  }
  box.WriteFile("vortane.cfg", data, size);

  Configuration config;
  fuzz::Require(!ReadSettings(box.console(), request, &config), "the reader ended the run for an existing file");

  const Settings& s = config.settings;
  const std::string* texts[] = {&s.user_file, &s.hang_up_string, &s.dial_string, &s.init_string};
  for (const std::string* t : texts)
    fuzz::Require(*t == "user.bbs" || *t == "ATH0" || *t == "ATDT" || *t == "ATZ" || IsTextValue(*t),
                  "a text setting breaks the text value rule");
  fuzz::Require(s.area_code.size() == 3 && s.area_code[0] >= '2' && s.area_code[0] <= '9' &&
                    s.area_code.find_first_not_of("0123456789") == std::string::npos,
                "an area code that is not three digits, the first 2 to 9");
  fuzz::Require(!config.log.file_name.empty(), "an empty log name");
  if (port_given) fuzz::Require(config.port.index == 1, "PORT overrode /P2");
  if (task) {
    fuzz::Require(s.info_file.find("01") != std::string::npos, "the /T tag is missing from INFO");
  }

  // The trace: a line for each ignored line (no number, out of range, no
  // keyword), at most a hundred and one that names the rest, then the thirteen
  // settings and the toggle value, in that order.
  static const char* const kTraced[] = {
      "(userfile)   ", "(level)      ", "(port)       ", "(hangup)     ", "(dial)       ",
      "(info)       ", "(init)       ", "(wait)       ", "(time)       ", "(area)       ",
      "(retry)      ", "(ld)         ", "(Toggle Key) ", "(Toggle Val) "};
  constexpr size_t kTracedCount = sizeof kTraced / sizeof kTraced[0];
  std::vector<std::string> lines = fuzz::Sandbox::TraceLines();
  fuzz::Require(lines.size() >= kTracedCount, "settings missing from the trace");
  size_t first = lines.size() - kTracedCount;
  fuzz::Require(first <= 101, "more than a hundred ignored lines named one by one");
  for (size_t i = 0; i < first; ++i)
    fuzz::Require(StartsWith(lines[i], "Value out of range, vortane.cfg line ") ||
                      StartsWith(lines[i], "Not a number, vortane.cfg line ") ||
                      StartsWith(lines[i], "Unknown setting, vortane.cfg line ") ||
                      StartsWith(lines[i], "Not an area code, vortane.cfg line ") ||
                      StartsWith(lines[i], "Begins with a tab, vortane.cfg line ") ||
                      (i == 100 && StartsWith(lines[i], "More lines of vortane.cfg named")),
                  "an unexpected trace line");
  for (size_t i = 0; i < kTracedCount; ++i)
    fuzz::Require(StartsWith(lines[first + i], kTraced[i]), "the settings trace out of order");
  fuzz::Require(lines.back() == "(Toggle Val) " + std::to_string(s.toggle_keys), "the toggle value traced wrong");
  if (s.key_number_mode) {
    unsigned k = s.toggle_keys;
    fuzz::Require(k != 0 && (k & (k - 1)) == 0, "a key number not turned into the mask of one key");
  }

  box.End();
  return 0;
}
