// Opening and reading record files.
#include "platform/record_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_owner.h"
#include "platform/process.h"
#include "platform/replace_file.h"
#include "platform/write_path.h"

namespace vortane {

int OpenRecordFile(const std::string& path, int* err) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = errno;
    return -1;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    if (err) *err = why;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string NotOpenedBecause(int err) { return err == EINVAL ? "not a regular file" : strerror(err); }

size_t ReadFull(int fd, void* buf, size_t size, int* err) {
  *err = 0;
  auto* p = static_cast<unsigned char*>(buf);
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, p + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) break;
    // A stop that interrupted the read is seen at the caller's next step.
    if (errno == EINTR) continue;
    *err = errno;
    break;
  }
  return done;
}

void CloseRecordFile(int fd) {
  if (fd >= 0) close(fd);
}

namespace {

// Rewrites the file at host path `path` in place: `bytes` go to its start in
// one write, the file is cut to their length and flushed to disk. For a folder
// where no new file can be made but the file itself may be written. A process
// killed at any moment leaves the old bytes or the new ones (the system ends a
// write it has begun); a crash of the whole system during that one write can
// leave a mix of the two, which a whole-file replacement never can. False on
// failure, with the system's error number in `*err`.
bool RewriteInPlace(const std::string& path, const std::string& bytes, int* err) {
  // Through this user's own link only, and only into a regular file.
  const WriteTarget target = ResolveForWrite(path);
  if (!target.refusal.empty()) {
    *err = EACCES;
    return false;
  }
  int fd = OpenForWrite(target.path, O_WRONLY, 0);
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0) {
    *err = errno;
    if (fd >= 0) close(fd);
    return false;
  }
  ssize_t n;
  do {
    n = pwrite(fd, bytes.data(), bytes.size(), 0);
  } while (n < 0 && errno == EINTR);
  bool ok = n == static_cast<ssize_t>(bytes.size());
  if (!ok) *err = n < 0 ? errno : EIO;
  if (ok && st.st_size > static_cast<off_t>(bytes.size()) && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    ok = false;
    *err = errno;
  }
  if (ok && fsync(fd) != 0) {
    ok = false;
    *err = errno;
  }
  close(fd);
  return ok;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& bytes, int* err, bool* in_place) {
  *in_place = false;
  if (ReplaceFile(path, bytes, err)) return true;
  if (*err != EACCES && *err != EPERM && *err != ENOSPC && *err != EDQUOT) return false;
  // The in-place write was the last way left: when it fails on a file that is
  // there, its own error is the one that tells what is wrong. A file that is
  // not there could only have been made beside the others.
  int in_place_err = 0;
  if (!RewriteInPlace(path, bytes, &in_place_err)) {
    if (in_place_err != ENOENT) *err = in_place_err;
    return false;
  }
  *in_place = true;
  return true;
}

bool CanRewrite(const std::string& path, bool* in_place, int* err) {
  // The folder of the file itself, this user's own link followed; another
  // user's link is written through neither way.
  *in_place = false;
  const WriteTarget resolved = ResolveForWrite(path);
  if (!resolved.refusal.empty()) {
    *err = EACCES;
    return false;
  }
  const std::string& target = resolved.path;
  const std::string dir = FolderOf(target);
  struct stat st{};
  const bool exists = stat(target.c_str(), &st) == 0;
  // Only a file is written, either way.
  if (exists && !S_ISREG(st.st_mode)) {
    *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // A replacement needs a new file in the folder, which must then get the old
  // one's owner and group.
  const bool folder_ok = faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  const int folder_err = errno;
  if (folder_ok && (!exists || CanKeepOwner(st))) return true;
  if (!exists) {
    *err = folder_err;
    return false;
  }
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) {
    *in_place = true;
    return true;
  }
  *err = errno;
  return false;
}

}  // namespace vortane
