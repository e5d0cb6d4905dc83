// Replacing a file as a whole, so that it is at all times either the old file
// or the complete new one.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_owner.h"
#include "platform/process.h"
#include "platform/write_all.h"
#include "platform/write_path.h"

namespace vortane {
namespace {

// The named temporary file of one replacement, removed again when the
// replacement fails or the process ends before it has been renamed. The
// replacement owns it and registers it with the restore hooks while it has a
// name.
struct TempFile {
  std::string path;
  ~TempFile() { Remove(); }
  void Name(const std::string& name) {
    path = name;
    AddRestoreHook(RemoveAtExit, this);
  }
  // Renamed into place: nothing is left to remove.
  void Done() {
    RemoveRestoreHook(RemoveAtExit, this);
    path.clear();
  }
  void Remove() {
    if (!path.empty()) unlink(path.c_str());
    Done();
  }
  static void RemoveAtExit(void* self) { static_cast<TempFile*>(self)->Remove(); }
};

void SyncDirectory(const std::string& dir) {
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename itself has already happened
  close(fd);
}

// The prefix of the temporary files, in the directory of the file replaced.
constexpr const char* kTempPrefix = ".vortane-new-";

// A file without a name in `dir`, or -1 where the file system cannot make one
// or it could not be given a name later (no /proc).
int OpenUnnamed(const std::string& dir, mode_t mode) {
  if (access("/proc/self/fd", F_OK) != 0) return -1;
  return open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Gives the unnamed file `fd` a temporary name of its own in `dir`. Empty on
// failure, with the error in `*err`.
std::string NameUnnamed(int fd, const std::string& dir, int* err) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir + kTempPrefix + std::to_string(getpid()) + "-" +
                       std::to_string((ts.tv_nsec + attempt * 7919) % 1000000);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno != EEXIST) break;
  }
  *err = errno;
  return "";
}

// The temporary file, if any, goes with the replacement's TempFile.
bool Fail(int fd, int error, int* err) {
  if (fd >= 0) close(fd);
  *err = error;
  return false;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes, int* err) {
  // The file to replace: the entry itself, or the one this user's own link
  // points to. Another user's link is never followed.
  const WriteTarget resolved = ResolveForWrite(path);
  if (!resolved.refusal.empty()) return Fail(-1, EACCES, err);
  const std::string& target = resolved.path;
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);

  mode_t mode;
  struct stat st{};
  const bool existed = lstat(target.c_str(), &st) == 0;
  // A link there now was put there after the look.
  if (existed && S_ISLNK(st.st_mode)) return Fail(-1, EACCES, err);
  if (existed) {
    // Only a file is replaced: a directory, a device or a FIFO in its place
    // (a link to /dev/null) stays what it is.
    if (!S_ISREG(st.st_mode)) return Fail(-1, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, err);
    mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = NewFileMode();
  } else {
    return Fail(-1, errno, err);
  }

  TempFile named;
  // The new contents go into a file without a name where the file system has
  // them, so a process killed while it writes and flushes leaves nothing
  // behind; the name comes only once the file is complete, just before the
  // rename. Elsewhere a named temporary file is written.
  std::string temp;
  int fd = OpenUnnamed(dir, mode);
  if (fd < 0) {
    temp = dir + kTempPrefix + "XXXXXX";
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fail(-1, errno, err);
    named.Name(temp);
  }

  // The new file belongs to whom the old one did; where that is not allowed
  // the file is not replaced (EPERM), since the BBS's user might no longer be
  // able to use it. A file made for the first time by root is given to the
  // folder's owner (best effort: it is made either way).
  if (existed) {
    int why = 0;
    if (!KeepOwner(fd, st, &why)) return Fail(fd, why, err);
  } else {
    TakeFolderOwner(fd, target);
  }
  if (!WriteAll(fd, bytes)) return Fail(fd, errno, err);
  // After the owner: a change of owner clears the set-id bits.
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return Fail(fd, errno, err);

  // A stop that came in while the file was written leaves the old file as it
  // was: the new one is given up (EINTR), and the caller passes the stop up.
  if (StopPending()) return Fail(fd, EINTR, err);
  if (temp.empty()) {
    temp = NameUnnamed(fd, dir, err);
    if (temp.empty()) return Fail(fd, *err, err);
    named.Name(temp);
  }
  if (rename(temp.c_str(), target.c_str()) != 0) return Fail(fd, errno, err);
  named.Done();
  close(fd);  // written and flushed already
  SyncDirectory(dir);
  return true;
}

}  // namespace vortane
