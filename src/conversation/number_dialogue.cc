// Asking the caller to type the number again, over the line or at the local
// console, with a limit on the silence.
#include "conversation/number_dialogue.h"

#include <cstdint>

#include "console/log.h"
#include "console/screen.h"
#include "console/write_fault.h"
#include "modem/line_port.h"
#include "modem/line.h"
#include "platform/clock.h"
#include "platform/dos_text.h"
#include "platform/keyboard.h"

namespace vortane {
namespace {

// The dialogue gives up after this long without a keystroke, over the line
// and at the local console alike, and counts it as a hang-up.
constexpr int32_t kQuietLimitSeconds = 180;

// The characters a number is typed with; any other byte is ignored, so no
// control character reaches the record, the log or the trace.
bool Printable(uint8_t ch) { return ch >= 0x20 && ch <= 0x7E; }

// How the caller's typing over the line ended.
enum class Typed {
  kAnswer,       // a CR, or a full field
  kCarrierLost,  // the line dropped before the answer was complete
  kSilence,      // three minutes without a keystroke
};

// After the carrier's loss, at most this many bytes that came before it are
// still read.
constexpr int kBytesReadAfterLoss = 1024;

// The caller's keystrokes over the line until a CR, the carrier's loss, a full
// field, or three minutes without a keystroke that changed the answer. The
// field starts empty. What arrived before the line dropped is read first: an
// answer ended with Enter stands even when the carrier drops in the same
// instant. How it ended goes to `*typed`, unless the run must end.
Fault TypeOverTheLine(const Line& line, PhoneField* field, Typed* typed) {
  *typed = Typed::kAnswer;
  size_t count = 0;
  uint32_t last_key = SecondsOfDay(*line.clock);
  int after_loss = 0;
  while (count < field->size()) {
    // Noise that changes nothing (a stream of control bytes) does not hold
    // the dialogue either.
    if (ElapsedSeconds(last_key, SecondsOfDay(*line.clock)) > kQuietLimitSeconds) {
      *typed = Typed::kSilence;
      return NoFault();
    }
    const bool carrier = LineCarrier(line);
    if (!carrier && (!LineDataReady(line) || ++after_loss > kBytesReadAfterLoss)) {
      *typed = Typed::kCarrierLost;
      return NoFault();
    }
    if (!LineDataReady(line)) {
      if (Fault fault = AwaitNextPass(line, PassWait::kCaller)) return fault;
      continue;
    }
    uint8_t ch = LineReceive(line);
    // Only a key that changes the answer counts as the caller typing: noise on
    // the line (a DEL now and then, with nothing to delete) must not hold it.
    if (ch == '\b' || ch == 0x7F) {
      if (count == 0) continue;
      last_key = SecondsOfDay(*line.clock);
      (*field)[--count] = 0;
      if (LineCarrier(line)) SendToCaller(line, "\b \b");
      continue;
    }
    if (ch == '\r') break;
    // An LF (the second half of a CR LF) and every other control byte are
    // ignored and not echoed.
    if (!Printable(ch)) continue;
    last_key = SecondsOfDay(*line.clock);
    (*field)[count++] = static_cast<char>(ch);
    LineSend(line, ch);
  }
  return NoFault();
}

// One line from the local keyboard, printable characters only. False after
// three minutes without a keystroke.
bool TypeAtTheConsole(Keyboard* keyboard, std::string* answer) {
  answer->clear();
  bool timed_out = false;
  std::string typed;
  if (keyboard && !keyboard->ReadLineWithin(&typed, kQuietLimitSeconds * 1000, &timed_out)) typed.clear();
  if (timed_out) return false;
  for (char ch : typed) {
    if (Printable(static_cast<uint8_t>(ch)) && answer->size() < kMaxTextLength) answer->push_back(ch);
  }
  return true;
}

void LogSilence(const Line& line) {
  LogLine(*line.console, " No keystroke for 3 minutes in the number dialogue: counted as a hang-up.");
  StatusWrite(*line.console, "No keystroke for 3 minutes!\n\r");
}

}  // namespace

Answer AskCompleteNumber(const Line& line, PhoneField* field, const std::string& asked_about) {
  LogLine(*line.console, " Incomplete number -=> " + asked_about + ".");
  TraceWrite(*line.console, "Incomplete phone number: \xAE" + FieldBytes(*field) + "\xAF");
  field->fill(0);
  StatusWrite(*line.console, "Incomplete phone number!!!\n\r");
  SendToCaller(line, "It seems that your phone number was not complete, or in the wrong format.\n\r");
  SendToCaller(line, "Make sure that you use this format, (###)###-####  using the parentheses\n\r");
  SendToCaller(line, std::string(36, ' ') + "^   ^   ^\n\r");
  SendToCaller(line, "where needed. Please Re-enter your phone number: ");

  if (!LineCarrier(line)) {
    // Used from the local console: one line from the keyboard.
    Answer answer;
    const bool typed_in_time = TypeAtTheConsole(line.keyboard, &answer.text);
    if ((answer.fault = PendingFault(*line.console))) return answer;
    if (!typed_in_time) {
      LogSilence(line);
      answer.hung_up = true;
    }
    StoreText(field, answer.text);
    LogLine(*line.console, " Complete number ? -=> " + answer.text + ".");
    SendToCaller(line, "\n\rThanks!\n\r");
    return answer;
  }

  Typed typed = Typed::kAnswer;
  if (Fault fault = TypeOverTheLine(line, field, &typed)) return Answer{{}, false, false, fault};
  // A fragment dropped is no answer, so the log does not show it as one.
  const bool fragment = typed != Typed::kAnswer && (*field)[0] != 0;
  if (typed == Typed::kSilence) {
    // What was typed before the silence is no answer.
    field->fill(0);
    LogSilence(line);
  } else if (fragment) {
    // Nor is what was typed when the line dropped: nobody confirmed it.
    LogLine(*line.console, " Carrier lost while the number was typed: `" +
                                FieldText(*field) + "' is no answer.");
    field->fill(0);
  }
  Answer answer{FieldText(*field), false, false, NoFault()};
  if (!fragment) LogLine(*line.console, " Complete number ? -=> " + answer.text + ".");
  TraceWrite(*line.console, "Complete: \xAE" + FieldBytes(*field) + "\xAF");
  answer.hung_up = typed != Typed::kAnswer;
  answer.ended_on_line = typed == Typed::kAnswer;
  SendToCaller(line, "\n\rThanks!\n\r");
  ModemWindowWrite(*line.console, "\n\r");
  return answer;
}

}  // namespace vortane
