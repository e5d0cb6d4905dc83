// DOS file names on a Linux file system.
//
// Names come from the configuration in DOS form and upper case
// ("C:\BBS\USER.BBS"), and the program's own fixed names ("vortane.cfg") are
// looked up in the current directory. Both are resolved the same way: "\" and "/"
// separate components; a leading drive letter and colon is dropped and the rest
// is taken from the root; each component is matched without regard to letter
// case, an exact match winning. Blanks at the end of the name are ignored, as
// DOS ignores them. A component that matches nothing stays as written,
// so a file that must be created gets the name as written.
#pragma once

#include <string>

namespace vortane {

// The host path for `dos_name`.
std::string HostPath(const std::string& dos_name);

}  // namespace vortane
