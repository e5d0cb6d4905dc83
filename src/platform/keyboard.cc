// The process-wide keyboard.
#include "platform/keyboard.h"

namespace vortane {
namespace {
Keyboard* g_keyboard = nullptr;
}

Keyboard* TheKeyboard() { return g_keyboard; }
void SetKeyboard(Keyboard* keyboard) { g_keyboard = keyboard; }

}  // namespace vortane
