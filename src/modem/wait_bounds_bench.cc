// How soon a polling loop sees what happens on the line, in real time: the wait
// for the caller's ENTER (TimedReceive) on a pseudo-terminal line with the real
// clock, ended by a CR from the far end (the goal: within 10 ms of its
// arrival) or by the loss of the carrier (the goal: within 100 ms). The moments
// are spread over a quarter of a second, so they fall everywhere among the
// wait's looks at the carrier; the figures are the minimum, median and maximum
// of the trials.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "modem/line.h"
#include "modem/pty_line_test_support.h"
#include "platform/clock.h"

namespace vortane {
namespace {

constexpr int kTrials = 25;

// Milliseconds from each happening to the end of the wait.
std::vector<double> Trials(testenv::PtyLine& line, bool byte) {
  // Nothing opens the console's files here: the wait writes nothing.
  Console console;
  console.clock = &line.clock();
  std::vector<double> ms;
  for (int i = 0; i < kTrials; ++i) {
    line.set_carrier(true);
    // 20 to 270 ms in, spread so that they fall everywhere among the looks.
    testenv::HappeningAfter happening(20 + i * 97 % 250, [&line, byte] {
      if (byte) {
        line.Arrive("\r");
      } else {
        line.set_carrier(false);
      }
    });
    (void)TimedReceive(Line{&line, &line.clock(), nullptr, &console}, '\r', 30);  // no stop comes here
    ms.push_back(happening.Seen());
  }
  return ms;
}

void Report(benchmark::State& state, const char* what, const char* key, std::vector<double> ms, double goal_ms) {
  std::sort(ms.begin(), ms.end());
  const double min = ms.front(), median = ms[ms.size() / 2], max = ms.back();
  const bool met = min >= 0 && max < goal_ms;
  printf("%s, %zu times: min %.3f ms, median %.3f ms, max %.3f ms (goal: within %.0f ms): %s\n", what, ms.size(),
         min, median, max, goal_ms, met ? "goal met" : "GOAL MISSED");
  fflush(stdout);
  state.counters[std::string(key) + "_median_ms"] = median;
  state.counters[std::string(key) + "_max_ms"] = max;
  state.counters[std::string(key) + "_goal_met"] = met;
}

void BM_WaitSeesByteAndCarrierLoss(benchmark::State& state) {
  for (auto _ : state) {
    testenv::PtyLine line;
    if (!line.ok() || !line.Open()) {
      state.SkipWithError("cannot open a pseudo-terminal line");
      return;
    }
    Report(state, "a CR from the caller ends the wait", "byte", Trials(line, true), 10);
    Report(state, "a lost carrier ends the wait", "carrier", Trials(line, false), 100);
    line.Release();
  }
}

BENCHMARK(BM_WaitSeesByteAndCarrierLoss)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vortane
