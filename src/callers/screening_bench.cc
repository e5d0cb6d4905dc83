// What the screening costs as the BBS grows: the duplicate scan over a user file
// of up to 1,000,000 records against reading the same file with `cat` into
// /dev/null (the goal: at most 1.5 times that, with the numbers written as the
// caller's or in another shape), and the NUMBER.BAD check over a
// list of up to 1,000,000 lines, none matching, against reading every line of it
// through the DOS text reader (the goal: at most twice that, the same time per
// line at every size).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "callers/screening.h"
#include "platform/bench_support.h"
#include "platform/dos_text.h"

extern char** environ;

namespace vortane {
namespace {

// The caller's own name, which no user of the files below has.
NameField CallerName() {
  UserRecord r{};
  StoreText(&r, field::kName, "THE CALLER");
  return NameOf(r);
}

const char kUsers[] = "user.bbs";
const char kList[] = "number.bad";
const char kNumber[] = "(201)555-0134";

// `records` users, each with its own number and none with the caller's,
// written (AAA)EEE-NNNN, or with `dashes` AAA-EEE-NNNN.
std::string UserFile(int64_t records, bool dashes = false) {
  std::string all;
  all.reserve(static_cast<size_t>(records) * kRecordSize);
  UserRecord r;
  for (size_t i = 0; i < kRecordSize; ++i) r.bytes[i] = static_cast<uint8_t>('A' + i % 26);
  char text[40];
  for (int64_t i = 0; i < records; ++i) {
    snprintf(text, sizeof text, "USER NUMBER %lld", static_cast<long long>(i));
    StoreText(&r, field::kName, text);
    snprintf(text, sizeof text, dashes ? "%03d-%03d-%04d" : "(%03d)%03d-%04d", 300 + static_cast<int>(i % 600),
             200 + static_cast<int>(i / 10000 % 800), static_cast<int>(i % 10000));
    StoreText(&r, field::kPhone, text);
    all.append(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize);
  }
  return all;
}

// `lines` entries in the shapes an operator writes, none of them the caller's.
std::string BadList(int64_t lines) {
  std::string text;
  char line[40];
  for (int64_t i = 0; i < lines; ++i) {
    int exchange = 556 + static_cast<int>(i % 400);
    switch (i % 3) {
      case 0: snprintf(line, sizeof line, "(%03d)%03d-%04d\r\n", 300 + static_cast<int>(i % 600), exchange,
                       static_cast<int>(i % 10000)); break;
      case 1: snprintf(line, sizeof line, "(201)%03d-####\r\n", exchange); break;
      default: snprintf(line, sizeof line, "%03d-99\r\n", exchange); break;
    }
    text += line;
  }
  return text;
}

bool Setup(benchmark::State& state, const bench::BenchDir& dir, const char* name, const std::string& bytes) {
  if (!dir.ok() || !bench::WriteWholeFile(name, bytes)) {
    state.SkipWithError("cannot write the file");
    return false;
  }
  bench::RawRead(name);  // the page cache warm
  return true;
}

void Cat(const char* path) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  char cat[] = "cat";
  std::string file = path;
  char* argv[] = {cat, file.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "cat", &fa, nullptr, argv, environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&fa);
}

void BM_CatUserFile(benchmark::State& state) {
  bench::BenchDir dir;
  if (!Setup(state, dir, kUsers, UserFile(state.range(0)))) return;
  double s = bench::SecondsPerPass(state, [] { Cat(kUsers); });
  bench::SetBaseline("cat", state.range(0), s);
  bench::ReportPerItem(state, "ns_per_record", state.range(0), s);
}

// The scan over a user file whose numbers are written as the caller's, or
// with `dashes` in another shape, each then compared by its digits.
void ScanAgainstCat(benchmark::State& state, bool dashes) {
  bench::BenchDir dir;
  if (!Setup(state, dir, kUsers, UserFile(state.range(0), dashes))) return;
  const PhoneField number = MakePhoneField(kNumber);
  const NameField name = CallerName();
  std::vector<OtherUser> others;
  Fault fault;
  double s = bench::SecondsPerPass(state, [&] { fault = FindOtherUsers(number, name, kUsers, &others); });
  if (fault || !others.empty()) {
    state.SkipWithError("a duplicate where there is none");
    return;
  }
  bench::ReportPerItem(state, "ns_per_record", state.range(0), s);
  bench::ReportRatio(state, "vs_cat", "cat", state.range(0), s);
}

void BM_FindDuplicates(benchmark::State& state) { ScanAgainstCat(state, false); }
void BM_FindDuplicatesOtherShape(benchmark::State& state) { ScanAgainstCat(state, true); }

// Every line read through the DOS text reader, and nothing done with it.
void BM_PlainReadList(benchmark::State& state) {
  bench::BenchDir dir;
  if (!Setup(state, dir, kList, BadList(state.range(0)))) return;
  double s = bench::SecondsPerPass(state, [] { bench::ReadEveryLine(kList); });
  bench::SetBaseline("plain", state.range(0), s);
  bench::ReportPerItem(state, "ns_per_line", state.range(0), s);
}

void BM_CheckBadNumber(benchmark::State& state) {
  bench::BenchDir dir;
  if (!Setup(state, dir, kList, BadList(state.range(0)))) return;
  const PhoneField number = MakePhoneField(kNumber);
  bool bad = true;
  const NameField name = CallerName();
  double s = bench::SecondsPerPass(state, [&] { bad = CheckBadNumber(number, name).listed(); });
  if (bad) {
    state.SkipWithError("a bad number where there is none");
    return;
  }
  bench::ReportPerItem(state, "ns_per_line", state.range(0), s);
  bench::ReportRatio(state, "vs_plain", "plain", state.range(0), s);
}

#define USER_FILE_SIZES ArgName("records")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_CatUserFile)->USER_FILE_SIZES;
BENCHMARK(BM_FindDuplicates)->USER_FILE_SIZES;
BENCHMARK(BM_FindDuplicatesOtherShape)->USER_FILE_SIZES;
#define LIST_SIZES ArgName("lines")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_PlainReadList)->LIST_SIZES;
BENCHMARK(BM_CheckBadNumber)->LIST_SIZES;

}  // namespace
}  // namespace vortane
