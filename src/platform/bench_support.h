// Support for the benchmarks (NAME_bench.cc, run by `make bench`): a temporary
// working directory for the files a benchmark generates, the time of one pass
// of a benchmark loop, ratios against a baseline measured on the same file, and
// whole programs timed from outside, pinned to one processor.
//
// A benchmark file registers its baselines (a plain read of the file) before
// the benchmarks compared with them; Google Benchmark runs them in that order.
//
//   void BM_PlainRead(benchmark::State& state) {
//     bench::BenchDir dir;
//     WriteTheFile(state.range(0));
//     double s = bench::SecondsPerPass(state, [] { ReadEveryLine(); });
//     bench::SetBaseline("plain", state.range(0), s);
//   }
//   void BM_Step(benchmark::State& state) {
//     ...
//     double s = bench::SecondsPerPass(state, [] { TheStep(); });
//     bench::ReportRatio(state, "vs_plain", "plain", state.range(0), s);
//   }
//   BENCHMARK(BM_PlainRead)->Arg(10000);
//   BENCHMARK(BM_Step)->Arg(10000);
//
// Header only; benchmarks are not part of the programs.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_text.h"

extern char** environ;

namespace vortane::bench {

// A fresh directory under the system's temporary folder, the working directory
// while it lives; removed with everything in it afterwards.
class BenchDir {
 public:
  BenchDir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / "vortane-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return;
    dir_ = tmpl;
    old_cwd_ = std::filesystem::current_path(ec);
    std::filesystem::current_path(dir_, ec);
  }
  ~BenchDir() {
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(old_cwd_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
  bool ok() const { return !dir_.empty(); }
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
  std::filesystem::path old_cwd_;
};

// Writes `bytes` to `path`; false on any failure.
inline bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0 && done == bytes.size();
}

// Reads the file at `path` with read() in 1 MiB blocks and drops what it reads:
// the least that reading a file can cost. Returns the bytes read.
inline size_t RawRead(const std::string& path) {
  static std::vector<char> block(1 << 20);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t total = 0;
  for (;;) {
    ssize_t n = read(fd, block.data(), block.size());
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  close(fd);
  benchmark::DoNotOptimize(total);
  return total;
}

// Reads every line of the file through the DOS text reader and does nothing
// with them: the least that any step looking at every line must do.
inline void ReadEveryLine(const char* dos_name) {
  DosTextFile f;
  if (!DosTextOpen(&f, dos_name)) return;
  std::string line;
  while (NextLine(&f, &line)) benchmark::DoNotOptimize(line.data());
  DosTextClose(&f);
}

// Runs the benchmark loop with `pass` as its body and returns the wall-clock
// seconds of one pass, measured the same way for every benchmark so that their
// ratios are fair.
template <typename Pass>
double SecondsPerPass(benchmark::State& state, Pass&& pass) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) pass();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return state.iterations() > 0 ? took.count() / static_cast<double>(state.iterations()) : 0.0;
}

// Seconds per pass of the baselines measured so far, by name and size.
inline std::map<std::string, double>& Baselines() {
  static std::map<std::string, double> baselines;
  return baselines;
}

inline std::string BaselineKey(const std::string& name, int64_t size) {
  return name + "/" + std::to_string(size);
}

// Records a baseline; the last run of a benchmark (the one reported) wins.
inline void SetBaseline(const std::string& name, int64_t size, double seconds) {
  Baselines()[BaselineKey(name, size)] = seconds;
}

// Sets the counter `counter` to `seconds` divided by the baseline of that name
// and size (not set when the baseline was not run, as under a filter).
inline void ReportRatio(benchmark::State& state, const std::string& counter, const std::string& name,
                        int64_t size, double seconds) {
  auto it = Baselines().find(BaselineKey(name, size));
  if (it == Baselines().end() || it->second <= 0) return;
  state.counters[counter] = seconds / it->second;
}

// Sets the counter `counter` to the nanoseconds per item (line, record) of one
// pass: flat across sizes when the cost is linear in the size.
inline void ReportPerItem(benchmark::State& state, const std::string& counter, int64_t items,
                          double seconds) {
  if (items > 0) state.counters[counter] = seconds * 1e9 / static_cast<double>(items);
}

// One run of a whole program.
struct ProgramTiming {
  bool ok = false;         // it ran and ended with code 0
  double seconds = 0;      // wall clock, from the start to the reaping
  double cpu_seconds = 0;  // user and system time, from wait4
};

// Runs `argv` (looked up on PATH) in folder `dir`, its input from /dev/null
// and its output into /dev/null.
inline ProgramTiming RunProgram(const std::string& dir, std::vector<std::string> argv) {
  ProgramTiming t;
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

// The median of `v` (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Pins this process, and so the programs it starts, to the processor it is on
// (as `taskset -c` would, by the affinity they inherit); the old affinity
// comes back when it goes.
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
  // "pinned to processor 3", or "not pinned".
  std::string Describe() const { return pinned_ ? "pinned to processor " + std::to_string(cpu_) : "not pinned"; }

 private:
  cpu_set_t old_{};
  int cpu_ = -1;
  bool pinned_ = false;
};

}  // namespace vortane::bench
