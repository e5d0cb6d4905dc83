// Writing the example BBS folder.
#include "vortsim/example.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "console/program_info.h"
#include "sim/demo_records.h"
#include "sim/example_files.h"
#include "platform/write_all.h"

namespace vortane {
namespace {

// sysexits.h, as the rest of vortsim's command line (kExitUsage is the
// programs' own).
constexpr int kExitCantCreate = 73;
constexpr int kExitIoErr = 74;

const char* const kExampleUsage = "usage: vortsim --example DIR\n";

void Say(int fd, const std::string& text) { WriteAll(fd, text); }

// Creates `path` and writes all `size` bytes, or returns false with the path and the system's
// reason in `*error`. O_EXCL turns an existing name into an error, so nothing is overwritten. A
// file cut short by a failed write stays on disk until WriteExample has it removed.
bool WriteNewFile(const std::string& path, const unsigned char* bytes, size_t size, std::string* error) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < size) {
    // A write may take fewer bytes than it was offered, so each pass goes on from `done`; an
    // interrupted call is simply repeated.
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so it is reported as a full disk.
    if (n <= 0) {
      *error = path + ": " + strerror(n < 0 ? errno : ENOSPC);
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at the close, so the file counts as written only
  // once this succeeds.
  if (close(fd) != 0) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  return true;
}

// Takes away a half-written example: only the names it writes, then the
// folder, which is left alone if anything else has appeared in it.
void RemoveExample(const std::string& dir) {
  // Failed unlinks are ignored: after an early stop some of these files were never made.
  for (const ExampleFile& f : ExampleFiles()) unlink((dir + "/" + f.name).c_str());
  unlink((dir + "/lastuser.bbs").c_str());
  unlink((dir + "/user.bbs").c_str());
  rmdir(dir.c_str());
}

// A word the shell reads as it is, quoted when it needs to be.
std::string ShellWord(const std::string& s) {
  // An empty string starts as not plain, because it would vanish from the command unless written
  // as ''.
  bool plain = !s.empty();
  for (char c : s) {
    if (!(isalnum(static_cast<unsigned char>(c)) || strchr("/._-+:,=@%", c))) plain = false;
  }
  if (plain) return s;
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
      // added and the quoting opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// How to start this vortsim again: by its name when it was found on the
// PATH, otherwise by the full path of the program itself.
std::string ProgramPath(const char* argv0) {
  if (argv0 == nullptr || strchr(argv0, '/') == nullptr) return "vortsim";
  char buf[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length. The full
  // path matters because the printed command changes folder first, and a relative ./vortsim would
  // no longer be found from there.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return argv0;
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

ExampleFailure WriteExample(const std::string& dir, std::string* error) {
  // mkdir tests for the name and creates the folder in one step. Past this point the folder is
  // this call's own, so RemoveExample may clear it; when mkdir fails nothing is removed, and a
  // folder that was already there keeps its contents.
  if (mkdir(dir.c_str(), 0755) != 0) {
    *error = dir + ": " + strerror(errno);
    return errno == EEXIST ? ExampleFailure::kExists : ExampleFailure::kCannotCreate;
  }
  for (const ExampleFile& f : ExampleFiles()) {
    if (!WriteNewFile(dir + "/" + f.name, f.bytes, f.size, error)) {
      RemoveExample(dir);
      return ExampleFailure::kCannotWrite;
    }
  }
  if (!WriteDemoRecords(dir, error)) {
    RemoveExample(dir);
    return ExampleFailure::kCannotWrite;
  }
  return ExampleFailure::kNone;
}

int AnswerExampleRequest(int argc, const char* const* argv) {
  if (argc < 2) return -1;
  std::string arg = argv[1];
  std::string dir;
  int next = 2;
  if (arg.starts_with("--example=")) {
    dir = arg.substr(strlen("--example="));
  } else if (arg == "--example") {
    if (argc < 3) {
      Say(STDERR_FILENO, std::string("vortsim: --example needs the name of a new folder\n") + kExampleUsage);
      return kExitUsage;
    }
    dir = argv[2];
    next = 3;
  } else {
    return -1;
  }
  // An option is never taken for the folder's name (--example --help).
  if (dir.empty() || dir[0] == '-') {
    // For --example=-x the message suggests ./-x, which passes the check because it starts with a
    // dot.
    std::string why = dir.empty() ? "" : ", not " + dir + " (./" + dir + " for a folder of that name)";
    Say(STDERR_FILENO, "vortsim: --example needs the name of a new folder" + why + "\n" + kExampleUsage);
    return kExitUsage;
  }
  // `next` is the index of the first argument after the folder: 2 for --example=DIR, 3 for
  // --example DIR.
  if (next < argc) {
    Say(STDERR_FILENO, "vortsim: --example takes nothing after the folder: " + std::string(argv[next]) + "\n" +
                           kExampleUsage);
    return kExitUsage;
  }
  std::string error;
  switch (WriteExample(dir, &error)) {
    case ExampleFailure::kNone: break;
    case ExampleFailure::kExists:
      Say(STDERR_FILENO, "vortsim: " + dir + " is already there; the example goes into a new folder\n");
      return kExitCantCreate;
    case ExampleFailure::kCannotCreate:
      Say(STDERR_FILENO, "vortsim: cannot create " + error + "\n");
      return kExitCantCreate;
    case ExampleFailure::kCannotWrite:
      Say(STDERR_FILENO, "vortsim: cannot write " + error + "\n");
      return kExitIoErr;
  }
  Say(STDOUT_FILENO, "The example BBS is in " + dir +
                         ": vortane.cfg with a comment on every setting,\n"
                         "the message files, the tables, the scenario story.scn, a last-caller record\n"
                         "(lastuser.bbs) and a small user file (user.bbs); README.md says what each\n"
                         "file is. Rehearse its call-back, with the screen drawn as it goes:\n\n"
                         "    cd " + ShellWord(dir) + " && " + ShellWord(ProgramPath(argv[0])) +
                         " --real-time story.scn\n");
  return 0;
}

}  // namespace vortane
