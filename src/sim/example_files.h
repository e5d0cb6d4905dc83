// The files of the example BBS folder (demo/ in the source tree), built into
// the program, so `vortsim --example` works wherever vortsim is installed.
#pragma once

#include <cstddef>
#include <span>

namespace vortane {

struct ExampleFile {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};

// Every file of the folder, byte for byte (DOS line ends kept). The records
// are not among them: they are built by WriteDemoRecords.
std::span<const ExampleFile> ExampleFiles();

}  // namespace vortane
