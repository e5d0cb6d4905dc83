// The process-wide caller data.
#include "core/caller_state.h"

namespace vortane {

CallerState g_caller;

}  // namespace vortane
