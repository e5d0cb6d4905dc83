// The built vortane on a serial line with modem-control lines, in real time: a
// pseudo-terminal given DCD, DSR, CTS and DTR by the test library preloaded
// into the program (platform/modem_lines_test_support.h), with the test playing the modem
// (OK to commands, the dial results, the carrier) and the caller behind it.
// The modem hangs up when DTR drops, as a modem set to AT&D2 does.
//
// Each case is a whole run of some seconds; they run side by side under
// make test. Also here: vortane --check-port against such a modem, and the
// device's lock file as the built program meets it, where the machine's lock
// folder can be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/record_test_support.h"
#include "platform/child_test_support.h"
#include "platform/device_lock.h"
#include "vortane/real_line_test_support.h"

namespace vortane {
namespace {

using testenv::kConfirmName;
using testenv::kPassword;
using testenv::kPressEnter;
using testenv::ReadFile;
using testenv::RealLine;
using testenv::TestModem;
using testenv::WriteFile;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A local caller who passes is left on line: after the program has ended the
// carrier and DTR are still up, and DTR dropped only before the connection: for
// the hang-up before the call-back and before the dial. The lock is gone.
TEST(RealPortTest, ValidatedCallerIsLeftOnLine) {
  RealLine line(true);
  TestModem modem(line.master(), &line.lines());
  modem.dials = {{800, "CONNECT 2400", true}};
  modem.replies = {kPressEnter, kConfirmName, kPassword};
  testenv::ChildEnd end = line.Run({}, &modem);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 0) << modem.heard();
  const int lines = line.lines().lines.load();
  EXPECT_TRUE(lines & TIOCM_CAR);
  EXPECT_TRUE(lines & TIOCM_DTR);
  EXPECT_EQ(line.lines().dtr_drops.load(), 2);
  EXPECT_FALSE(Has(modem.heard(), "ATH1M0"));
  EXPECT_EQ(LevelOf(testenv::ReadRecord("lastuser.bbs")), 20);
  EXPECT_TRUE(Has(ReadFile("vortane.log"), " Userfile updated."));
  EXPECT_FALSE(testenv::FileExists(std::string(kLockFolder) + "/" + LockFileName(line.pty().slave_path)));
}

TEST(RealPortTest, BusyThenConnected) {
  RealLine line(true);
  TestModem modem(line.master(), &line.lines());
  modem.dials = {{500, "BUSY", false}, {800, "CONNECT 2400", true}};
  modem.replies = {kPressEnter, kConfirmName, kPassword};
  testenv::ChildEnd end = line.Run({}, &modem);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 0) << modem.heard();
  EXPECT_EQ(modem.dial_commands(), (std::vector<std::string>{"ATDT555-0134", "ATDT555-0134"}));
  EXPECT_TRUE(line.lines().lines.load() & TIOCM_CAR);
  EXPECT_EQ(LevelOf(testenv::ReadRecord("lastuser.bbs")), 20);
}

// A wrong password: the line is dropped, and DTR is up again when the program
// releases the port, ready for the next caller.
TEST(RealPortTest, WrongPasswordDropsTheLine) {
  RealLine line(true);
  TestModem modem(line.master(), &line.lines());
  modem.dials = {{800, "CONNECT 2400", true}};
  modem.replies = {kPressEnter, kConfirmName, {"password: ", "guess\r", 300, false, true}};
  testenv::ChildEnd end = line.Run({}, &modem);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 6) << modem.heard();
  const int lines = line.lines().lines.load();
  EXPECT_FALSE(lines & TIOCM_CAR);
  EXPECT_TRUE(lines & TIOCM_DTR);
  EXPECT_EQ(line.lines().dtr_drops.load(), 3) << "the hang-up, the dial and the cut";
  EXPECT_EQ(LevelOf(testenv::ReadRecord("lastuser.bbs")), LevelOf(DemoCaller()));
}

