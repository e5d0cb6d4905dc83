// The process-wide run state.
#include "core/state.h"

namespace vortane {

RunState g_run;

}  // namespace vortane
