// The usage text of vortane, shown by --help and /? and after an unknown
// option, and the long options it knows.
#pragma once

namespace vortane {

extern const char kVortaneUsage[];

// The long options, ended by nullptr. Any other parameter that begins with "-"
// ends vortane with the usage and code 64 before anything is touched.
extern const char* const kVortaneOptions[];

}  // namespace vortane
