// What the duplicate scan costs a user's run, measured from outside as whole
// processes: the built vortsim rehearsing a run whose caller has hung up, in a
// BBS folder whose user file holds 1,000,000 records (180 MB, cache warm),
// against `cat` reading the same file into /dev/null (the goal: the run takes
// at most the time of cat). The same run with a user file of one record gives
// the scan alone (the big run minus the tiny one).
//
// The same run with a user file of one record is also set against cat of that
// file: there the run is nearly all start-up, the program's and cat's.
//
// The four programs run one after the other, side by side in each of 41
// rounds, all pinned to the processor the bench is on (as `taskset -c` would
// pin them, by the affinity they inherit); each figure is the median over the
// rounds of its ratio to cat in that round, so a round that the shared machine
// slows down slows all four.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/user_record.h"
#include "platform/bench_support.h"
#include "core/records_bench_support.h"

namespace vortane {
namespace {

constexpr int kRounds = 41;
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
    bench::PinnedHere pin;
    // One round first, for the page cache and the programs' own pages.
    if (!bench::RunProgram(big, sim).ok || !bench::RunProgram(tiny, sim).ok || !bench::RunProgram(big, cat).ok ||
        !bench::RunProgram(tiny, cat).ok) {
      state.SkipWithError("vortsim or cat did not end with code 0");
      return;
    }
    std::vector<double> run_ratio, scan_ratio, cpu_ratio, tiny_ratio, big_ms, tiny_ms, cat_ms, cat_tiny_ms;
    for (int i = 0; i < kRounds; ++i) {
      const bench::ProgramTiming b = bench::RunProgram(big, sim);
      const bench::ProgramTiming t = bench::RunProgram(tiny, sim);
      const bench::ProgramTiming c = bench::RunProgram(big, cat);
      const bench::ProgramTiming ct = bench::RunProgram(tiny, cat);
      if (!b.ok || !t.ok || !c.ok || !ct.ok || c.seconds <= 0 || c.cpu_seconds <= 0 || ct.seconds <= 0) {
        state.SkipWithError("vortsim or cat did not end with code 0");
        return;
      }
      run_ratio.push_back(b.seconds / c.seconds);
      scan_ratio.push_back((b.seconds - t.seconds) / c.seconds);
      cpu_ratio.push_back(b.cpu_seconds / c.cpu_seconds);
      tiny_ratio.push_back(t.seconds / ct.seconds);
      big_ms.push_back(b.seconds * 1000);
      tiny_ms.push_back(t.seconds * 1000);
      cat_ms.push_back(c.seconds * 1000);
      cat_tiny_ms.push_back(ct.seconds * 1000);
    }
    const double run = bench::Median(run_ratio);
    printf("vortsim with a user file of 1,000,000 records (180 MB) against cat of it, %d rounds, %s:\n", kRounds,
           pin.Describe().c_str());
    printf("  medians: vortsim %.2f ms, cat %.2f ms; with a one-record user file vortsim %.2f ms, cat %.2f ms\n",
           bench::Median(big_ms), bench::Median(cat_ms), bench::Median(tiny_ms), bench::Median(cat_tiny_ms));
    printf("  the run %.2f of cat (goal: at most %.1f): %s; the scan alone %.2f of cat; processor time %.2f of cat;\n"
           "  the run over one record %.2f of cat over it\n",
           run, kRunGoal, run <= kRunGoal ? "goal met" : "GOAL MISSED", bench::Median(scan_ratio),
           bench::Median(cpu_ratio), bench::Median(tiny_ratio));
    fflush(stdout);
    state.counters["run_vs_cat"] = run;
    state.counters["scan_vs_cat"] = bench::Median(scan_ratio);
    state.counters["cpu_vs_cat"] = bench::Median(cpu_ratio);
    state.counters["tiny_vs_cat"] = bench::Median(tiny_ratio);
    state.counters["goal_met"] = run <= kRunGoal;
  }
}

BENCHMARK(BM_VortsimScanAgainstCat)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vortane
