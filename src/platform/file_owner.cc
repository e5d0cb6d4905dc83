// Owners and groups of made and replaced files.
#include "platform/file_owner.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vortane {

bool InOwnGroups(gid_t gid) {
  // The effective group is checked first because getgroups need not list it.
  if (gid == getegid()) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = getgroups(n, groups.data());
  // When the second getgroups call fails, `got` is -1, so the loop is skipped and the answer is
  // false.
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

namespace {

bool ChangeOwner(int fd, uid_t uid, gid_t gid, int* err) {
  struct stat now{};
  // A file that already has this owner and group needs no fchown, so a user who may not change
  // owners still gets true.
  if (fstat(fd, &now) == 0 && now.st_uid == uid && now.st_gid == gid) return true;
  if (fchown(fd, uid, gid) == 0) return true;
  if (err) *err = errno;
  return false;
}

}  // namespace

// The folder of host path `path`, as the system resolves the name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The root folder needs its own case, since nothing stands before its slash: "/a.log" gives "/",
  // while "bbs/a.log" gives "bbs".
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool TakeFolderOwner(int fd, const std::string& path, int* err) {
  if (geteuid() != 0) return true;
  struct stat folder{};
  if (stat(FolderOf(path).c_str(), &folder) != 0) {
    if (err) *err = errno;
    return false;
  }
  return ChangeOwner(fd, folder.st_uid, folder.st_gid, err);
}

bool KeepOwner(int fd, const struct stat& old, int* err) { return ChangeOwner(fd, old.st_uid, old.st_gid, err); }

bool CanKeepOwner(const struct stat& old) {
  if (geteuid() == 0) return true;
  return old.st_uid == geteuid() && InOwnGroups(old.st_gid);
}

std::string UserName(uid_t uid) {
  std::vector<char> buf(4096);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_name) return "";
  return found->pw_name;
}

std::string GroupName(gid_t gid) {
  std::vector<char> buf(4096);
  group gr{};
  group* found = nullptr;
  if (getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) != 0 || !found || !found->gr_name) return "";
  return found->gr_name;
}

}  // namespace vortane
