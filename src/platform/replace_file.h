// Replacing a file as a whole: the configuration file written by vortcfg and
// the last-caller file rewritten by vortane are never left empty or half
// written, whenever the process ends.
#pragma once

#include <string>

namespace vortane {

// Replaces the file at host path `path` with `bytes` so that the file is at all
// times either the old one or the complete new one: a temporary file in the
// same directory is written, flushed to disk and renamed over it. The new file
// keeps the old one's owner, group and permission bits (a new file gets 0666
// less the umask, and run as root the folder's owner and group). Where this
// process may not give the new file the old one's owner and group, the file
// is not replaced: EPERM.
// A symbolic link of this process's user is kept and the file it points to
// replaced; another user's link is not followed (EACCES, ResolveForWrite).
// What is there must be a regular file (a directory gives EISDIR, a device or a FIFO
// EINVAL). False on
// failure (EINTR: a stop came in, StopPending), with the system's error number in `*err`; the old file is then
// untouched and no temporary file is left behind.
//
// Where the file system has files without a name (ext4, xfs, btrfs, tmpfs),
// the new contents are written and flushed into one, which a process killed
// meanwhile leaves nothing of; only a kill in the moment between naming it
// ".vortane-new-PID-N" and the rename leaves that complete copy behind.
// Elsewhere a killed process can leave a ".vortane-new-XXXXXX" file, whole or
// part written; nothing reads either.
bool ReplaceFile(const std::string& path, const std::string& bytes, int* err);

}  // namespace vortane