// The caller hangs up in the middle of the password: no validation, nothing
// written, and the line is not taken up again by the program.
TEST(RealPortTest, CarrierLostWhileTheCallerTypes) {
  RealLine line(true);
  TestModem modem(line.master(), &line.lines());
  modem.dials = {{800, "CONNECT 2400", true}};
  modem.replies = {kPressEnter, kConfirmName, {"password: ", "sec", 300, true}};
  testenv::ChildEnd end = line.Run({}, &modem);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 6) << modem.heard();
  EXPECT_FALSE(line.lines().lines.load() & TIOCM_CAR);
  EXPECT_TRUE(line.lines().lines.load() & TIOCM_DTR);
  EXPECT_FALSE(Has(ReadFile("vortane.log"), " Userfile updated."));
  EXPECT_EQ(LevelOf(testenv::ReadRecord("lastuser.bbs")), LevelOf(DemoCaller()));
}

// A long-distance caller (no CALLXLAT.TXT rule applies, LD on) is validated,
// gets USER_UP.MSG and is cut; then the modem is left off hook and the run ends
// with code 0.
TEST(RealPortTest, LongDistanceCallerValidatedThenCut) {
  RealLine line(true);
  WriteFile("callxlat.txt", "");
  WriteFile("vortane.cfg", ReadFile("vortane.cfg") + "LD\r\n");
  UserRecord caller = DemoCaller();
  StoreText(&caller, field::kPhone, "(201)555-0134");
  testenv::WriteRecords("lastuser.bbs", {caller});
  TestModem modem(line.master(), &line.lines());
  modem.dials = {{800, "CONNECT 2400", true}};
  modem.replies = {kPressEnter, kConfirmName, kPassword};
  testenv::ChildEnd end = line.Run({}, &modem);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 0) << modem.heard();
  EXPECT_EQ(modem.dial_commands(), std::vector<std::string>{"ATDT1-201-555-0134"});
  EXPECT_TRUE(Has(modem.heard(), "Your access has been raised."));
  EXPECT_TRUE(modem.heard().ends_with("ATH1M0\r")) << modem.heard();
  EXPECT_FALSE(line.lines().lines.load() & TIOCM_CAR);
  EXPECT_TRUE(line.lines().lines.load() & TIOCM_DTR);
  EXPECT_EQ(LevelOf(testenv::ReadRecord("lastuser.bbs")), 20);
}

// The caller's text stops going out (the far end takes nothing) and then the
// caller hangs up: the send waiting for room gives up at once, what waited is
// dropped, and the line serves the call-back.
TEST(RealPortTest, ASendWaitingForRoomGivesUpWhenTheCarrierGoes) {
  RealLine line(true);
  std::string text;
  for (int i = 0; i < 400; ++i) text += std::string(200, 'x') + "\r\n";
  WriteFile("call1.msg", text + "THE END\r\n");
  TestModem modem(line.master(), &line.lines());
  modem.dials = {{800, "CONNECT 2400", true}};
  modem.replies = {kPressEnter, kConfirmName, kPassword};
  modem.deaf = true;
  int64_t full_ms = 0, dropped_ms = 0, calling_ms = 0;
  modem.on_step = [&] {
    const int64_t now = testenv::WallMs();
    int waiting = 0;
    ioctl(line.master(), FIONREAD, &waiting);
    if (full_ms == 0 && waiting >= 4000) full_ms = now;
    // A second after the line filled up the program is surely waiting for room.
    if (full_ms != 0 && dropped_ms == 0 && now - full_ms >= 1000) {
      line.lines().lines &= ~TIOCM_CAR;
      dropped_ms = now;
    }
    if (dropped_ms != 0 && calling_ms == 0 && Has(ReadFile("vortane.log"), " Calling back")) {
      calling_ms = now;
      modem.deaf = false;
    }
  };
  testenv::ChildEnd end = line.Run({}, &modem, nullptr, nullptr, 60000);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 0) << modem.heard();
  ASSERT_NE(dropped_ms, 0);
  ASSERT_NE(calling_ms, 0);
  EXPECT_LT(calling_ms - dropped_ms, 10000) << "the program went on without waiting for the line";
  EXPECT_FALSE(Has(modem.heard(), "THE END"));
  EXPECT_EQ(modem.dial_commands(), std::vector<std::string>{"ATDT555-0134"});
  EXPECT_EQ(LevelOf(testenv::ReadRecord("lastuser.bbs")), 20);
}

