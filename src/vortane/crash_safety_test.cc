// Whole runs killed with SIGKILL at random moments: the last-caller file always
// holds the old record or one the run wrote, never an empty, short or mixed
// file, and the log holds only whole lines.
//
// The runs are rehearsals of the demo story with vortsim on the virtual clock:
// a whole run, with its two rewrites of the last-caller file (the repaired
// number at the start, the level and keys at the end), takes a few
// milliseconds of real time, most of it process start, file work and the
// flushes to disk, so kills spread over that time land inside the writes
// often. (Paced to the wall clock the same run lasts about 16 seconds, nearly
// all of it in fixed pauses where nothing is written.)
//
// VORTANE_CRASH_ROUNDS sets the number of kills (default 480, and no new run
// after 45 seconds) for a longer run by hand.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <iostream>
#include <mutex>
#include <random>
#include <regex>
#include <thread>
#include <vector>

#include "core/record_test_support.h"
#include "platform/child_test_support.h"
#include "console/console_test_support.h"
#include "sim/demo_records.h"

namespace vortane {
namespace {

namespace fs = std::filesystem;
using testenv::CrLfLines;
using testenv::FolderNames;
using testenv::ReadFile;
using testenv::RecordBytes;
using testenv::TestEnv;
using testenv::WriteFile;

constexpr const char* kTempPrefix = ".vortane-new-";

int ConfiguredRounds(int fallback) {
  const char* v = getenv("VORTANE_CRASH_ROUNDS");
  int n = v ? atoi(v) : 0;
  return n > 0 ? n : fallback;
}

// The lines of a CR LF text file; `*whole` is false when the file does not end
// with a line end.
// The message of a log line in the plain layout ("126/12/21  01:19:48" and
// the message), or "?" when the line is not one.
std::string MessageOf(const std::string& line) {
  static const std::regex stamp(R"(^\d+/\d{1,2}/\d{1,2}  \d\d:\d\d:\d\d( .*)$)");
  std::smatch m;
  return std::regex_match(line, m, stamp) ? m[1].str() : "?";
}

// `line` is the start of a log line with the message `message`, cut short.
bool IsCutFrom(const std::string& line, const std::string& message) {
  static const std::regex stamp(R"(^\d+/\d{1,2}/\d{1,2}  \d\d:\d\d:\d\d(.*)$)");
  static const std::regex part_of_stamp(R"(^[0-9/ :]*$)");
  std::smatch m;
  if (!std::regex_match(line, m, stamp)) return std::regex_match(line, part_of_stamp);
  const std::string rest = m[1].str();
  return rest.size() < message.size() && message.starts_with(rest);
}

// The demo BBS in `dir`, with its caller on line.
void DemoFolder(const std::string& dir) {
  fs::create_directory(dir);
  fs::copy(VORTANE_SOURCE_DIR "/demo", dir, fs::copy_options::recursive);
  std::string error;
  ASSERT_TRUE(WriteDemoRecords(dir, &error)) << error;
}

// The three states the last-caller file may be in.
struct CallerStates {
  std::string old_record, repaired, validated;
};

CallerStates DemoStates() {
  UserRecord r = DemoCaller();
  CallerStates s;
  s.old_record = RecordBytes(r);
  StoreText(&r, field::kPhone, "(514)555-0134");
  s.repaired = RecordBytes(r);
  SetLevel(&r, 20);
  SetKeys(&r, static_cast<uint8_t>(KeysOf(r) ^ 6));
  s.validated = RecordBytes(r);
  return s;
}

struct Tally {
  int rounds = 0, old_record = 0, repaired = 0, validated = 0, leftovers = 0, cut_lines = 0;
  std::vector<std::string> failures;
};

TEST(CrashSafetyTest, KilledRunsLeaveAWholeRecordAndWholeLogLines) {
  TestEnv env;
  const CallerStates states = DemoStates();

  // A run that is not killed: how long it takes, and the log lines of a whole run.
  const std::string solo = env.dir() + "/solo";
  DemoFolder(solo);
  std::vector<int64_t> took;
  for (int i = 0; i < 3; ++i) {
    WriteFile(solo + "/lastuser.bbs", states.old_record);
    const int64_t start = testenv::WallUs();
    testenv::ChildEnd end = testenv::WaitChild(testenv::StartChild(VORTSIM_BIN, {"story.scn"}, {.dir = solo}), 30000);
    took.push_back(testenv::WallUs() - start);
    ASSERT_EQ(end.exit_code, 0);
    ASSERT_EQ(ReadFile(solo + "/lastuser.bbs"), states.validated);
  }
  std::sort(took.begin(), took.end());
  const int64_t run_us = took[1];
  bool whole = false;
  std::vector<std::string> full_run;
  std::vector<std::string> lines = CrLfLines(ReadFile(solo + "/vortane.log"), &whole);
  ASSERT_TRUE(whole);
  ASSERT_EQ(lines.size() % 3, 0u);
  for (size_t i = 0; i < lines.size() / 3; ++i) full_run.push_back(MessageOf(lines[i]));
  ASSERT_TRUE(full_run.size() > 3 && full_run[0].find("Vortane  v2.01") != std::string::npos);
  const std::set<std::string> base = FolderNames(solo);

  // Files without a name on this file system, for the new contents.
  int probe = open(env.dir().c_str(), O_TMPFILE | O_WRONLY, 0600);
  const bool unnamed = probe >= 0;
  if (probe >= 0) close(probe);

  const int total = ConfiguredRounds(480);
  constexpr int kWorkers = 8;
  // The default loop stops starting runs after 45 seconds; a count asked for
  // by hand is run to the end.
  const int64_t deadline = testenv::WallMs() + (getenv("VORTANE_CRASH_ROUNDS") ? int64_t{1} << 40 : 45000);
  std::mutex mu;
  Tally tally;
  std::atomic<int> next{0};
  std::random_device seed_source;
  const unsigned seed = seed_source();

  auto worker = [&](int w) {
    const std::string dir = env.dir() + "/w" + std::to_string(w);
    fs::create_directory(dir);
    fs::copy(solo, dir, fs::copy_options::recursive);
    fs::remove(dir + "/vortane.log");
    std::mt19937 random(seed + static_cast<unsigned>(w));
    // Kills from the very start to past the end of a run.
    std::uniform_int_distribution<int64_t> when(0, run_us * 3 / 2);
    Tally mine;
    while (next.fetch_add(1) < total && testenv::WallMs() < deadline) {
      WriteFile(dir + "/lastuser.bbs", states.old_record);
      const int64_t start = testenv::WallUs();
      pid_t pid = testenv::StartChild(VORTSIM_BIN, {"story.scn"}, {.dir = dir});
      const int64_t kill_at = start + when(random);
      testenv::SleepUntilUs(kill_at);
      kill(pid, SIGKILL);
      testenv::ChildEnd end = testenv::WaitChild(pid, 30000);
      ++mine.rounds;
      if (!end.ended || (end.signal == 0 && end.exit_code != 0)) {
        mine.failures.push_back("a run ended with " + std::to_string(end.exit_code));
      }
      const std::string now = ReadFile(dir + "/lastuser.bbs");
      if (now == states.old_record) {
        ++mine.old_record;
      } else if (now == states.repaired) {
        ++mine.repaired;
      } else if (now == states.validated) {
        ++mine.validated;
      } else {
        mine.failures.push_back("lastuser.bbs holds " + std::to_string(now.size()) + " bytes of neither record");
      }
      // What else is in the folder: only the temporary file of a rewrite
      // that the kill cut short, which nothing reads. Written into a file
      // without a name, it is only ever left as a whole new record. It is
      // counted and removed.
      for (const std::string& name : FolderNames(dir)) {
        if (base.contains(name)) continue;
        if (name.starts_with(kTempPrefix)) {
          const std::string bytes = ReadFile(dir + "/" + name);
          const bool whole = bytes == states.repaired || bytes == states.validated;
          if (unnamed ? !whole : bytes.size() > 180) {
            mine.failures.push_back("a temporary file of " + std::to_string(bytes.size()) + " bytes: " + name);
          }
          ++mine.leftovers;
          fs::remove(dir + "/" + name);
        } else {
          mine.failures.push_back("unexpected file " + name);
        }
      }
    }
    // The log: each run's lines the start of a whole run's. A kill in the
    // very moment a line is written across a page of the file can cut that
    // line (the system finishes the page it is in); the next run ends it
    // before its own lines, so it stays a line of its own and the runs' later
    // lines are whole. Such cut lines are counted.
    const std::string all = ReadFile(dir + "/vortane.log");
    bool log_whole = false;
    std::vector<std::string> log = CrLfLines(all, &log_whole);
    if (!log_whole) log.push_back(all.substr(all.rfind("\r\n") == std::string::npos ? 0 : all.rfind("\r\n") + 2));
    size_t at_in_run = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      const std::string& line = log[i];
      if (MessageOf(line) == full_run[0]) at_in_run = 0;
      if (at_in_run < full_run.size() && MessageOf(line) == full_run[at_in_run]) {
        ++at_in_run;
        continue;
      }
      const bool next_is_a_new_run = i + 1 == log.size() || MessageOf(log[i + 1]) == full_run[0];
      if (next_is_a_new_run && at_in_run < full_run.size() && IsCutFrom(line, full_run[at_in_run])) {
        ++mine.cut_lines;
        at_in_run = full_run.size();
        continue;
      }
      mine.failures.push_back("log line out of place: \"" + line + "\"");
      break;
    }
    std::lock_guard<std::mutex> lock(mu);
    tally.rounds += mine.rounds;
    tally.old_record += mine.old_record;
    tally.repaired += mine.repaired;
    tally.validated += mine.validated;
    tally.leftovers += mine.leftovers;
    tally.cut_lines += mine.cut_lines;
    tally.failures.insert(tally.failures.end(), mine.failures.begin(), mine.failures.end());
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) threads.emplace_back(worker, w);
  for (std::thread& t : threads) t.join();

  std::cout << "kills: " << tally.rounds << " (a whole run takes " << run_us << " us); the record left: old "
            << tally.old_record << ", repaired " << tally.repaired << ", validated " << tally.validated
            << "; temporary files left: " << tally.leftovers << (unnamed ? "" : " (no unnamed files here)")
            << "; log lines cut by a kill: " << tally.cut_lines << "; seed " << seed << "\n";
  for (size_t i = 0; i < tally.failures.size() && i < 20; ++i) ADD_FAILURE() << tally.failures[i];
  EXPECT_TRUE(tally.failures.empty()) << tally.failures.size() << " faults, seed " << seed;
  EXPECT_GE(tally.rounds, std::min(total, 100));
  EXPECT_LE(tally.cut_lines, 1 + tally.rounds / 500) << "a cut line is a rare thing";
  // The kills fell before, between and after the rewrites.
  EXPECT_GT(tally.old_record, 0);
  EXPECT_GT(tally.repaired, 0);
  EXPECT_GT(tally.validated, 0);
}

}  // namespace
}  // namespace vortane
