// Runs of the built vortane on a BBS folder with a fault in its files: the log
// or the trace on a full disk, a folder it may not write, a last-caller file
// that cannot be replaced, a record file that is a directory. Each ends with
// its documented exit code and one line on standard error naming the file and
// the reason, with the operator's terminal and the serial line put back as
// they were and no record changed.
//
// The terminal and the line are pseudo-terminals. Root writes where
// permissions forbid it, so a test run by root runs the program as nobody
// where permissions must hold.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/record_test_support.h"
#include "platform/pty_test_support.h"
#include "platform/child_test_support.h"
#include "console/console_test_support.h"
#include "sim/demo_records.h"

namespace vortane {
namespace {

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::RecordBytes;
using testenv::TestEnv;
using testenv::WriteFile;

// What a folder holds: each entry's kind and, for a file, its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      out[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      out[name] = "directory";
    } else if (e.is_fifo()) {
      out[name] = "fifo";
    } else {
      out[name] = ReadFile(e.path());
    }
  }
  return out;
}


bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

struct Fault {
  const char* name;
  std::string config;  // added to the folder's vortane.cfg
  std::function<void()> make;  // the fault, made in the folder
  std::vector<std::string> args;
  bool as_nobody = false;  // a test run by root runs the program as nobody, for the permissions
  int exit_code;
  std::string error;  // standard error, whole
  // The I/O stop's line that ends the log ("" when the log cannot hold it), and
  // whether the run stopped before the greeting reached the line.
  std::string log_line = "";
  bool before_greeting = false;
  long file_size_limit = 0;  // > 0: no file grows past it (a full disk)
  bool needs_root = false;   // it plants another user's file
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

std::string IoError(const std::string& file, const std::string& why) {
  return "Run-time error: I/O error on " + file + ": " + why + "\n";
}

// The folder is not writable for the run.
void ReadOnly(const char* dir) { chmod(dir, 0555); }

// A log or a trace that cannot grow, as on a full disk: both are this many
// bytes and no file may grow past them.
constexpr long kFullAt = 4096;

void FillUp(const char* name) { WriteFile(name, std::string(kFullAt - 2, 'x') + "\r\n"); }

std::string NotAFile(const std::string& file) {
  return file + " is not a regular file: the log and the trace are written only to files\n" +
         IoError(file, "Invalid argument");
}

const Fault kFaults[] = {
    {"LogOnAFullDisk", "", [] { FillUp("vortane.log"); }, {}, false, 100, IoError("vortane.log", "File too large"),
     "", false, kFullAt},
    {"TraceOnAFullDisk", "", [] { FillUp("vortane.deb"); }, {"/D"}, false, 100,
     IoError("vortane.deb", "File too large"), "", false, kFullAt},
    // A device in their place is never written (here the sysop's own link).
    {"LogIsADevice", "MAXILOG /dev/full\r\n", nullptr, {}, false, 100, NotAFile("/dev/full")},
    {"TraceIsALinkToADevice", "", [] { symlink("/dev/full", "vortane.deb"); }, {"/D"}, false, 100,
     NotAFile("vortane.deb")},
    {"LogIsADirectory", "", [] { mkdir("vortane.log", 0755); }, {}, false, 100,
     IoError("vortane.log", "Is a directory")},
    // Nobody reads it: the run would wait for ever to open it.
    {"LogIsAFifo", "", [] { mkfifo("vortane.log", 0644); }, {}, false, 100,
     IoError("vortane.log", "No such device or address")},
    // Another user's link (a BBS user's who may write the folder) to the
    // sysop's private file: never written through, named with its owner.
    {"LogIsAnotherUsersLink", "",
     [] {
       WriteFile("../private", "the sysop's own\n");
       chmod("../private", 0600);
       symlink("../private", "vortane.log");
       lchown("vortane.log", testenv::kNobody, testenv::kNobody);
     },
     {}, false, 100,
     "vortane.log is a symbolic link of user nobody (uid 65534), not of this run's user: nothing is written "
     "through it\n" + IoError("vortane.log", "Permission denied"),
     "", false, 0, true},
    {"ReadOnlyFolderWithoutALog", "", [] { ReadOnly("."); }, {}, true, 100,
     IoError("vortane.log", "Permission denied")},
    // The log can be written, but the last-caller file neither way: the run
    // stops before the greeting.
    {"ReadOnlyFolderWithALog", "",
     [] {
       WriteFile("vortane.log", "91/3/5  12:00:00 An earlier run.\r\n");
       chmod("vortane.log", 0666);
       ReadOnly(".");
     },
     {}, true, 100, IoError("lastuser.bbs", "Permission denied"), " I/O error on lastuser.bbs: Permission denied",
     true},
    // The last-caller file in a folder of its own that cannot be written.
    {"LastCallerThatCannotBeReplaced", "INFO NODE1\\LASTUSER.BBS\r\n",
     [] {
       mkdir("node1", 0755);
       rename("lastuser.bbs", "node1/lastuser.bbs");
       ReadOnly("node1");
       chmod(".", 0777);  // the log can be written
     },
     {}, true, 100, IoError("node1/lastuser.bbs", "Permission denied"),
     " I/O error on node1/lastuser.bbs: Permission denied", true},
    // Without a caller on line the run reaches the duplicate check after the
    // greeting's five seconds.
    {"UserFileIsADirectory", "",
     [] {
       unlink("user.bbs");
       mkdir("user.bbs", 0755);
       testenv::WriteRecords("lastuser.bbs", {[] {
                               UserRecord r = DemoCaller();
                               StoreText(&r, field::kPhone, "(514)555-0134");
                               return r;
                             }()});
     },
     {}, false, 100, IoError("user.bbs", "Is a directory"), " I/O error on user.bbs: Is a directory"},
    {"LastCallerIsADirectory", "",
     [] {
       unlink("lastuser.bbs");
       mkdir("lastuser.bbs", 0755);
     },
     {}, false, 1, "lastuser.bbs: Is a directory\n"},
};

class IoFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(IoFaultTest, EndsWithItsCodeAndPutsEverythingBack) {
  const Fault& f = GetParam();
  if (f.needs_root && geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's file";
  TestEnv env;
  chmod(env.dir().c_str(), 0755);  // reachable for a run as nobody
  const std::string dir = env.dir() + "/bbs";
  const std::string errors = env.dir() + "/errors.txt";
  fs::create_directory(dir);
  fs::current_path(dir);
  WriteFile("vortane.cfg", "WAIT 0\r\nRETRY 0\r\n" + f.config);
  WriteFile("call1.msg", "Hello\r\n");
  std::string error;
  ASSERT_TRUE(WriteDemoRecords(".", &error)) << error;  // the caller's number needs a repair
  testenv::PtyPair terminal, line;
  ASSERT_TRUE(terminal.ok() && line.ok());
  ASSERT_EQ(symlink(line.slave_path.c_str(), "com1"), 0);
  fchmod(line.slave, 0666);  // for a run as nobody
  if (f.make) f.make();
  const auto before = Snapshot(".");
  const termios terminal_before = terminal.Settings();
  const termios line_before = line.Settings();

  std::string screen, sent;
  testenv::ChildOptions run;
  run.errors = errors;
  run.input_fd = terminal.slave;
  run.output_fd = terminal.slave;
  run.drop_root = f.as_nobody;
  run.file_size_limit = f.file_size_limit;
  pid_t pid = testenv::StartChild(VORTANE_BIN, f.args, run);
  testenv::ChildEnd end = testenv::WaitChild(pid, 30000, [&] {
    pollfd p[2] = {{terminal.master, POLLIN, 0}, {line.master, POLLIN, 0}};
    poll(p, 2, 10);
    testenv::ReadAvailable(terminal.master, &screen);
    testenv::ReadAvailable(line.master, &sent);
  });
  testenv::ReadAvailable(terminal.master, &screen, 50);
  testenv::ReadAvailable(line.master, &sent, 50);
  chmod(".", 0755);
  chmod("node1", 0755);

  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, f.exit_code);
  EXPECT_EQ(ReadFile(errors), f.error);
  // The terminal: its settings as they were, default colours and the cursor shown.
  EXPECT_TRUE(SameSettings(terminal.Settings(), terminal_before));
  EXPECT_TRUE(screen.ends_with("\x1b[?25h")) << screen.substr(screen.size() > 60 ? screen.size() - 60 : 0);
  EXPECT_NE(screen.find("\x1b[0m"), std::string::npos);
  // The line: the BBS's settings back, and never hung up (nothing but what a
  // run sends before its first fault).
  EXPECT_TRUE(SameSettings(line.Settings(), line_before));
  EXPECT_EQ(sent.find("ATH"), std::string::npos) << sent;
  // A last-caller file that cannot be written stops the run before the caller
  // is told anything.
  if (f.before_greeting) {
    EXPECT_EQ(sent.find("Hello"), std::string::npos) << sent;
  }
  if (!f.log_line.empty()) {
    const std::string log = ReadFile("vortane.log");
    EXPECT_TRUE(log.ends_with(f.log_line + "\r\n")) << log;
  }
  // Every record and every other file as it was; the log may have whole new
  // lines; nothing else is left.
  auto after = Snapshot(".");
  if (before.count("vortane.log") && before.at("vortane.log") != "directory" && before.at("vortane.log") != "fifo" &&
      !before.at("vortane.log").starts_with("link to ")) {
    const std::string& old_log = before.at("vortane.log");
    const std::string& new_log = after.at("vortane.log");
    EXPECT_TRUE(new_log.starts_with(old_log));
    EXPECT_TRUE(new_log.ends_with("\r\n")) << new_log;
    after["vortane.log"] = old_log;
  }
  if (!before.count("vortane.log") && after.count("vortane.log")) {
    EXPECT_TRUE(after["vortane.log"].empty() || after["vortane.log"].ends_with("\r\n"));
    after.erase("vortane.log");
  }
  EXPECT_EQ(after, before);
  if (testenv::FileExists("../private")) {
    EXPECT_EQ(ReadFile("../private"), "the sysop's own\n");
  }
}

INSTANTIATE_TEST_SUITE_P(IoFaultTest, IoFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vortane