// A stop after the dial command has gone out drops DTR before the run ends,
// so the modem hangs up instead of dialling on; releasing the port then puts
// DTR back as the BBS had it.
TEST(RealPortTest, AStopWhileDiallingHangsUp) {
  RealLine line(true);
  TestModem modem(line.master(), &line.lines());  // no answer to the dial
  modem.replies = {kPressEnter};
  int drops_at_stop = -1;
  line.watch = [&](pid_t pid) {
    if (drops_at_stop >= 0 || modem.dial_commands().empty()) return;
    drops_at_stop = line.lines().dtr_drops.load();
    kill(pid, SIGTERM);
  };
  testenv::ChildEnd end = line.Run({}, &modem);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 128 + SIGTERM) << modem.heard();
  ASSERT_GE(drops_at_stop, 0) << "never dialled";
  EXPECT_EQ(line.lines().dtr_drops.load(), drops_at_stop + 1);
  EXPECT_TRUE(line.lines().lines.load() & TIOCM_DTR);
  EXPECT_TRUE(ReadFile("vortane.log").ends_with(" Stopped by signal 15 (Terminated).\r\n"));
}

// vortane --check-port: a modem that answers OK, one that says nothing, an OK
// left in the line from before with no modem to answer, a device without
// modem-control lines, a link to no device, and a caller on line, to whom
// nothing is sent. The check never drops DTR and leaves no file behind.
TEST(RealPortTest, CheckPort) {
  struct Case {
    const char* what;
    bool modem;
    const char* com1;  // where com1 points; "" for the line
    int exit_code;
    std::vector<std::string> out;  // parts of standard output, in order
    std::string err;               // PTS stands for the line's device
    bool dtr = true;               // DTR as the BBS left it
    std::string waiting = "";      // in the line before the check starts
    bool lines = true;             // the device has modem-control lines
    bool carrier = false;          // a caller is on line
  };
  const Case cases[] = {
      {"DTR off", true, "", 0, {"answer to ATZ: OK\n", "modem lines: DCD off, DSR on, CTS on, DTR off\n"}, "", false},
      {"answers", true, "", 0, {"device: com1 -> /dev/pts/", "lock: ", "answer to ATZ: OK\n",
                                "modem lines: DCD off, DSR on, CTS on, DTR on\n"}, ""},
      {"silent", false, "", 69, {"device: com1 -> /dev/pts/", "answer to ATZ: no answer\n", "modem lines: "}, ""},
      {"an OK left from before", false, "", 69, {"answer to ATZ: no answer\n"}, "", true, "\r\nOK\r\n"},
      {"no modem lines", true, "", 7,
       {"answer to ATZ: OK\n", "modem lines: none (the device has no modem-control lines)\n"},
       "com1 -> PTS: no modem-control lines (DCD, DTR): it cannot carry a call-back\n", true, "", false},
      {"no device", false, "/nonexistent/ttyUSB9", 7, {"device: com1 -> /nonexistent/ttyUSB9\n"},
       "com1 -> /nonexistent/ttyUSB9: No such file or directory\n"},
      {"a caller on line", true, "", 7, {"device: com1 -> /dev/pts/", "lock: "},
       "com1 -> PTS: the carrier is up (a caller is on line): nothing is sent to the modem\n", true, "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RealLine line(false);
    if (*c.com1) {
      unlink("com1");
      ASSERT_EQ(symlink(c.com1, "com1"), 0);
    }
    const auto before = testenv::FolderNames(".");
    if (!c.dtr) line.lines().lines &= ~TIOCM_DTR;
    if (c.carrier) line.lines().lines |= TIOCM_CAR;
    line.modem_lines = c.lines;
    if (!c.waiting.empty()) {
      ASSERT_EQ(write(line.master(), c.waiting.data(), c.waiting.size()), ssize_t(c.waiting.size()));
    }
    TestModem modem(line.master(), &line.lines());
    std::string out, err;
    const int64_t start = testenv::WallMs();
    testenv::ChildEnd end = line.Run({"--check-port"}, c.modem ? &modem : nullptr, &out, &err, 20000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exit_code, c.exit_code) << out << err;
    size_t at = 0;
    for (const std::string& part : c.out) {
      size_t found = out.find(part, at);
      EXPECT_NE(found, std::string::npos) << "\"" << part << "\" in:\n" << out;
      if (found != std::string::npos) at = found + part.size();
    }
    std::string want_err = c.err;
    if (want_err.find("PTS") != std::string::npos) want_err.replace(want_err.find("PTS"), 3, line.pty().slave_path);
    EXPECT_EQ(err, want_err);
    if (c.carrier) {
      EXPECT_EQ(modem.heard(), "") << "nothing reaches the caller";
    }
    if (c.exit_code == 69) {
      EXPECT_GE(testenv::WallMs() - start, 3000) << "it waits three seconds for an answer";
    }
    EXPECT_EQ(line.lines().dtr_drops.load(), 0);
    EXPECT_EQ(line.lines().dtr_raises.load(), 0) << "DTR is left as it was found";
    auto after = testenv::FolderNames(".");
    after.erase("out.txt");
    after.erase("err.txt");
    EXPECT_EQ(after, before) << "no log, trace or record";
  }
}

std::string PidText(pid_t pid) {
  char buf[16];
  snprintf(buf, sizeof buf, "%10d\n", static_cast<int>(pid));
  return buf;
}

std::string Padded(pid_t pid, const char* format) {
  char buf[64];
  snprintf(buf, sizeof buf, format, static_cast<int>(pid));
  return buf;
}

// vortane --check-port with its standard output on the line (started from the
// BBS's side of it, no caller on line): the line gets the INIT string and
// nothing else; the report goes to standard error, or nowhere when that is the
// line too.
TEST(RealPortTest, CheckPortWithItsOutputOnTheLine) {
  for (const bool errors_on_line : {false, true}) {
    SCOPED_TRACE(errors_on_line ? "standard error on the line too" : "standard error to a file");
    RealLine line(false);
    TestModem modem(line.master(), &line.lines());
    testenv::ChildOptions opt;
    opt.output = line.pty().slave_path;
    opt.errors = errors_on_line ? line.pty().slave_path : line.dir() + "/err.txt";
    testenv::ChildEnd end = line.Play(line.Start({"--check-port"}, opt), &modem, 20000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exit_code, 0) << modem.heard();
    EXPECT_EQ(modem.heard(), "ATZ\r");
    if (!errors_on_line) {
      const std::string err = ReadFile(line.dir() + "/err.txt");
      EXPECT_TRUE(Has(err, "device: com1 -> " + line.pty().slave_path + "\n")) << err;
      EXPECT_TRUE(Has(err, "answer to ATZ: OK\n")) << err;
    }
  }
}

// com1 -> /dev/tty, with the line as the check's controlling terminal: the
// lock is the line's own (another program locks the device by that name),
// and the device is named as the terminal behind /dev/tty.
TEST(RealPortTest, TheLockOfTheLineBehindDevTty) {
  if (access(kLockFolder, W_OK) != 0) GTEST_SKIP() << kLockFolder << " cannot be written here";
  const pid_t live = testenv::StartChild("/bin/sleep", {"60"});
  ASSERT_GT(live, 0);
  usleep(100000);  // until it is sleep
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by another program" : "free");
    RealLine line(false);
    unlink("com1");
    ASSERT_EQ(symlink("/dev/tty", "com1"), 0);
    const std::string lock = std::string(kLockFolder) + "/" + LockFileName(line.pty().slave_path);
    if (held) WriteFile(lock, PidText(live));
    TestModem modem(line.master(), &line.lines());
    testenv::ChildOptions opt;
    opt.terminal = line.pty().slave_path;
    opt.output = line.dir() + "/out.txt";
    opt.errors = line.dir() + "/err.txt";
    testenv::ChildEnd end = line.Play(line.Start({"--check-port"}, opt), &modem, 20000);
    ASSERT_TRUE(end.ended);
    const std::string out = ReadFile(line.dir() + "/out.txt"), err = ReadFile(line.dir() + "/err.txt");
    EXPECT_TRUE(Has(out, "device: com1 -> /dev/tty (" + line.pty().slave_path + ")\n")) << out;
    if (held) {
      EXPECT_EQ(end.exit_code, 7) << out << err;
      EXPECT_TRUE(Has(out, "lock: " + lock + ": in use by process " + std::to_string(live))) << out;
      EXPECT_EQ(modem.heard(), "") << "no byte is sent";
      EXPECT_EQ(ReadFile(lock), PidText(live));
    } else {
      EXPECT_EQ(end.exit_code, 0) << out << err;
      EXPECT_TRUE(Has(out, "lock: taken (" + lock + ")\n")) << out;
      EXPECT_TRUE(Has(out, "answer to ATZ: OK\n")) << out;
      EXPECT_FALSE(testenv::FileExists(lock));
    }
    unlink(lock.c_str());
  }
  testenv::EndChild(live);
}

