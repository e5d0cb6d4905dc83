// vortcfg killed with SIGKILL at random moments while it reads piped answers
// and writes vortane.cfg: the file is always the old one or the whole new one.
// VORTANE_CRASH_ROUNDS sets the number of kills (default 320, and no new run
// after 30 seconds) for a longer run by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/child_test_support.h"
#include "console/console_test_support.h"

namespace vortane {
namespace {

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

const char kOldFile[] = "LEVEL 20\r\nWAIT 45\r\nMAXILOG\r\n";
// Enter at every question but the retries and LD: the new file holds all
// twelve settings.
const char kAnswers[] = "\n\n\n\n5\n\n\n\n\n\n\nY\n\n";

TEST(VortcfgKillTest, KilledRunLeavesTheOldFileOrTheNewOne) {
  TestEnv env;
  const std::string answers = env.dir() + "/answers.txt";
  WriteFile(answers, kAnswers);

  // One run to the end: the new file, and how long a run takes.
  const std::string solo = env.dir() + "/solo";
  fs::create_directory(solo);
  WriteFile(solo + "/vortane.cfg", kOldFile);
  std::vector<int64_t> took;
  for (int i = 0; i < 3; ++i) {
    WriteFile(solo + "/vortane.cfg", kOldFile);
    const int64_t start = testenv::WallUs();
    testenv::ChildEnd end =
        testenv::WaitChild(testenv::StartChild(VORTCFG_BIN, {}, {.dir = solo, .input = answers}), 30000);
    took.push_back(testenv::WallUs() - start);
    ASSERT_EQ(end.exit_code, 0);
  }
  std::sort(took.begin(), took.end());
  const int64_t run_us = took[1];
  const std::string new_file = ReadFile(solo + "/vortane.cfg");
  ASSERT_NE(new_file, kOldFile);
  ASSERT_NE(new_file.find("RETRY 5\r\n"), std::string::npos) << new_file;

  int probe = open(env.dir().c_str(), O_TMPFILE | O_WRONLY, 0600);
  const bool unnamed = probe >= 0;
  if (probe >= 0) close(probe);

  const char* rounds_asked = getenv("VORTANE_CRASH_ROUNDS");
  const int total = rounds_asked && atoi(rounds_asked) > 0 ? atoi(rounds_asked) : 320;
  constexpr int kWorkers = 8;
  const int64_t deadline = testenv::WallMs() + (rounds_asked ? int64_t{1} << 40 : 30000);
  std::atomic<int> next{0};
  std::mutex mu;
  int rounds = 0, old_left = 0, new_left = 0, leftovers = 0;
  std::vector<std::string> failures;
  const unsigned seed = std::random_device()();

  auto worker = [&](int w) {
    const std::string dir = env.dir() + "/w" + std::to_string(w);
    fs::create_directory(dir);
    std::mt19937 random(seed + static_cast<unsigned>(w));
    std::uniform_int_distribution<int64_t> when(0, run_us * 3 / 2);
    int my_rounds = 0, my_old = 0, my_new = 0, my_leftovers = 0;
    std::vector<std::string> mine;
    while (next.fetch_add(1) < total && testenv::WallMs() < deadline) {
      WriteFile(dir + "/vortane.cfg", kOldFile);
      const int64_t start = testenv::WallUs();
      pid_t pid = testenv::StartChild(VORTCFG_BIN, {}, {.dir = dir, .input = answers});
      const int64_t kill_at = start + when(random);
      testenv::SleepUntilUs(kill_at);
      kill(pid, SIGKILL);
      testenv::WaitChild(pid, 30000);
      ++my_rounds;
      const std::string now = ReadFile(dir + "/vortane.cfg");
      if (now == kOldFile) {
        ++my_old;
      } else if (now == new_file) {
        ++my_new;
      } else {
        mine.push_back("vortane.cfg holds " + std::to_string(now.size()) + " bytes of neither file");
      }
      for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name == "vortane.cfg") continue;
        if (name.starts_with(".vortane-new-") && (!unnamed || ReadFile(e.path()) == new_file)) {
          ++my_leftovers;
        } else {
          mine.push_back("unexpected file " + name + " of " + std::to_string(ReadFile(e.path()).size()) + " bytes");
        }
        fs::remove(e.path());
      }
    }
    std::lock_guard<std::mutex> lock(mu);
    rounds += my_rounds;
    old_left += my_old;
    new_left += my_new;
    leftovers += my_leftovers;
    failures.insert(failures.end(), mine.begin(), mine.end());
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) threads.emplace_back(worker, w);
  for (std::thread& t : threads) t.join();

  std::cout << "kills: " << rounds << " (a whole run takes " << run_us << " us); the file left: old " << old_left
            << ", new " << new_left << "; temporary files left: " << leftovers << "; seed " << seed << "\n";
  for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " faults, seed " << seed;
  EXPECT_GE(rounds, std::min(total, 100));
  EXPECT_GT(old_left, 0);
  EXPECT_GT(new_left, 0);
}

}  // namespace
}  // namespace vortane
