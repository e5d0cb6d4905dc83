// Case-insensitive resolution of DOS names, one path component at a time.
#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace vortane {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// The entry of directory `dir` named `name` in any letter case; `name` itself
// when it exists as written or nothing matches. Among several matches in other
// cases the first in byte order wins, so the choice never depends on the
// directory's order.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  // The name as written is looked at first: one look instead of a read of the
  // whole directory, and the answer the read would give.
  struct stat st;
  const std::string written = dir == "/" ? "/" + name : dir + "/" + name;
  if (fstatat(AT_FDCWD, written.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::vector<std::string> matches;
  bool exact = false;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (entry == name) {
      exact = true;
      break;
    }
    if (SameIgnoringCase(entry, name)) matches.push_back(entry);
  }
  closedir(d);
  if (exact || matches.empty()) return name;
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string HostPath(const std::string& dos_name) {
  // DOS ignores blanks at the end of a name ("MAXILOG C:\BBS\MAX.LOG ").
  std::string rest = dos_name.substr(0, dos_name.find_last_not_of(' ') + 1);
  bool from_root = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.erase(0, 2);
    from_root = true;
  }
  std::replace(rest.begin(), rest.end(), '\\', '/');
  if (!rest.empty() && rest[0] == '/') from_root = true;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > start) parts.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }

  std::string path = from_root ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string dir = path.empty() ? "." : path;
    path += MatchComponent(dir, parts[i]);
    if (i + 1 < parts.size()) path += "/";
  }
  if (path.empty()) return from_root ? "/" : rest;
  return path;
}

}  // namespace vortane
