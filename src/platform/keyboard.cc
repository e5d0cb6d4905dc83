// The keyboard's line read with a quiet limit, for keyboards that cannot tell.
#include "platform/keyboard.h"

namespace vortane {

bool Keyboard::ReadLineWithin(std::string* line, int /*quiet_ms*/, bool* timed_out) {
  *timed_out = false;
  // This default waits without limit, so a false result comes from ReadLine itself and never from
  // a timeout.
  return ReadLine(line);
}

}  // namespace vortane
