// Sixteen runs at once, each in its own BBS folder with its own caller, all
// writing one log (MAXILOG with a full path), and in the second case all
// reading one user file: every line of the shared log is whole, none mixed
// with another, and the log holds exactly the lines the sixteen runs wrote.
//
// Each run first logs a hundred ignored configuration lines in a burst, so the
// runs write at the same moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <vector>

#include "core/record_test_support.h"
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

constexpr int kRuns = 16;
constexpr int kIgnoredLines = 100;

std::string Two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

// Caller n of the test: his own name and number, the number stored as typed.
UserRecord Caller(int n) {
  UserRecord r = DemoCaller();
  StoreText(&r, field::kName, "CALLER " + Two(n));
  StoreText(&r, field::kPhone, "514 555 02" + Two(n));
  return r;
}

// The other users of the BBS (the demo's, without its caller), and, when
// `extra` is given, as many more with numbers no caller has.
std::vector<UserRecord> OtherUsers(int extra) {
  std::vector<UserRecord> users;
  for (const UserRecord& u : DemoUsers())
    if (FieldText(u, field::kName) != "MARC TREMBLAY") users.push_back(u);
  for (int i = 0; i < extra; ++i) {
    users.push_back(testenv::MakeRecord("USER " + std::to_string(i), "(613)555-" + std::to_string(1000 + i % 9000),
                                        static_cast<uint8_t>(i)));
  }
  return users;
}

void WriteUsers(const std::string& path, const std::vector<UserRecord>& users) {
  std::string all;
  for (const UserRecord& u : users) all += RecordBytes(u);
  WriteFile(path, all);
}

std::string Config(const std::string& user_file, const std::string& log) {
  std::string cfg = "USERFILE " + user_file + "\r\nINFO lastuser.bbs\r\nLEVEL 20\r\nWAIT 10\r\nAREA 514\r\n" +
                    "RETRY 3\r\nKEYS 6\r\nMAXILOG " + log + "\r\n";
  for (int i = 0; i < kIgnoredLines; ++i) cfg += "WAIT 300\r\n";
  return cfg;
}

// The messages of the shared log's lines; a line that is not a whole shared-log
// line is kept as "?" and the line itself.
std::vector<std::string> Messages(const std::string& path, bool* ends_whole) {
  static const std::regex stamp(R"(^\+ \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d:\d\d:\d\d VTN ( .*)$)");
  std::vector<std::string> out;
  for (const std::string& line : testenv::CrLfLines(ReadFile(path), ends_whole)) {
    std::smatch m;
    out.push_back(std::regex_match(line, m, stamp) ? m[2].str() : "?" + line);
  }
  return out;
}

void SixteenAtOnce(bool shared_user_file) {
  TestEnv env;
  const std::string shared_log = env.dir() + "/SHARED.LOG";
  const std::string shared_users = env.dir() + "/USERS.BBS";
  std::vector<UserRecord> everyone = OtherUsers(shared_user_file ? 20000 : 0);
  for (int n = 0; n < kRuns; ++n) everyone.push_back(Caller(n));
  if (shared_user_file) WriteUsers(shared_users, everyone);
  const std::string users_before = shared_user_file ? ReadFile(shared_users) : "";

  std::vector<std::string> dirs;
  for (int n = 0; n < kRuns; ++n) {
    const std::string dir = env.dir() + "/node" + Two(n);
    dirs.push_back(dir);
    fs::create_directory(dir);
    for (const char* f : {"story.scn", "call1.msg", "call2.msg", "callxlat.txt"})
      fs::copy(std::string(VORTANE_SOURCE_DIR "/demo/") + f, dir + "/" + f);
    std::vector<UserRecord> users = OtherUsers(0);
    users.push_back(Caller(n));
    if (!shared_user_file) WriteUsers(dir + "/user.bbs", users);
  }
  const std::string user_file = shared_user_file ? shared_users : "user.bbs";

  // What each run writes on its own, one after the other, each in a log of its
  // folder.
  std::map<std::string, int> expected;
  size_t expected_lines = 0;
  for (int n = 0; n < kRuns; ++n) {
    WriteFile(dirs[n] + "/vortane.cfg", Config(user_file, dirs[n] + "/SOLO.LOG"));
    WriteFile(dirs[n] + "/lastuser.bbs", RecordBytes(Caller(n)));
    testenv::ChildEnd end =
        testenv::WaitChild(testenv::StartChild(VORTSIM_BIN, {"story.scn"}, {.dir = dirs[n]}), 30000);
    ASSERT_EQ(end.exit_code, 0) << dirs[n];
    bool whole = false;
    for (const std::string& m : Messages(dirs[n] + "/SOLO.LOG", &whole)) {
      ++expected[m];
      ++expected_lines;
    }
    ASSERT_TRUE(whole);
  }
  // The WAIT 300 lines follow the eight lines of the settings.
  for (int i = 0; i < kIgnoredLines; ++i) {
    ASSERT_EQ(expected[" Value out of range, vortane.cfg line " + std::to_string(9 + i) +
                       " ignored: WAIT 300 (WAIT stays 10)"],
              kRuns);
  }
  ASSERT_EQ(expected[" Userfile updated."], kRuns) << "every caller is validated";

  // The same sixteen runs started at one moment, into the shared log.
  int barrier[2];
  ASSERT_EQ(pipe2(barrier, O_CLOEXEC), 0);
  std::vector<pid_t> pids;
  for (int n = 0; n < kRuns; ++n) {
    WriteFile(dirs[n] + "/vortane.cfg", Config(user_file, shared_log));
    WriteFile(dirs[n] + "/lastuser.bbs", RecordBytes(Caller(n)));
    pids.push_back(testenv::StartChild(VORTSIM_BIN, {"story.scn"}, {.dir = dirs[n], .barrier_fd = barrier[0]}));
  }
  ASSERT_EQ(write(barrier[1], std::string(kRuns, 'x').data(), kRuns), kRuns);
  close(barrier[0]);
  close(barrier[1]);
  for (int n = 0; n < kRuns; ++n) {
    testenv::ChildEnd end = testenv::WaitChild(pids[n], 30000);
    EXPECT_EQ(end.exit_code, 0) << dirs[n];
    UserRecord now = testenv::ReadRecord(dirs[n] + "/lastuser.bbs");
    EXPECT_EQ(LevelOf(now), 20) << dirs[n];
    EXPECT_EQ(FieldText(now, field::kPhone), "(514)555-02" + Two(n));
  }

  bool whole = false;
  std::vector<std::string> messages = Messages(shared_log, &whole);
  EXPECT_TRUE(whole) << "the shared log ends inside a line";
  EXPECT_EQ(messages.size(), expected_lines);
  std::map<std::string, int> got;
  for (const std::string& m : messages) {
    EXPECT_FALSE(m.starts_with("?")) << "not a whole line: \"" << m.substr(1) << "\"";
    ++got[m];
  }
  EXPECT_EQ(got, expected);
  if (shared_user_file) {
    EXPECT_TRUE(ReadFile(shared_users) == users_before) << "the user file is only read";
  }
}

TEST(ConcurrencyTest, SixteenRunsShareOneLog) { SixteenAtOnce(false); }

TEST(ConcurrencyTest, SixteenRunsShareOneLogAndOneUserFile) { SixteenAtOnce(true); }

}  // namespace
}  // namespace vortane