// The lock file as the built program meets it, in the machine's lock folder
// (only where this user may write it; the unit's own tests cover a folder
// that cannot be written). The check of the port opens it as a run does, and
// a lock that keeps the line from use ends a run the same way, before a byte
// is sent. The lock folder is every user's: what another user planted there
// is never followed, opened or passed over.
TEST(RealPortTest, TheDeviceLock) {
  if (access(kLockFolder, W_OK) != 0) GTEST_SKIP() << kLockFolder << " cannot be written here";
  const pid_t gone = testenv::GonePid();
  const pid_t live = testenv::StartChild("/bin/sleep", {"60"});
  ASSERT_GT(live, 0);
  usleep(100000);  // until it is sleep
  const int32_t binary_live = live;
  testenv::PtyPair other_line;  // where a planted link leads
  const std::string g = std::to_string(gone), l = std::to_string(live);
  struct Case {
    const char* what;
    std::string content;    // what the lock file holds; "" for no lock
    std::string link;       // or: the lock is a symbolic link to this
    bool as_nobody;         // the lock is root's, the program runs as another user
    int exit_code;
    std::string lock_line;  // the check's lock line; LOCK stands for the lock's path
    std::string refusal;    // code 7: the reason after the device
  };
  const Case cases[] = {
      {"none", "", "", false, 0, "lock: taken (LOCK)\n", ""},
      {"stale", PidText(gone), "", false, 0, "lock: taken (LOCK), a stale lock removed (process " + g + " is gone)\n",
       ""},
      {"garbage", "not a process\n", "", false, 0, "lock: taken (LOCK), a stale lock removed (no process id)\n", ""},
      {"ancestor", PidText(getpid()), "", false, 0, "lock: held by process " + std::to_string(getpid()), ""},
      {"other live process", PidText(live), "", false, 7, "lock: LOCK: in use by process " + l + " (sleep)\n",
       "in use by process " + l + " (sleep)"},
      {"the old binary lock of a live process", std::string(reinterpret_cast<const char*>(&binary_live), 4), "",
       false, 7, "lock: LOCK: in use by process " + l + " (sleep)\n", "in use by process " + l + " (sleep)"},
      // Forms other programs write: the id counts, whatever follows it.
      {"a live process, then its name", PidText(live) + "mgetty\n", "", false, 7,
       "lock: LOCK: in use by process " + l + " (sleep)\n", "in use by process " + l + " (sleep)"},
      {"a live process, eleven digits", Padded(live, "%011d\n"), "", false, 7,
       "lock: LOCK: in use by process " + l + " (sleep)\n", "in use by process " + l + " (sleep)"},
      {"a live process, program and user", Padded(live, "%d modem root\n"), "", false, 7,
       "lock: LOCK: in use by process " + l + " (sleep)\n", "in use by process " + l + " (sleep)"},
      {"a dangling link", "", "/nonexistent", false, 7, "lock: LOCK is a symbolic link, not a lock file\n",
       "LOCK is a symbolic link, not a lock file"},
      {"a link to another line", "", other_line.slave_path, false, 7,
       "lock: LOCK is a symbolic link, not a lock file\n", "LOCK is a symbolic link, not a lock file"},
      {"another user's stale lock", PidText(gone), "", true, 7, "",
       "stale lock LOCK (process " + g + " is gone) cannot be removed: Operation not permitted; remove it by hand: rm LOCK"},
      {"another user's garbage", "junk\n", "", true, 7, "",
       "stale lock LOCK (no process id) cannot be removed: Operation not permitted; remove it by hand: rm LOCK"},
  };
  auto fill = [](std::string text, const std::string& lock) {
    for (size_t at; (at = text.find("LOCK")) != std::string::npos;) text.replace(at, 4, lock);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.as_nobody && geteuid() != 0) continue;  // only root can plant another user's lock
    RealLine line(false);
    line.as_nobody = c.as_nobody;
    const std::string lock = std::string(kLockFolder) + "/" + LockFileName(line.pty().slave_path);
    if (!c.content.empty()) WriteFile(lock, c.content);
    if (!c.link.empty()) {
      ASSERT_EQ(symlink(c.link.c_str(), lock.c_str()), 0);
    }
    TestModem modem(line.master(), &line.lines());
    std::string out, err;
    testenv::ChildEnd end = line.Run({"--check-port"}, &modem, &out, &err, 20000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exit_code, c.exit_code) << out << err;
    EXPECT_NE(out.find(fill(c.lock_line, lock)), std::string::npos) << out;
    struct stat st{};
    const bool there = lstat(lock.c_str(), &st) == 0;
    const bool left_alone = c.exit_code != 0 || c.what == std::string("ancestor");
    EXPECT_EQ(there, left_alone);
    if (!c.content.empty() && left_alone) {
      EXPECT_EQ(ReadFile(lock), c.content);
    }
    if (!c.link.empty()) {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    if (c.exit_code == 0) {
      EXPECT_TRUE(Has(out, "answer to ATZ: OK")) << out;
    } else {
      const std::string reason = "com1 -> " + line.pty().slave_path + ": " + fill(c.refusal, lock) + "\n";
      EXPECT_EQ(err, reason);
      EXPECT_EQ(modem.heard(), "") << "no byte is sent";
      end = line.Run({}, &modem, &out, &err, 20000);
      EXPECT_EQ(end.exit_code, 7);
      EXPECT_TRUE(err.ends_with("It seems a fossil isn't loaded.. Aborting operations..\n" + reason)) << err;
      EXPECT_EQ(modem.heard(), "");
      if (!c.content.empty()) {
        EXPECT_EQ(ReadFile(lock), c.content);
      }
    }
    unlink(lock.c_str());
  }
  testenv::EndChild(live);
}

// The run holds the caller's password: from the start no other process of the
// same user may read its memory, and /proc shows its files as root's.
TEST(RealPortTest, TheProgramsMemoryIsPrivate) {
  RealLine line(false);
  line.as_nobody = true;  // the program's own user is not root
  struct stat mem{};
  std::string status;
  line.watch = [&](pid_t pid) {
    if (!status.empty() || !Has(ReadFile(line.dir() + "/out.txt"), "lock: ")) return;
    const std::string proc = "/proc/" + std::to_string(pid);
    if (stat((proc + "/mem").c_str(), &mem) == 0) status = ReadFile(proc + "/status");
  };
  testenv::ChildEnd end = line.Run({"--check-port"}, nullptr, nullptr, nullptr, 20000);
  ASSERT_TRUE(end.ended);
  ASSERT_FALSE(status.empty()) << "never looked at the running check";
  EXPECT_FALSE(Has(status, "Uid:\t0\t")) << status;
  EXPECT_EQ(mem.st_uid, 0u);
}

}  // namespace
}  // namespace vortane
