// Fuzzing the line: a whole callback run in this process, on the simulated
// modem and the virtual clock, with everything the far end sends taken from the
// input: what the caller types in the number dialogue, the modem's answers to
// the dial commands, the answer to the name question, the password, and bytes
// arriving at set moments. The run must end with one of the exit codes of a
// callback run, leave the last-caller file one record that differs only in the
// phone, real name, level and keys, leave the user file alone, and write the
// log in whole CR LF lines.
//
// Input: a flags byte (bit 0: the caller on line at the start, bit 1: a stored
// number that needs the dialogue, bit 2: LD, bit 3: no CALLXLAT.TXT, bit 4: the
// far end presses ENTER at every pause, bit 5: the caller hangs up at a moment
// set by the next byte, bit 6: REALNAME=NUMBER, bit 7: a NUMBER.BAD); a byte
// whose low 7 bits give that moment in steps of 0.6 s and whose bit 7 gives
// another user the stored number "(201)555-0134"; then sections split at 0xFF:
// the number typed in the dialogue, the answers to the first and the second
// dial command (a carrier 3 s after the text when the first byte of the
// section is odd), the name answer, the password, and arrivals (each a time
// byte in 0.3 s steps, a length byte of which the low 4 bits count, and the
// bytes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/record_test_support.h"
#include "core/user_record.h"
#include "console/sandbox_fuzz_support.h"
#include "console/console_test_support.h"
#include "vortane/vortane.h"
#include "sim/sim_keyboard.h"
#include "sim/sim_modem.h"

using namespace vortane;

namespace {

const char kPassword[] = "Zq7Wx";

std::vector<std::string> Sections(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> out(count);
  size_t k = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && k + 1 < count) {
      ++k;
      continue;
    }
    out[k].push_back(static_cast<char>(data[i]));
  }
  return out;
}

// A dial answer from the input: its bytes 2 s after the command, and a carrier
// 3 s later when the first byte is odd.
SimDial DialAnswer(const std::string& section) {
  SimDial dial;
  if (section.empty()) return dial;
  dial.Text(2000, section.substr(1));
  if (section[0] & 1) dial.Carrier(5000);
  return dial;
}

bool WholeCrLfLines(const std::string& text) {
  if (!text.empty() && !text.ends_with("\r\n")) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox box;
  if (size < 2) return 0;
  box.Begin(false);  // the run opens its own trace
  const uint8_t flags = data[0];
  const std::vector<std::string> s = Sections(data + 2, size - 2, 6);

  std::string cfg = "AREA 201\r\nWAIT 20\r\nRETRY 2\r\nLEVEL 20\r\nKEYS 129\r\n";
  if (flags & 4) cfg += "LD\r\n";
  if (flags & 64) cfg += "REALNAME=NUMBER\r\n";
  box.WriteFile("vortane.cfg", cfg);
  if (!(flags & 8)) box.WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
  box.WriteFile("translat.txt", "(201)556-01 9,556-01\r\n");
  box.WriteFile("call_ld.lst", "556\r\n");
  if (flags & 128) box.WriteFile("number.bad", "555-02\r\n(201)###-0134\r\n");
  box.WriteFile("badnbr.txt", "Not this number.\r\n");
  box.WriteFile("call1.msg", "Welcome to the call-back.\r\n");
  box.WriteFile("call2.msg", "You are validated.\r\n");
  box.WriteFile("sorry.msg", "No long distance, sorry.\r\n");
  box.WriteFile("user_up.msg", "Call us back now.\r\n");
  UserRecord caller = testenv::MakeRecord("JOHN DOE", flags & 2 ? "555-1" : "(201)555-0134");
  StoreText(&caller, field::kPassword, kPassword);
  const uint8_t moment = data[1];
  const char* other = moment & 128 ? "(201)555-0134" : "(201)555-9999";
  const std::string users = testenv::RecordBytes(testenv::MakeRecord("JANE ROE", other, 3)) +
                            testenv::RecordBytes(caller);
  box.WriteFile("user.bbs", users);
  box.WriteFile("lastuser.bbs", testenv::RecordBytes(caller));

  SimModem modem(box.clock());
  SimKeyboard keyboard(box.clock());
  modem.set_carrier(flags & 1);
  modem.When("Press ENTER to continue...\r", SimMatch::kEndsWith, 300, "\r",
             flags & 16 ? SimFire::kEveryTime : SimFire::kOnce);
  // The caller types the same thing into the first two number dialogues and
  // hangs up at the third (each dialogue costs its whole text on the screen).
  modem.When("phone number: ", SimMatch::kEndsWith, 500, s[0]);
  modem.When("phone number: ", SimMatch::kEndsWith, 500, s[0]);
  modem.HangUpWhen("phone number: ", SimMatch::kEndsWith, 1000);
  modem.AddDial(DialAnswer(s[1]));
  modem.AddDial(DialAnswer(s[2]));
  modem.When("[y,n] ? ", SimMatch::kEndsWith, 700, s[3]);
  modem.When("password: ", SimMatch::kEndsWith, 900, s[4]);
  const std::string& arrivals = s[5];
  for (size_t i = 0; i + 2 <= arrivals.size();) {
    const int64_t at = static_cast<uint8_t>(arrivals[i]) * 300;
    const size_t n = std::min<size_t>(static_cast<uint8_t>(arrivals[i + 1]) & 15, arrivals.size() - i - 2);
    modem.ArriveAt(at, arrivals.substr(i + 2, n));
    i += 2 + n;
  }
  if (flags & 32) modem.HangUpAt((moment & 127) * 600);
  // A caller who never ends the number dialogue is on line until hanging up:
  // the simulated time of a run is capped there.
  modem.HangUpAt(90000);

  const char* args[] = {"vortane", "/D"};
  int code = box.Ended(CloseProcessAs(
      box.console(), RunVortane(box.console(), 2, args, Line{&modem, &box.clock(), &keyboard, &box.console()})));
  // VORTANE_FUZZ_SHOW=1 shows how a replayed input went.
  static const bool show = getenv("VORTANE_FUZZ_SHOW") != nullptr;
  if (show) {
    fprintf(stderr, "exit code %d after %lld ms\n%s\n", code, static_cast<long long>(box.clock().ElapsedMs()),
            fuzz::Sandbox::ReadFile("vortane.log").c_str());
  }
  fuzz::Require(code == 0 || code == 1 || (code >= 3 && code <= 6), "the run ended with another exit code");

  const std::string after = fuzz::Sandbox::ReadFile("lastuser.bbs");
  fuzz::Require(after.size() == kRecordSize, "the last-caller file is not one record");
  UserRecord now;
  after.copy(reinterpret_cast<char*>(now.bytes.data()), kRecordSize);
  fuzz::Require(testenv::OnlyFieldsDiffer(caller, now, {field::kPhone, field::kRealName, field::kLevel, field::kKeys}),
                "the run changed another field of the record");
  if (code != 0) fuzz::Require(LevelOf(now) == LevelOf(caller) && KeysOf(now) == KeysOf(caller),
                               "a refused caller got the level or the keys");
  fuzz::Require(fuzz::Sandbox::ReadFile("user.bbs") == users, "the user file changed");
  fuzz::Require(WholeCrLfLines(fuzz::Sandbox::ReadFile("vortane.log")), "the log is not whole CR LF lines");
  // The trace shows the bytes sent as they are, line ends included; each of
  // its lines still ends with CR LF.
  fuzz::Require(fuzz::Sandbox::ReadFile("vortane.deb").ends_with("\r\n"), "the trace ends in mid-line");
  box.End();
  return 0;
}
