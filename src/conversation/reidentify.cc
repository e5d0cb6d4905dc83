// The re-identification after the call-back: the name question, asked up to
// three times within one WAIT, and up to three password attempts of WAIT
// seconds each.
//
// What the caller types as a password lives only in one fixed buffer, which is
// wiped as soon as it has been compared, on every way out of Reidentify, and
// before the process ends (a stop signal or an I/O error in mid-entry). The
// caller and the local screen see one full stop per character; the stored
// password and the typed text reach no log, trace, screen or line.
#include "conversation/reidentify.h"

#include <string.h>

#include <cstdint>
#include <string>

#include "core/user_record.h"
#include "console/log.h"
#include "console/screen.h"
#include "modem/line_port.h"
#include "modem/line.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace vortane {
namespace {

constexpr int kNameQuestions = 3;
constexpr int kPasswordAttempts = 3;
constexpr size_t kPasswordWidth = field::kPassword.width;

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;

void WipeTypedPassword(TypedPassword* typed) { explicit_bzero(typed->bytes, sizeof typed->bytes); }

void WipeAtExit(void* typed) { WipeTypedPassword(static_cast<TypedPassword*>(typed)); }

// Wipes the typed password when Reidentify is left, however it is left, and
// has the end of the process wipe it while Reidentify runs.
struct TypedPasswordWiper {
  explicit TypedPasswordWiper(TypedPassword* typed) : typed(typed) { AddRestoreHook(WipeAtExit, typed); }
  ~TypedPasswordWiper() {
    WipeTypedPassword(typed);
    RemoveRestoreHook(WipeAtExit, typed);
  }
  TypedPasswordWiper(const TypedPasswordWiper&) = delete;
  TypedPasswordWiper& operator=(const TypedPasswordWiper&) = delete;
  TypedPassword* typed;
};

uint8_t AsciiUpper(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch; }

// Both sides as 16 characters, letters a to z taken as capitals. No copy of
// either side is made. A record without a password matches nothing: otherwise
// whoever answers the call-back would pass by pressing ENTER, or by waiting.
bool TypedPasswordMatches(const TypedPassword& typed, StoredPassword stored) {
  if (stored[0] == 0) return false;
  uint8_t differ = 0;
  for (size_t i = 0; i < kPasswordWidth; ++i) differ |= AsciiUpper(typed.bytes[i]) ^ AsciiUpper(stored[i]);
  return differ == 0;
}

// Every byte behind the stored password's first NUL becomes NUL.
void CleanStoredPassword(StoredPassword stored) {
  size_t i = 0;
  while (i < kPasswordWidth && stored[i] != 0) ++i;
  for (; i < kPasswordWidth; ++i) stored[i] = 0;
}

// A key waiting on the local keyboard, or NUL.
uint8_t LocalKey(Keyboard* keyboard) {
  if (keyboard && keyboard->KeyPressed()) return keyboard->ReadKey();
  return 0;
}

int32_t ElapsedSince(Clock& clock, uint32_t start) { return ElapsedSeconds(start, SecondsOfDay(clock)); }

// The first flush shows what came right after the connection; the second drops
// what was typed during the name question unseen.
void FlushInbound(const Line& line, bool echo) {
  TraceWrite(*line.console, "Attempting to flush inbound buffer");
  while (LineDataReady(line)) ClearBuffers(line, echo);
}

// One password entry, into `*typed`: it ends at a CR, at the 16th
// character, when the carrier goes or when `wait` seconds have run out.
//
// Many terminals send CR LF for ENTER, and callers press ENTER after the "Y"
// of the name question; neither may cost an attempt. So an LF is no character
// of a password, and a CR while nothing is typed is ignored (an empty entry
// could never match: a record without a password validates nobody).
Fault ReadPassword(const Line& line, uint32_t start, int32_t wait, TypedPassword* typed) {
  size_t length = 0;
  for (;;) {
    uint8_t ch = LocalKey(line.keyboard);
    // A character from the line replaces a local key of the same pass.
    if (LineDataReady(line)) ch = LineReceive(line);
    bool entered = false;
    if (ch == kBackspace || ch == kDelete) {
      if (length > 0) {
        TraceWrite(*line.console, "BS");
        if (LineCarrier(line)) SendToCaller(line, "\b \b");
        StatusWrite(*line.console, "\b \b");
        typed->bytes[--length] = 0;
      }
    } else if (ch == '\r') {
      entered = length > 0;
    } else if (ch != '\n' && ch != 0) {
      typed->bytes[length++] = ch;
      LineSend(line, '.');
      StatusWrite(*line.console, ".");
    }
    const int32_t elapsed = ElapsedSince(*line.clock, start);
    if (entered || !LineCarrier(line) || length == kPasswordWidth || elapsed > wait) {
      return NoFault();
    }
    if (ch == 0) {
      if (Fault fault = AwaitNextPass(line, PassWait::kCallerAndKeys)) return fault;
    }
  }
}

}  // namespace

Fault Reidentify(const Line& line, const std::string& name, StoredPassword stored, int32_t wait_seconds, const std::string& hang_up,
                 TypedPassword* typed, bool* confirmed) {
  *confirmed = false;
  TypedPasswordWiper wiper(typed);
  const int32_t wait = wait_seconds;

  uint32_t start = SecondsOfDay(*line.clock);
  FlushInbound(line, true);

  // The name question: WAIT limits all three askings together.
  uint8_t answer = 0;
  for (int questions = 1;; ++questions) {
    SendToCaller(line, "\n\rHello, we're back again huh? Is your name\n\r");
    SendToCaller(line, name + " [y,n] ? ");
    answer = 0;
    for (bool first = true;; first = false) {
      if (!first) {
        if (Fault fault = AwaitNextPass(line, PassWait::kCallerAndKeys)) return fault;
      }
      answer = LineReceive(line);
      // A local key replaces a character from the line of the same pass.
      uint8_t key = LocalKey(line.keyboard);
      if (key != 0) answer = key;
      if (!LineCarrier(line) || answer != 0 || ElapsedSince(*line.clock, start) > wait) break;
    }
    if (LineCarrier(line) && answer != 0) SendToCaller(line, std::string(1, static_cast<char>(answer)) + "\n\r");
    const uint8_t upper = AsciiUpper(answer);
    if (upper == 'Y' || upper == 'N' || questions == kNameQuestions || !LineCarrier(line)) break;
  }
  // Only a "no" ends the call; the password attempts then fail at once. The
  // log tells a stranger on the number from a caller who forgot the password.
  if (AsciiUpper(answer) == 'N') {
    LogLine(*line.console, " Answered N: not the caller.");
    if (Fault fault = HangUpCall(line, hang_up)) return fault;
  }

  FlushInbound(line, false);
  CleanStoredPassword(stored);

  bool matches = false;
  for (int attempts = 1;; ++attempts) {
    ClearBuffers(line, false);
    SendToCaller(line, "\n\rPlease enter your password: ");
    StatusWrite(*line.console, " -->");
    WipeTypedPassword(typed);
    start = SecondsOfDay(*line.clock);  // each attempt has its own WAIT
    if (Fault fault = ReadPassword(line, start, wait, typed)) return fault;
    matches = TypedPasswordMatches(*typed, stored);
    WipeTypedPassword(typed);
    TraceWrite(*line.console, std::to_string(attempts));
    if (matches || attempts == kPasswordAttempts || !LineCarrier(line) || ElapsedSince(*line.clock, start) > wait) break;
  }

  *confirmed = matches && LineCarrier(line);
  TraceWrite(*line.console, std::string("Password:") + TruthText(*confirmed));
  return NoFault();
}

}  // namespace vortane
