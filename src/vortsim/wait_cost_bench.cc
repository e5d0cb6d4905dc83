// What waiting costs the built vortane, run as a BBS runs it: `com1` linked to a
// pseudo-terminal that shows no carrier, in a fresh BBS folder whose caller has
// a complete local number, so the run goes straight to dialling back.
//
//  - A dial-back attempt that waits 30 seconds in silence (the goal: at most
//    0.03 s of processor time for the whole wait, 0.1% of one core, and at most
//    10 wake-ups a second, counted as the voluntary context switches of the
//    process over the wait).
//  - A result line ("BUSY") arriving during the wait, answered on the line with
//    the HANGUP string (the goal: within 10 ms).
//  - The peak memory of a run against a user file of 1,000,000 records, next to
//    one against a user file of one record (the goal: the same, a few megabytes).
//
// Each benchmark is one pass of whole runs in real time, so it is registered
// with one iteration; its figures are printed as plain lines and set as
// counters.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/user_record.h"
#include "platform/bench_support.h"
#include "platform/pty_test_support.h"
#include "core/records_bench_support.h"

extern char** environ;

namespace vortane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kWaitCpuGoalSeconds = 0.03;
constexpr double kWakeUpsGoalPerSecond = 10;
constexpr double kAnswerGoalMs = 10;
constexpr long kMemoryGrowthGoalKb = 4096;
// No run may take longer than this; one that does is stopped.
constexpr int kRunLimitSeconds = 180;

const char kDialCommand[] = "ATDT555-0134\r";
const char kBusyLine[] = "\r\nBUSY\r\n";
const char kHangUpAnswer[] = "ATH0\r";

double SecondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double CpuSeconds(const rusage& ru) {
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The processor time `pid` has used so far, from /proc (in clock ticks of
// 10 ms on most machines); -1 when it cannot be read.
double CpuSecondsSoFar(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
  std::vector<std::string> fields;
  size_t pos = paren + 2;
  while (pos < stat.size() && fields.size() < 13) {
    size_t end = stat.find(' ', pos);
    if (end == std::string::npos) end = stat.size();
    fields.push_back(stat.substr(pos, end - pos));
    pos = end + 1;
  }
  if (fields.size() < 13) return -1;
  double ticks = std::stod(fields[11]) + std::stod(fields[12]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A number field of /proc/PID/status ("VmHWM:", "voluntary_ctxt_switches:");
// -1 when it cannot be read.
long StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

// The peak resident memory of `pid` since it started the program (VmHWM), in
// KiB; -1 when it cannot be read. The ru_maxrss that wait4 gives for a child
// started with posix_spawn is no use here: it also holds the peak of the bench
// process itself, whose memory the child shared until the exec.
long PeakKbSoFar(pid_t pid) { return StatusField(pid, "VmHWM:"); }

// How many times `pid` has gone to sleep and been woken so far: each wait in
// poll() or a sleep that does not find its input already there is one.
long WakeUpsSoFar(pid_t pid) { return StatusField(pid, "voluntary_ctxt_switches:"); }

// A BBS folder (the working directory while it lives) whose caller JOHN DOE,
// (201)555-0134, has hung up: the number is local and dialled as 555-0134.
class BbsFolder {
 public:
  BbsFolder(const std::string& config, int64_t users) {
    ok_ = dir_.ok() && line_.ok() && symlink(line_.slave_path.c_str(), "com1") == 0 &&
          bench::WriteWholeFile("vortane.cfg", "AREA 201\r\n" + config) &&
          bench::WriteWholeFile("call1.msg", "Hello\r\n") &&
          bench::WriteWholeFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n") &&
          bench::WriteWholeFile("lastuser.bbs", bench::RecordBytes("JOHN DOE", "(201)555-0134", 1)) &&
          bench::WriteUserFile("user.bbs", users);
    if (ok_) bench::RawRead("user.bbs");  // the page cache warm
  }
  bool ok() const { return ok_; }
  int line() const { return line_.master; }

 private:
  bench::BenchDir dir_;
  testenv::PtyPair line_;
  bool ok_ = false;
};

// One run of the built vortane in the current directory, with standard input
// and output on /dev/null, as a BBS batch file with redirected output starts it.
// The bench plays the far side of the line.
class Run {
 public:
  explicit Run(int line) : line_(line) {
    char program[] = VORTANE_BIN;
    char* argv[] = {program, nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, VORTANE_BIN, &fa, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    start_ = Clock::now();
  }
  ~Run() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& line() const { return got_; }

  // Reads the line until `text` has arrived after offset `from`; true with the
  // offset just past it and the moment its last byte was read. False when the
  // run ended or the time limit passed first.
  bool WaitFor(const std::string& text, size_t from, size_t* past, Clock::time_point* when) {
    for (;;) {
      size_t at = got_.find(text, from);
      if (at != std::string::npos) {
        *past = at + text.size();
        *when = last_read_;
        return true;
      }
      if (ended_ || TimedOut()) return false;
      ReadLine(20);
      Reap(false);
    }
  }

  // Writes `bytes` on the line; the moment just before the write.
  Clock::time_point Write(const std::string& bytes) {
    Clock::time_point t = Clock::now();
    ssize_t n = write(line_, bytes.data(), bytes.size());
    (void)n;  // a failed write shows as an answer that never comes
    return t;
  }

  // Reads the line until the run ends; false when it had to be stopped.
  bool Finish() {
    while (!ended_) {
      if (TimedOut()) return false;
      ReadLine(20);
      Reap(false);
    }
    for (size_t had = 0; had != got_.size();) {  // what it wrote just before the end
      had = got_.size();
      ReadLine(20);
    }
    return WIFEXITED(status_);
  }

  int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  const rusage& usage() const { return usage_; }
  double seconds() const { return SecondsBetween(start_, end_); }

 private:
  bool TimedOut() {
    if (SecondsBetween(start_, Clock::now()) < kRunLimitSeconds) return false;
    kill(pid_, SIGKILL);
    Reap(true);
    return true;
  }
  void ReadLine(int ms) {
    pollfd p{line_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return;
    char buf[4096];
    ssize_t n = read(line_, buf, sizeof buf);
    if (n <= 0) return;
    last_read_ = Clock::now();
    got_.append(buf, static_cast<size_t>(n));
  }
  void Reap(bool block) {
    if (ended_ || pid_ <= 0) return;
    if (wait4(pid_, &status_, block ? 0 : WNOHANG, &usage_) == pid_) {
      ended_ = true;
      end_ = Clock::now();
    }
  }

  int line_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  rusage usage_{};
  std::string got_;
  Clock::time_point start_, end_, last_read_;
};

const char* Verdict(bool met) { return met ? "goal met" : "GOAL MISSED"; }

// The processor time of a whole no-carrier run and of the dial wait in it.
struct WaitFigures {
  bool ok = false;
  double run_cpu = 0;     // the whole run, from wait4
  double wait_cpu = -1;   // from /proc, between the dial command and ATH1M0
  double wait_seconds = 0;
  long run_wakeups = 0;   // the whole run, from wait4
  long wait_wakeups = -1; // from /proc, between the dial command and ATH1M0
  long peak_kb = -1;      // the program's peak resident memory, from /proc
};

WaitFigures NoCarrierRun(benchmark::State& state, const std::string& config, int64_t users) {
  WaitFigures f;
  BbsFolder folder(config, users);
  if (!folder.ok()) {
    state.SkipWithError("cannot set up the BBS folder");
    return f;
  }
  Run run(folder.line());
  if (!run.started()) {
    state.SkipWithError("cannot start vortane");
    return f;
  }
  size_t dialled = 0, closed = 0;
  Clock::time_point t_dial, t_close;
  if (!run.WaitFor(kDialCommand, 0, &dialled, &t_dial)) {
    state.SkipWithError(("no dial command on the line: " + run.line()).c_str());
    return f;
  }
  double cpu_at_dial = CpuSecondsSoFar(run.pid());
  long wakeups_at_dial = WakeUpsSoFar(run.pid());
  // Nothing goes to the modem after a silent dial wait until the end of the
  // run sends ATH1M0, half a second later.
  if (!run.WaitFor("ATH1M0\r", dialled, &closed, &t_close)) {
    state.SkipWithError("the dial wait did not end with ATH1M0");
    return f;
  }
  double cpu_at_close = CpuSecondsSoFar(run.pid());
  long wakeups_at_close = WakeUpsSoFar(run.pid());
  // The run waits five seconds after this, long after the duplicate scan.
  f.peak_kb = PeakKbSoFar(run.pid());
  if (!run.Finish() || run.exit_code() != 0) {
    state.SkipWithError("the run did not end with code 0");
    return f;
  }
  f.ok = true;
  f.run_cpu = CpuSeconds(run.usage());
  if (cpu_at_dial >= 0 && cpu_at_close >= 0) f.wait_cpu = cpu_at_close - cpu_at_dial;
  f.run_wakeups = run.usage().ru_nvcsw;
  if (wakeups_at_dial >= 0 && wakeups_at_close >= 0) f.wait_wakeups = wakeups_at_close - wakeups_at_dial;
  f.wait_seconds = SecondsBetween(t_dial, t_close);
  return f;
}

// A dial-back attempt that hears nothing for its whole WAIT of 30 seconds,
// against the same run with WAIT 0.
void BM_VortaneSilentDialWait(benchmark::State& state) {
  for (auto _ : state) {
    WaitFigures waiting = NoCarrierRun(state, "WAIT 30\r\nRETRY 0\r\n", 1);
    if (!waiting.ok) return;
    WaitFigures quick = NoCarrierRun(state, "WAIT 0\r\nRETRY 0\r\n", 1);
    if (!quick.ok) return;
    double wait_cpu = waiting.run_cpu - quick.run_cpu;
    double share = wait_cpu / waiting.wait_seconds * 100;
    // The wake-ups of the wait: those counted over it, or else the difference
    // of the two whole runs.
    long wakeups = waiting.wait_wakeups >= 0 ? waiting.wait_wakeups : waiting.run_wakeups - quick.run_wakeups;
    double per_second = static_cast<double>(wakeups) / waiting.wait_seconds;
    const bool cpu_met = wait_cpu <= kWaitCpuGoalSeconds;
    const bool wakeups_met = per_second <= kWakeUpsGoalPerSecond;
    printf("silent dial wait: %.1f s on the line (dial command to ATH1M0)\n", waiting.wait_seconds);
    printf("  processor time of the run with WAIT 30: %.3f s, with WAIT 0: %.3f s (wait4)\n", waiting.run_cpu,
           quick.run_cpu);
    printf("  processor time of the wait: %.3f s, %.3f%% of one core (goal: at most %.2f s): %s\n", wait_cpu, share,
           kWaitCpuGoalSeconds, Verdict(cpu_met));
    if (waiting.wait_cpu >= 0) {
      printf("  processor time between the dial command and ATH1M0: %.2f s (/proc, in clock ticks)\n",
             waiting.wait_cpu);
    }
    printf("  wake-ups of the wait: %ld, %.1f a second (voluntary context switches; goal: at most %.0f): %s\n",
           wakeups, per_second, kWakeUpsGoalPerSecond, Verdict(wakeups_met));
    printf("  wake-ups of the whole run with WAIT 30: %ld, with WAIT 0: %ld (wait4)\n", waiting.run_wakeups,
           quick.run_wakeups);
    fflush(stdout);
    state.counters["wait_s"] = waiting.wait_seconds;
    state.counters["wait_cpu_s"] = wait_cpu;
    state.counters["cpu_pct"] = share;
    state.counters["wakeups_per_s"] = per_second;
    state.counters["goal_met"] = cpu_met && wakeups_met;
  }
}

// BUSY during the wait, answered with ATH0: five busy attempts in one run
// (busy attempts are not charged against RETRY 1, and five of them end the
// dialling), the result line written at a different moment of each wait.
void BM_VortaneBusyAnswered(benchmark::State& state) {
  const int kAfterMs[] = {250, 1010, 1777, 3003, 4567};
  for (auto _ : state) {
    BbsFolder folder("WAIT 30\r\nRETRY 1\r\n", 1);
    if (!folder.ok()) {
      state.SkipWithError("cannot set up the BBS folder");
      return;
    }
    Run run(folder.line());
    if (!run.started()) {
      state.SkipWithError("cannot start vortane");
      return;
    }
    std::vector<double> ms;
    size_t pos = 0;
    for (int after : kAfterMs) {
      Clock::time_point t_dial, t_answer;
      if (!run.WaitFor(kDialCommand, pos, &pos, &t_dial)) {
        state.SkipWithError(("no dial command on the line: " + run.line()).c_str());
        return;
      }
      // Nothing else may arrive before the answer is looked for.
      usleep(static_cast<useconds_t>(after) * 1000);
      if (run.line().size() != pos) {
        state.SkipWithError(("unexpected bytes on the line during the wait: " + run.line().substr(pos)).c_str());
        return;
      }
      Clock::time_point t_busy = run.Write(kBusyLine);
      if (!run.WaitFor(kHangUpAnswer, pos, &pos, &t_answer)) {
        state.SkipWithError(("BUSY was not answered: " + run.line()).c_str());
        return;
      }
      ms.push_back(SecondsBetween(t_busy, t_answer) * 1000);
    }
    if (!run.Finish() || run.exit_code() != 0) {
      state.SkipWithError("the run did not end with code 0");
      return;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double min = sorted.front(), median = sorted[sorted.size() / 2], max = sorted.back();
    printf("BUSY answered with the HANGUP string, %zu times:", ms.size());
    for (double m : ms) printf(" %.3f", m);
    printf(" ms\n  min %.3f ms, median %.3f ms, max %.3f ms (goal: within %.0f ms): %s\n", min, median, max,
           kAnswerGoalMs, Verdict(max < kAnswerGoalMs));
    fflush(stdout);
    state.counters["min_ms"] = min;
    state.counters["median_ms"] = median;
    state.counters["max_ms"] = max;
    state.counters["goal_met"] = max < kAnswerGoalMs;
  }
}

// The peak memory of a run with WAIT 0 against a user file of one record and
// one of 1,000,000 records (180 MB), none of them a duplicate.
void BM_VortanePeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    WaitFigures tiny = NoCarrierRun(state, "WAIT 0\r\nRETRY 0\r\n", 1);
    if (!tiny.ok) return;
    WaitFigures big = NoCarrierRun(state, "WAIT 0\r\nRETRY 0\r\n", 1000000);
    if (!big.ok) return;
    if (tiny.peak_kb < 0 || big.peak_kb < 0) {
      state.SkipWithError("cannot read the peak memory from /proc");
      return;
    }
    long growth = big.peak_kb - tiny.peak_kb;
    printf("peak memory (VmHWM): %ld KiB with a user file of 1 record, %ld KiB with 1,000,000 records "
           "(180 MB)\n  growth %ld KiB (goal: at most %ld KiB): %s\n",
           tiny.peak_kb, big.peak_kb, growth, kMemoryGrowthGoalKb, Verdict(growth <= kMemoryGrowthGoalKb));
    fflush(stdout);
    state.counters["tiny_kb"] = static_cast<double>(tiny.peak_kb);
    state.counters["big_kb"] = static_cast<double>(big.peak_kb);
    state.counters["growth_kb"] = static_cast<double>(growth);
    state.counters["goal_met"] = growth <= kMemoryGrowthGoalKb;
  }
}

#define WHOLE_RUNS Iterations(1)->Unit(benchmark::kSecond)
BENCHMARK(BM_VortaneSilentDialWait)->WHOLE_RUNS;
BENCHMARK(BM_VortaneBusyAnswered)->WHOLE_RUNS;
BENCHMARK(BM_VortanePeakMemory)->WHOLE_RUNS;

}  // namespace
}  // namespace vortane
