// The usage text of vortane, shown by --help.
#pragma once

namespace vortane {

extern const char kVortaneUsage[];

}  // namespace vortane
