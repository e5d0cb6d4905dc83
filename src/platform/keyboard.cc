// The process-wide keyboard.
#include "platform/keyboard.h"

namespace vortane {
namespace {
Keyboard* g_keyboard = nullptr;
}

Keyboard* TheKeyboard() { return g_keyboard; }
void SetKeyboard(Keyboard* keyboard) { g_keyboard = keyboard; }

bool Keyboard::ReadLineWithin(std::string* line, int /*quiet_ms*/, bool* timed_out) {
  *timed_out = false;
  // This default waits without limit, so a false result comes from ReadLine itself and never from
  // a timeout.
  return ReadLine(line);
}

}  // namespace vortane
