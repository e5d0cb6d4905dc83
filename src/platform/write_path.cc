// Following links for a write only when they are this user's own.
#include "platform/write_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/file_owner.h"

namespace vortane {
namespace {

// The system's own limit on the links followed in one name.
constexpr int kMaxLinks = 40;

std::string UserText(uid_t uid) {
  const std::string text = "uid " + std::to_string(uid);
  const std::string name = UserName(uid);
  return name.empty() ? text : "user " + name + " (" + text + ")";
}

}  // namespace

WriteTarget ResolveForWrite(const std::string& path) {
  WriteTarget out;
  out.path = path;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat st{};
    if (lstat(out.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return out;
    if (st.st_uid != geteuid()) {
      const std::string what = out.path == path ? path + " is" : path + " leads to " + out.path + ",";
      out.refusal = what + " a symbolic link of " + UserText(st.st_uid) +
                    ", not of this run's user: nothing is written through it";
      return out;
    }
    char buf[PATH_MAX];
    const ssize_t n = readlink(out.path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return out;  // the open says what is wrong
    const std::string to(buf, static_cast<size_t>(n));
    const size_t slash = out.path.rfind('/');
    out.path = to[0] == '/' || slash == std::string::npos ? to : out.path.substr(0, slash + 1) + to;
  }
  return out;  // a loop of links: the open refuses it
}

int OpenForWrite(const std::string& target, int flags, mode_t mode) {
  int fd = open(target.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    // A link here now was put there after the look: never written through.
    if (errno == ELOOP) errno = EACCES;
    return -1;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = why;
    return -1;
  }
  // A regular file: writes wait as long as the file needs.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string ForeignLinkNote(const std::string& path) { return ResolveForWrite(path).refusal; }

std::string WhyNotWritten(const std::string& path, int err) {
  const std::string link = err == EACCES ? ForeignLinkNote(path) : "";
  return link.empty() ? strerror(err) : link;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace vortane
