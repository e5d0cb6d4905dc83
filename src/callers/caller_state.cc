// The process-wide caller data.
#include "callers/caller_state.h"

namespace vortane {

CallerState g_callers;

}  // namespace vortane
