// Reading files of fixed records (the BBS user file and the last-caller file).
// Only regular files are opened, and without blocking, so a pipe or a device
// given in their place can never hold the program up; reads go on through
// interruptions and short reads, and a read error is reported.
#pragma once

#include <cstddef>
#include <string>

namespace vortane {

// Opens the file at host path `path` for reading. -1 when it does not exist,
// cannot be opened or is not a regular file; `*err` then gets the reason.
int OpenRecordFile(const std::string& path, int* err = nullptr);
// Why a file could not be opened, from OpenRecordFile's `err`: "not a regular
// file" for a pipe or a device in its place, otherwise the system's reason.
std::string NotOpenedBecause(int err);

// Reads until `size` bytes are in `buf`, the file ends or a read fails; returns
// how many were read. `*err` gets the system's error number of a read that
// failed, 0 otherwise.
size_t ReadFull(int fd, void* buf, size_t size, int* err);

void CloseRecordFile(int fd);

// Writes `bytes` as the whole of the file at host path `path`: replaced whole
// (ReplaceFile), or, where no new file can be made beside it (no permission
// in its folder, no room on the disk) or none that keeps the old one's owner
// (EPERM), but the file itself may be written, rewritten in place
// (`*in_place` then true). False when neither way works, with the error of
// the last way tried in `*err`: the in-place write's when it was tried on a
// file that is there, else the whole-file replacement's. After an in-place
// write `*err` holds why the replacement could not be made. Neither way writes
// through another user's symbolic link (EACCES; ForeignLinkNote names it).
bool WriteWholeFile(const std::string& path, const std::string& bytes, int* err, bool* in_place);

// Whether the file at host path `path` can be written by either way: a new file
// can be made in its folder and given the old one's owner and group (the
// whole-file replacement), or the file itself may be written (in place).
// `*in_place` tells which; `*err` gets the reason when neither can (for a file
// not there yet, the folder's; EACCES for another user's symbolic link).
bool CanRewrite(const std::string& path, bool* in_place, int* err);

}  // namespace vortane
