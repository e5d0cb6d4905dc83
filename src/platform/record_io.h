// Reading files of fixed records (the BBS user file and the last-caller file).
// Only regular files are opened, and without blocking, so a pipe or a device
// given in their place can never hold the program up; reads go on through
// interruptions and short reads, and a read error is the I/O error stop.
#pragma once

#include <cstddef>
#include <string>

namespace vortane {

// Opens the file at host path `path` for reading. -1 when it does not exist,
// cannot be opened or is not a regular file; `*err` then gets the reason.
int OpenRecordFile(const std::string& path, int* err = nullptr);

// Reads until `size` bytes are in `buf` or the file ends; returns how many were
// read. A read error stops the program with the I/O error stop naming `path`.
size_t ReadFull(int fd, void* buf, size_t size, const std::string& path);

void CloseRecordFile(int fd);

}  // namespace vortane
