// Where a file the programs write may be written: never through a symbolic
// link that another user put in its place.
//
// The BBS's folder is often shared: a group of sysops, a BBS user's account
// that can write there, a run as root. A link named as one of the files a run
// writes (the log, the trace, the errorlevel program, the last-caller file,
// vortane.cfg) would otherwise make the run write wherever its maker chose,
// with the rights of whoever runs it. So a link is followed for a write only
// when it belongs to the user this process runs as (for root: to root); a link
// of anyone else, the folder's owner included, is refused and nothing is
// written through it. This is the kernel's protected_symlinks rule made
// stricter: it holds in every folder, not only in sticky ones, and the
// folder's owner gets no exception. Reading through a link is not affected.
#pragma once

#include <sys/types.h>

#include <string>

namespace vortane {

struct WriteTarget {
  // The file the bytes go to: the name itself, or, when it is a link of this
  // process's user, the end of the chain of such links.
  std::string path;
  // Why nothing may be written ("vortane.log is a symbolic link of user bob
  // (uid 1001), not of this run's user: nothing is written through it");
  // empty when the write may go to `path`.
  std::string refusal;
};

// Follows host path `path` for a write: each symbolic link on its last
// component (and on the last component of what it points to, up to 40 links)
// must belong to this process's effective user.
WriteTarget ResolveForWrite(const std::string& path);

// Opens `target` (a path from ResolveForWrite) for writing with `flags`
// (O_WRONLY and O_APPEND, O_CREAT, O_EXCL as the caller needs), never through
// a link at the last step and without waiting on a FIFO, and only when it is
// a regular file. -1 on failure with errno set: EACCES for a link found there
// now, EISDIR for a directory, EINVAL for a device, FIFO or socket.
int OpenForWrite(const std::string& target, int flags, mode_t mode);

// The refusal of ResolveForWrite for `path`, for a caller whose write failed
// with EACCES and that names the link's owner; empty when no other user's
// link stands there.
std::string ForeignLinkNote(const std::string& path);

// Why a write to `path` failed with `err`: the link's refusal for another
// user's link, otherwise the system's text ("Permission denied").
std::string WhyNotWritten(const std::string& path, int err);

// The mode of a file the programs make: 0666 less the umask, so a folder
// shared by a group (umask 002) gets files the whole group can write.
mode_t NewFileMode();

}  // namespace vortane
