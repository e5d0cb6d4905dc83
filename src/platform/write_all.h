// Writing a whole text to a file descriptor: the one loop that every writer of
// the programs shares, since a write may take less than it was given or be
// interrupted by a signal.
#pragma once

#include <string>

namespace vortane {

// Writes all of `bytes` to `fd`, going on after an interruption by a signal.
// False on a failure, with errno set (EIO when the system took nothing).
bool WriteAll(int fd, const std::string& bytes);

}  // namespace vortane
