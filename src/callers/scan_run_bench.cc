// What the duplicate scan costs a user's run, measured from outside as whole
// processes: the built vortsim rehearsing a run whose caller has hung up, in a
// BBS folder whose user file holds 1,000,000 records (180 MB, cache warm),
// against `cat` reading the same file into /dev/null (the goal: the run takes
// at most the time of cat). The same run with a user file of one record gives
// the scan alone (the big run minus the tiny one).
//
// The three programs run one after the other, side by side in each of 21
// rounds, all pinned to the processor the bench is on (as `taskset -c` would
// pin them, by the affinity they inherit); each figure is the median over the
// rounds of its ratio to cat in that round, so a round that the shared machine
// slows down slows all three.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/user_record.h"
#include "platform/bench_support.h"
#include "core/records_bench_support.h"

extern char** environ;

namespace vortane {
namespace {

constexpr int kRounds = 21;
constexpr int64_t kBigUsers = 1000000;
constexpr double kRunGoal = 1.0;

// A BBS folder `dir` whose caller JOHN DOE, (201)555-0134, has hung up before
// the run: the scenario is empty, so no carrier ever comes.
bool WriteBbsFolder(const std::string& dir, int64_t users) {
  return mkdir(dir.c_str(), 0755) == 0 &&
         bench::WriteWholeFile(dir + "/vortane.cfg", "AREA 201\r\nWAIT 0\r\nRETRY 0\r\nUSERFILE user.bbs\r\n") &&
         bench::WriteWholeFile(dir + "/call1.msg", "Hello\r\n") &&
         bench::WriteWholeFile(dir + "/callxlat.txt", "1-201-\r\n1- 1- $\r\n") &&
         bench::WriteWholeFile(dir + "/hung_up.scn", "") &&
         bench::WriteWholeFile(dir + "/lastuser.bbs", bench::RecordBytes("JOHN DOE", "(201)555-0134", 1)) &&
         bench::WriteUserFile(dir + "/user.bbs", users);
}

struct Timing {
  bool ok = false;
  double seconds = 0;      // wall clock, from the start to the reaping
  double cpu_seconds = 0;  // user and system time, from wait4
};

// Runs `argv` in folder `dir`, its output into /dev/null.
Timing RunIn(const std::string& dir, std::vector<std::string> argv) {
  Timing t;
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0) return t;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return t;
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.cpu_seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                  static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Pins this process, and so the programs it starts, to the processor it is on;
// the old affinity comes back when it goes.
class PinnedHere {
 public:
  PinnedHere() {
    if (sched_getaffinity(0, sizeof old_, &old_) != 0) return;
    cpu_ = sched_getcpu();
    if (cpu_ < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~PinnedHere() {
    if (pinned_) sched_setaffinity(0, sizeof old_, &old_);
  }
  PinnedHere(const PinnedHere&) = delete;
  PinnedHere& operator=(const PinnedHere&) = delete;
  bool pinned() const { return pinned_; }
  int cpu() const { return cpu_; }

 private:
  cpu_set_t old_{};
  int cpu_ = -1;
  bool pinned_ = false;
};

void BM_VortsimScanAgainstCat(benchmark::State& state) {
  for (auto _ : state) {
    bench::BenchDir dir;
    if (!dir.ok() || !WriteBbsFolder("big", kBigUsers) || !WriteBbsFolder("tiny", 1)) {
      state.SkipWithError("cannot write the BBS folders");
      return;
    }
    const std::string big = dir.path() + "/big";
    const std::string tiny = dir.path() + "/tiny";
    const std::vector<std::string> sim = {VORTSIM_BIN, "hung_up.scn"};
    const std::vector<std::string> cat = {"cat", "user.bbs"};
    PinnedHere pin;
    // One round first, for the page cache and the programs' own pages.
    if (!RunIn(big, sim).ok || !RunIn(tiny, sim).ok || !RunIn(big, cat).ok) {
      state.SkipWithError("vortsim or cat did not end with code 0");
      return;
    }
    std::vector<double> run_ratio, scan_ratio, cpu_ratio, big_ms, tiny_ms, cat_ms;
    for (int i = 0; i < kRounds; ++i) {
      const Timing b = RunIn(big, sim);
      const Timing t = RunIn(tiny, sim);
      const Timing c = RunIn(big, cat);
      if (!b.ok || !t.ok || !c.ok || c.seconds <= 0 || c.cpu_seconds <= 0) {
        state.SkipWithError("vortsim or cat did not end with code 0");
        return;
      }
      run_ratio.push_back(b.seconds / c.seconds);
      scan_ratio.push_back((b.seconds - t.seconds) / c.seconds);
      cpu_ratio.push_back(b.cpu_seconds / c.cpu_seconds);
      big_ms.push_back(b.seconds * 1000);
      tiny_ms.push_back(t.seconds * 1000);
      cat_ms.push_back(c.seconds * 1000);
    }
    const double run = Median(run_ratio);
    printf("vortsim with a user file of 1,000,000 records (180 MB) against cat of it, %d rounds, %s:\n", kRounds,
           pin.pinned() ? ("pinned to processor " + std::to_string(pin.cpu())).c_str() : "not pinned");
    printf("  medians: vortsim %.1f ms, with a one-record user file %.1f ms, cat %.1f ms\n", Median(big_ms),
           Median(tiny_ms), Median(cat_ms));
    printf("  the run %.2f of cat (goal: at most %.1f): %s; the scan alone %.2f of cat; processor time %.2f of cat\n",
           run, kRunGoal, run <= kRunGoal ? "goal met" : "GOAL MISSED", Median(scan_ratio), Median(cpu_ratio));
    fflush(stdout);
    state.counters["run_vs_cat"] = run;
    state.counters["scan_vs_cat"] = Median(scan_ratio);
    state.counters["cpu_vs_cat"] = Median(cpu_ratio);
    state.counters["goal_met"] = run <= kRunGoal;
  }
}

BENCHMARK(BM_VortsimScanAgainstCat)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vortane
