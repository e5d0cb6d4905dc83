// The serial device on a pseudo-terminal pair: the slave side plays the serial
// device, the master side plays the modem. The machine's own serial ports are
// never opened.
#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <algorithm>

#include "platform/process.h"
#include "platform/pty_test_support.h"
#include "platform/stepping_clock_test_support.h"

namespace vortane {
namespace {

using Bytes = std::vector<uint8_t>;

struct Pty : testenv::PtyPair {
  // Reads `count` bytes from the modem's side, or what arrived within 5 s.
  Bytes ReadMaster(size_t count) const {
    Bytes got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      uint8_t buf[4096];
      ssize_t n = read(master, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  void WriteMaster(const Bytes& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Every byte value is data: no software flow control to take XON and XOFF.
  void NoSoftwareFlowControl() const {
    termios t = Settings();
    t.c_iflag &= ~(IXON | IXOFF);
    Set(t);
  }
};

// Waits up to 5 s for the device to report a waiting byte.
bool WaitForData(SerialDevice& dev) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!dev.DataReady()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// `size` bytes of every value, in an order that repeats only after a long
// while, so that a byte lost, doubled or out of place shows.
Bytes Pattern(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

Bytes AllByteValues() {
  Bytes b;
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
  for (uint8_t c : {'\r', '\n', '\n', '\r', '\r', '\n'}) b.push_back(c);
  return b;
}

// Settings a BBS might leave on the line, with everything cooked switched on.
termios CookedSettings(termios t) {
  t.c_iflag |= ICRNL | INLCR | ISTRIP | IXON | IXOFF;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  t.c_cflag &= ~(CSIZE | CLOCAL);
  t.c_cflag |= CS7 | HUPCL | CRTSCTS;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

TEST(SerialDeviceTest, OpensPseudoTerminalInRawModeKeepingSpeedAndFlowControl) {
  RealClock clock;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pty.Set(CookedSettings(pty.Settings()));

  SerialDevice dev(pty.slave_path, clock);
  ASSERT_TRUE(dev.Open());
  termios t = pty.Settings();

  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  // What the BBS chose for the line stays.
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
}

TEST(SerialDeviceTest, PassesEveryByteUnchangedBothWays) {
  RealClock clock;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios t = CookedSettings(pty.Settings());
  t.c_iflag &= ~(IXON | IXOFF);  // software flow control would take XON and XOFF
  pty.Set(t);
  SerialDevice dev(pty.slave_path, clock);
  ASSERT_TRUE(dev.Open());
  const Bytes all = AllByteValues();

  for (uint8_t c : all) dev.Send(c);
  EXPECT_EQ(pty.ReadMaster(all.size()), all);

  pty.WriteMaster(all);
  Bytes got;
  while (got.size() < all.size() && WaitForData(dev)) got.push_back(dev.Receive());
  EXPECT_EQ(got, all);
}

TEST(SerialDeviceTest, ReceiveAndDataReadyNeverBlock) {
  RealClock clock;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  SerialDevice dev(pty.slave_path, clock);
  ASSERT_TRUE(dev.Open());

  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(dev.DataReady());
  EXPECT_EQ(dev.Receive(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

  pty.WriteMaster({'A', 'B'});
  ASSERT_TRUE(WaitForData(dev));
  EXPECT_TRUE(dev.DataReady());  // asking again takes nothing away
  EXPECT_EQ(dev.Receive(), 'A');
  ASSERT_TRUE(WaitForData(dev));
  EXPECT_EQ(dev.Receive(), 'B');
  EXPECT_FALSE(dev.DataReady());
  EXPECT_EQ(dev.Receive(), 0);
}

TEST(SerialDeviceTest, SendWaitsForTheLineAndLosesNothing) {
  RealClock clock;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pty.NoSoftwareFlowControl();
  SerialDevice dev(pty.slave_path, clock);
  ASSERT_TRUE(dev.Open());

  // Far more than the kernel buffers, so that Send must wait for the reader.
  const Bytes data = Pattern(256 * 1024);
  std::thread sender([&] {
    for (uint8_t c : data) dev.Send(c);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Bytes got = pty.ReadMaster(data.size());
  sender.join();
  EXPECT_TRUE(got == data) << "received " << got.size() << " of " << data.size() << " bytes";
}

// Bytes waiting on the device's side (the test's own handle on it).
int Waiting(const Pty& pty) {
  int n = -1;
  ioctl(pty.slave, FIONREAD, &n);
  return n;
}

// A caller flooding the line costs one read per buffer, not one per byte; the
// bytes still come out one at a time and in order, and the idle wait between
// two polling passes does not wait while some are held.
TEST(SerialDeviceTest, ReadsWhatWaitsInOneCallAndHandsItOutInOrder) {
  RealClock clock;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pty.NoSoftwareFlowControl();
  SerialDevice dev(pty.slave_path, clock);
  ASSERT_TRUE(dev.Open());
  const Bytes data = Pattern(3000);
  pty.WriteMaster(data);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Waiting(pty) < static_cast<int>(data.size()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(Waiting(pty), static_cast<int>(data.size()));

  ASSERT_TRUE(dev.DataReady());
  EXPECT_EQ(Waiting(pty), 0) << "all of it read at once";
  auto start = std::chrono::steady_clock::now();
  (void)clock.IdleUntil(clock.NowMs() + 500, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  Bytes got;
  while (dev.DataReady()) got.push_back(dev.Receive());
  EXPECT_EQ(got, data);
  EXPECT_EQ(dev.Receive(), 0);
  start = std::chrono::steady_clock::now();
  (void)clock.IdleUntil(clock.NowMs() + 200, nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150)) << "nothing held any more";

  // More than one read holds, sent while it is read.
  const Bytes flood = Pattern(64 * 1024);
  std::thread writer([&] { pty.WriteMaster(flood); });
  got.clear();
  while (got.size() < flood.size() && WaitForData(dev)) got.push_back(dev.Receive());
  writer.join();
  EXPECT_TRUE(got == flood) << "received " << got.size() << " of " << flood.size() << " bytes";
}


// Everything that has arrived on the modem's side, once nothing more comes for
// 200 ms.
Bytes DrainMaster(const Pty& pty) {
  Bytes got;
  pollfd p{pty.master, POLLIN, 0};
  while (poll(&p, 1, 200) > 0) {
    uint8_t buf[4096];
    ssize_t n = read(pty.master, buf, sizeof buf);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  return got;
}

// A far end that never reads: a byte that finds no room waits 30 seconds on
// the device's clock, looking at the line ten times a second, and then the
// line is given up for lost: what waited is dropped, nothing more is sent or
// waited for, and it reports no carrier. Opened again, it is a line again.
TEST(SerialDeviceTest, ALineThatTakesNothingFor30SecondsIsGivenUp) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pty.NoSoftwareFlowControl();
  testenv::SteppingClock clock;
  SerialDevice dev(pty.slave_path, clock);
  ASSERT_TRUE(dev.Open());
  const auto start = std::chrono::steady_clock::now();

  size_t sent = 0;
  while (clock.now_ms == 0 && sent < (1u << 22)) {
    dev.Send('x');
    ++sent;
  }
  EXPECT_EQ(clock.now_ms, kSendStallMs);
  EXPECT_EQ(clock.room_waits, kSendStallMs / 100);
  const int waits = clock.room_waits;
  dev.Send('y');
  EXPECT_EQ(clock.room_waits, waits) << "no more waiting";
  EXPECT_EQ(clock.now_ms, kSendStallMs);
  EXPECT_FALSE(dev.Carrier());
  const Bytes got = DrainMaster(pty);
  EXPECT_LT(got.size(), sent) << "what waited to go out was dropped";
  EXPECT_EQ(std::count(got.begin(), got.end(), 'y'), 0);

  dev.Release();
  ASSERT_TRUE(dev.Open());
  dev.Send('z');
  EXPECT_EQ(pty.ReadMaster(1), Bytes{'z'});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no real waiting";
  dev.Release();
  EXPECT_EQ(dev.GivenUpNote(), pty.slave_path + ": the line took nothing for 30 seconds and was given up for lost")
      << "for the end of the run";
}

TEST(SerialDeviceTest, PseudoTerminalHasNoCarrierAndModemControlIsHarmless) {
  RealClock clock;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  SerialDevice dev(pty.slave_path, clock);
  EXPECT_FALSE(dev.Carrier());  // not open yet
  ASSERT_TRUE(dev.Open());
  EXPECT_FALSE(dev.Carrier());
  dev.SetDtr(false);
  dev.SetDtr(true);
  dev.Send('x');
  EXPECT_EQ(pty.ReadMaster(1), Bytes{'x'});
}

// The settings go back exactly as the BBS left them, HUPCL too: the BBS still
// holds the port, and its own close hangs up only when it asked for that.
TEST(SerialDeviceTest, ReleaseRestoresTheSettingsExactly) {
  RealClock clock;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pty.Set(CookedSettings(pty.Settings()));
  const termios original = pty.Settings();
  ASSERT_NE(original.c_cflag & HUPCL, 0u);

  SerialDevice dev(pty.slave_path, clock);
  ASSERT_TRUE(dev.Open());
  dev.Send('z');
  dev.Release();
  termios after = pty.Settings();
  EXPECT_EQ(after.c_iflag, original.c_iflag);
  EXPECT_EQ(after.c_oflag, original.c_oflag);
  EXPECT_EQ(after.c_lflag, original.c_lflag);
  EXPECT_EQ(after.c_cflag, original.c_cflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&original));
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], original.c_cc[i]) << "c_cc[" << i << "]";
  EXPECT_EQ(pty.ReadMaster(1), Bytes{'z'});  // what was sent before still arrives

  dev.Release();  // a second release changes nothing
  EXPECT_EQ(pty.Settings().c_cflag, original.c_cflag);
  EXPECT_FALSE(dev.DataReady());
  EXPECT_EQ(dev.Receive(), 0);

  ASSERT_TRUE(dev.Open());  // and the port can be taken again
  dev.Send('y');
  EXPECT_EQ(pty.ReadMaster(1), Bytes{'y'});
}

TEST(SerialDeviceTest, SurvivesTheFarSideGoingAway) {
  RealClock clock;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  SerialDevice dev(pty.slave_path, clock);
  ASSERT_TRUE(dev.Open());
  close(pty.master);
  pty.master = -1;

  auto start = std::chrono::steady_clock::now();
  dev.Send('x');  // dropped, not waited for
  EXPECT_FALSE(dev.DataReady());
  EXPECT_EQ(dev.Receive(), 0);
  EXPECT_FALSE(dev.Carrier());
  dev.Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A scratch directory that is the current directory while the object lives.
class ScratchDir {
 public:
  ScratchDir() {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "vortane-serial-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    if (!dir_.empty()) std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return !dir_.empty(); }

 private:
  std::filesystem::path old_;
  std::string dir_;
};

// The lock decides before the device is opened: a lock in doubt keeps it
// closed, the reason naming the lock file; a lock folder that takes no file
// lets it open, with a warning for the log and standard error.
TEST(SerialDeviceTest, TheLockDecidesBeforeTheDeviceIsOpened) {
  RealClock clock;
  ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pty.Set(CookedSettings(pty.Settings()));
  const termios before = pty.Settings();
  const std::string folder = std::filesystem::current_path().string();
  const std::string lock = folder + "/" + LockFileName(std::filesystem::canonical(pty.slave_path).string());
  ASSERT_EQ(symlink("/nonexistent", lock.c_str()), 0);

  SerialDevice doubted(pty.slave_path, clock);
  doubted.set_lock_folder(folder);
  EXPECT_FALSE(doubted.Open());
  EXPECT_EQ(doubted.OpenFailure(), pty.slave_path + ": " + lock + " is a symbolic link, not a lock file");
  EXPECT_EQ(pty.Settings().c_lflag, before.c_lflag) << "never opened, so never switched to raw mode";
  unlink(lock.c_str());

  SerialDevice unlocked(pty.slave_path, clock);
  unlocked.set_lock_folder(folder + "/missing");
  ASSERT_TRUE(unlocked.Open());
  EXPECT_EQ(unlocked.OpenWarning(), pty.slave_path + ": no lock can be made in " + folder +
                                        "/missing (No such file or directory): the line is used without one");
  unlocked.Release();

  SerialDevice locked(pty.slave_path, clock);
  locked.set_lock_folder(folder);
  ASSERT_TRUE(locked.Open());
  EXPECT_EQ(locked.OpenWarning(), "");
}

TEST(SerialDeviceTest, PresenceTestFailsWithoutATerminalDevice) {
  RealClock clock;
  ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  { int fd = open("plain.txt", O_CREAT | O_WRONLY, 0644); ASSERT_GE(fd, 0); close(fd); }
  ASSERT_EQ(mkdir("folder", 0755), 0);

  for (const char* path : {"missing", "plain.txt", "folder", "/dev/null"}) {
    SCOPED_TRACE(path);
    SerialDevice dev{std::string(path), clock};
    EXPECT_FALSE(dev.Open());
    EXPECT_FALSE(dev.DataReady());
    EXPECT_EQ(dev.Receive(), 0);
    EXPECT_FALSE(dev.Carrier());
    dev.Send('x');
    dev.SetDtr(true);
    dev.Release();
  }
}

TEST(SerialDeviceTest, AFailedOpenNamesTheDeviceAndTheReason) {
  RealClock clock;
  ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  { int fd = open("plain.txt", O_CREAT | O_WRONLY, 0644); ASSERT_GE(fd, 0); close(fd); }
  ASSERT_EQ(mkdir("folder", 0755), 0);
  const std::string plain = (std::filesystem::current_path() / "plain.txt").string();
  // A link shows where it points, so a missing link (no com1 at all), a link
  // to the wrong place and a device without permission read differently.
  ASSERT_EQ(symlink("/nonexistent/ttyUSB0", "com1"), 0);
  ASSERT_EQ(symlink(plain.c_str(), "com2"), 0);
  ASSERT_EQ(symlink("folder", "COM3"), 0);
  const std::pair<const char*, std::string> cases[] = {
      {"com1", "com1 -> /nonexistent/ttyUSB0: No such file or directory"},
      {"com2", "com2 -> " + plain + ": not a terminal device"},
      {"COM3", "COM3 -> folder: Is a directory"},
      {"missing", "missing: No such file or directory"},
      {"plain.txt", "plain.txt: not a terminal device"},
      {"/dev/null", "/dev/null: not a terminal device"},
  };
  for (const auto& [path, why] : cases) {
    SerialDevice dev{std::string(path), clock};
    EXPECT_FALSE(dev.Open());
    EXPECT_EQ(dev.OpenFailure(), why);
  }
  // The port number finds the link the same way.
  SerialDevice by_number(0, clock);
  EXPECT_FALSE(by_number.Open());
  EXPECT_EQ(by_number.OpenFailure(), "com1 -> /nonexistent/ttyUSB0: No such file or directory");

  Pty pty;
  ASSERT_TRUE(pty.ok());
  SerialDevice good(pty.slave_path, clock);
  ASSERT_TRUE(good.Open());
  EXPECT_EQ(good.OpenFailure(), "");
}

TEST(SerialDeviceTest, ADeviceWithoutPermissionSaysSo) {
  RealClock clock;
  ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // The device is the test's own, readable by its owner alone; the open is
  // tried by a child that is not its owner (root, who may open anything,
  // tries as the user nobody), or, without root, with no permission left.
  ASSERT_EQ(chmod(pty.slave_path.c_str(), geteuid() == 0 ? 0600 : 0000), 0);
  ASSERT_EQ(chmod(".", 0755), 0);
  ASSERT_EQ(symlink(pty.slave_path.c_str(), "com1"), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    SerialDevice dev(0, clock);
    bool opened = dev.Open();
    std::string why = dev.OpenFailure();
    ssize_t ignored = write(fds[1], why.data(), why.size());
    (void)ignored;
    _exit(opened ? 1 : 0);
  }
  close(fds[1]);
  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot become the user nobody here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(got, "com1 -> " + pty.slave_path + ": Permission denied");
}

TEST(SerialDevicePathTest, PrefersAComEntryInTheCurrentDirectory) {
  RealClock clock;
  struct Case {
    std::vector<std::string> entries;  // symbolic links made in the current directory
    int port;
    std::string expected;
  };
  const Case cases[] = {
      {{}, 0, "/dev/ttyS0"},
      {{}, 1, "/dev/ttyS1"},
      {{"COM1"}, 0, "COM1"},
      {{"Com1"}, 0, "Com1"},
      {{"com2"}, 1, "com2"},
      {{"COM1"}, 1, "/dev/ttyS1"},
      {{"COM2", "com1"}, 0, "com1"},
      {{"COM10"}, 0, "/dev/ttyS0"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.ok());
    for (const std::string& e : c.entries) {
      // The target need not exist: finding the path never touches the device.
      ASSERT_EQ(symlink("/nonexistent/ttyUSB0", e.c_str()), 0);
    }
    SCOPED_TRACE("port " + std::to_string(c.port) + " expecting " + c.expected);
    EXPECT_EQ(SerialDevicePath(c.port), c.expected);
    EXPECT_EQ(SerialDevice(c.port, clock).path(), c.expected);
  }
}

}  // namespace
}  // namespace vortane
