// Who a file the programs make or replace belongs to.
//
// A sysop who meets a "Permission denied" on the modem will often run the
// program as root. The files it then makes in the BBS's folder (the log, the
// trace, a new vortane.cfg) would be root's, and a file it replaces would
// become root's, so the BBS's own user could no longer read or write it. A
// file made by a process running as root is therefore given the owner and
// group of its folder, and a replaced file keeps the owner and group it had.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vortane {

// The folder of host path `path`, as the system resolves the name: what stands
// before its last "/", "/" for a name right under the root and "." for a name
// without a folder.
std::string FolderOf(const std::string& path);

// When the process runs as root, gives the file open as `fd`, just made at
// host path `path`, the owner and group of the folder it was made in. As any
// other user nothing changes: the file is that user's own, as the system
// made it. False when the change failed, with the system's error number in
// `*err` (the file is then left as it was made).
bool TakeFolderOwner(int fd, const std::string& path, int* err = nullptr);

// Gives the file open as `fd` the owner and group that `old` records (the
// file it is to replace). False, with the system's error number in `*err`,
// when this process may not do that (EPERM: it is neither root nor the
// owner, or the group is none of its own).
bool KeepOwner(int fd, const struct stat& old, int* err);

// Whether group `gid` is this process's effective group or one of its
// supplementary groups.
bool InOwnGroups(gid_t gid);

// Whether a file made by this process could be given the owner and group
// that `old` records: always as root, otherwise only when `old` is this
// user's file and its group one of this user's groups.
bool CanKeepOwner(const struct stat& old);

// The name of user `uid` or of group `gid` in the system's databases; empty
// when it has none.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

}  // namespace vortane
