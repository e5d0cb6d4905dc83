// What starting the program costs, measured from outside as whole processes:
// the built `vortane --version` against `cat --version` (the goal: at most 1.1
// of cat). Both load, answer one line and end, so the difference is what the
// program does before its first line of work: the dynamic loader mapping and
// binding its libraries, and its static initialisers.
//
// The two run one after the other, side by side in each of 101 rounds, both
// pinned to the processor the bench is on; the figure is the median over the
// rounds of the ratio in that round, so a round that the shared machine slows
// down slows both.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bench_support.h"

namespace vortane {
namespace {

constexpr int kRounds = 101;
constexpr double kVersionGoal = 1.1;

void BM_VortaneVersionAgainstCat(benchmark::State& state) {
  for (auto _ : state) {
    bench::BenchDir dir;
    if (!dir.ok()) {
      state.SkipWithError("cannot make a working folder");
      return;
    }
    const std::vector<std::string> vortane = {VORTANE_BIN, "--version"};
    const std::vector<std::string> cat = {"cat", "--version"};
    bench::PinnedHere pin;
    // A few rounds first, for the programs' own pages.
    for (int i = 0; i < 5; ++i) {
      if (!bench::RunProgram(dir.path(), vortane).ok || !bench::RunProgram(dir.path(), cat).ok) {
        state.SkipWithError("vortane --version or cat --version did not end with code 0");
        return;
      }
    }
    std::vector<double> ratio, vortane_ms, cat_ms;
    for (int i = 0; i < kRounds; ++i) {
      const bench::ProgramTiming v = bench::RunProgram(dir.path(), vortane);
      const bench::ProgramTiming c = bench::RunProgram(dir.path(), cat);
      if (!v.ok || !c.ok || c.seconds <= 0) {
        state.SkipWithError("vortane --version or cat --version did not end with code 0");
        return;
      }
      ratio.push_back(v.seconds / c.seconds);
      vortane_ms.push_back(v.seconds * 1000);
      cat_ms.push_back(c.seconds * 1000);
    }
    const double r = bench::Median(ratio);
    printf("vortane --version against cat --version, %d rounds, %s:\n", kRounds, pin.Describe().c_str());
    printf("  medians: vortane %.3f ms, cat %.3f ms; vortane %.2f of cat (goal: at most %.1f): %s\n",
           bench::Median(vortane_ms), bench::Median(cat_ms), r, kVersionGoal,
           r <= kVersionGoal ? "goal met" : "GOAL MISSED");
    fflush(stdout);
    state.counters["version_vs_cat"] = r;
    state.counters["goal_met"] = r <= kVersionGoal;
  }
}

BENCHMARK(BM_VortaneVersionAgainstCat)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortane
