// How TranslateNumber's cost grows with CALLXLAT.TXT: a table of 1,000, 10,000
// and 100,000 rules of which only the last applies, against reading every line
// of the same file through the DOS text reader (the goal: at most twice that,
// and the same time per rule at every size), and against a raw read() of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "callers/translate.h"
#include "platform/bench_support.h"
#include "platform/dos_text.h"

namespace vortane {
namespace {

const char kTable[] = "callxlat.txt";
const char kNumber[] = "(201)555-0134";
const char kDial[] = "9,555-0134";

// `rules` rules in the shapes an operator writes; none but the last applies to
// (201)555-0134, and many share its first characters.
std::string Rules(int64_t rules) {
  std::string text;
  char line[80];
  for (int64_t i = 0; i + 1 < rules; ++i) {
    int area = 300 + static_cast<int>(i % 600);      // never 201
    int exchange = 556 + static_cast<int>(i % 400);  // never 555
    int subscriber = static_cast<int>(i % 10000);
    if (subscriber == 134) subscriber = 135;
    switch (i % 4) {
      case 0:
        snprintf(line, sizeof line, "1-%03d- 9,1-%03d- $\r\n", area, area);
        break;
      case 1:
        snprintf(line, sizeof line, "1-%03d-%03d- 9,1-%03d-%03d- $ toll\r\n", area, exchange, area, exchange);
        break;
      case 2:
        snprintf(line, sizeof line, "1-201-%03d- 9,%03d-\r\n", exchange, exchange);
        break;
      default:
        snprintf(line, sizeof line, "  1-201-555-%04d   9,555-%04d  \r\n", subscriber, subscriber);
        break;
    }
    text += line;
  }
  text += "1-201-555- 9,555-\r\n";
  return text;
}

bool Setup(benchmark::State& state, const bench::BenchDir& dir) {
  if (!dir.ok() || !bench::WriteWholeFile(kTable, Rules(state.range(0)))) {
    state.SkipWithError("cannot write the table");
    return false;
  }
  return true;
}

void BM_RawRead(benchmark::State& state) {
  bench::BenchDir dir;
  if (!Setup(state, dir)) return;
  double s = bench::SecondsPerPass(state, [] { bench::RawRead(kTable); });
  bench::SetBaseline("raw", state.range(0), s);
  bench::ReportPerItem(state, "ns_per_rule", state.range(0), s);
}

// Every line read through the DOS text reader, and nothing done with it.
void BM_PlainRead(benchmark::State& state) {
  bench::BenchDir dir;
  if (!Setup(state, dir)) return;
  double s = bench::SecondsPerPass(state, [] { bench::ReadEveryLine(kTable); });
  bench::SetBaseline("plain", state.range(0), s);
  bench::ReportPerItem(state, "ns_per_rule", state.range(0), s);
  bench::ReportRatio(state, "vs_raw", "raw", state.range(0), s);
}

void BM_TranslateNumber(benchmark::State& state) {
  bench::BenchDir dir;
  if (!Setup(state, dir)) return;
  std::string dial;
  bool long_distance = false;
  double s = bench::SecondsPerPass(state, [&dial, &long_distance] {
    const Translation t = TranslateNumber(MakePhoneField(kNumber), NumberRules{});
    long_distance = t.distance.long_distance;
    dial = t.dial;
    benchmark::DoNotOptimize(dial);
  });
  if (dial != kDial || long_distance) {
    state.SkipWithError("the last rule was not the one applied");
    return;
  }
  bench::ReportPerItem(state, "ns_per_rule", state.range(0), s);
  bench::ReportRatio(state, "vs_plain", "plain", state.range(0), s);
  bench::ReportRatio(state, "vs_raw", "raw", state.range(0), s);
}

#define TABLE_SIZES ArgName("rules")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_RawRead)->TABLE_SIZES;
BENCHMARK(BM_PlainRead)->TABLE_SIZES;
BENCHMARK(BM_TranslateNumber)->TABLE_SIZES;

}  // namespace
}  // namespace vortane
