// The record of what the way out puts right on the line.
#include "platform/line_to_restore.h"

namespace vortane {

LineToRestore& TheLineToRestore() {
  static LineToRestore line;
  return line;
}

}  // namespace vortane
