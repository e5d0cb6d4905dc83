// vortsim: a whole vortane run rehearsed against a simulated modem, caller and
// local keyboard, on the virtual clock, in the current folder with its real
// files. After the run it prints a short report; its exit code is the run's.
//
//   vortsim [--real-time] [--start "YYYY-MM-DD HH:MM:SS"] [--sent FILE]
//           [--transcript FILE] SCENARIO [SWITCH...]
//   vortsim --example DIR
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_info.h"
#include "console/write_fault.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/write_all.h"
#include "sim/scenario.h"
#include "sim/sim_keyboard.h"
#include "sim/sim_modem.h"
#include "sim/virtual_clock.h"
#include "vortane/exit.h"
#include "vortane/vortane.h"
#include "vortsim/example.h"
#include "vortsim/number_verdict.h"
#include "vortsim/run_report.h"

namespace {

using namespace vortane;

// sysexits.h (kExitUsage, 64, is every program's)
constexpr int kExitDataErr = 65;
constexpr int kExitNoInput = 66;
constexpr int kExitCantCreate = 73;
constexpr int kExitIoErr = 74;

const char* const kUsage =
    "usage: vortsim [--real-time] [--start \"YYYY-MM-DD HH:MM:SS\"] [--sent FILE] [--transcript FILE] "
    "SCENARIO [SWITCH...]\n"
    "       vortsim --number NUMBER [SWITCH...]\n"
    "       vortsim --example DIR\n"
    "       vortsim --help | /? | --version\n";

const char* const kHelp =
    "Rehearses a vortane run in the current folder, with its real configuration,\n"
    "records, message files and log, against the simulated modem, caller and\n"
    "local keyboard that the SCENARIO file describes. The SWITCHes (/D, /E, /Pn,\n"
    "/Tn) are vortane's command line; a SWITCH beginning with - is refused (code\n"
    "64). After the run a short report is printed; the exit code is the run's.\n"
    "\n"
    "  --real-time        pace the simulated clock to the wall clock, so the\n"
    "                     screen can be watched\n"
    "  --start \"YYYY-MM-DD HH:MM:SS\"\n"
    "                     the date and time the run starts at (default: now)\n"
    "  --sent FILE        write every byte the program sent to the line\n"
    "  --transcript FILE  write the timestamped transcript of the line\n"
    "  --number NUMBER    say, step by step, what the screening of this folder\n"
    "                     would do with NUMBER as the caller's number; nothing\n"
    "                     is run or written, and the exit code is the verdict\n"
    "  --example DIR      write the example BBS folder into the new folder DIR\n"
    "                     and say how to rehearse its call-back there\n"
    "  --help, /?         show this text\n"
    "  --version          show the version\n"
    "\n"
    "The run writes the records and the log: rehearse in a copy of the BBS folder.\n"
    "The scenario grammar is in vortsim(1) and in the sysop's guide (guide.md).\n";

struct Options {
  bool real_time = false;
  bool has_start = false;
  DosDateTime start;
  std::string sent;
  std::string transcript;
  std::string scenario;
  std::vector<std::string> switches;
};

// What the end of the rehearsal needs: the simulated line and the files asked
// for.
struct Rehearsal {
  VirtualClock* clock = nullptr;
  SimModem* modem = nullptr;
  const Scenario* scenario = nullptr;
  int sent_fd = -1;
  std::string sent_path;
  int transcript_fd = -1;
  std::string transcript_path;
};

void Say(int fd, const std::string& text) { WriteAll(fd, text); }


bool Digits(const std::string& s, size_t at, size_t n, int* value) {
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *value = v;
  return true;
}

// "YYYY-MM-DD HH:MM:SS", a real date of the years a PC clock can hold.
bool ParseDateTime(const std::string& s, DosDateTime* out) {
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return false;
  DosDateTime t;
  if (!Digits(s, 0, 4, &t.year) || !Digits(s, 5, 2, &t.month) || !Digits(s, 8, 2, &t.day) ||
      !Digits(s, 11, 2, &t.hour) || !Digits(s, 14, 2, &t.minute) || !Digits(s, 17, 2, &t.second)) {
    return false;
  }
  if (t.year < 1980 || t.year > 2107 || t.month < 1 || t.month > 12) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  int days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
  if (t.day < 1 || t.day > days || t.hour > 23 || t.minute > 59 || t.second > 59) return false;
  *out = t;
  return true;
}


int Usage(const std::string& why) {
  Say(STDERR_FILENO, "vortsim: " + why + "\n" + kUsage);
  return kExitUsage;
}

void SayHelp() { Say(STDOUT_FILENO, std::string(kUsage) + "\n" + kHelp); }

// The SWITCHes are vortane's; one that begins with "-" (--check-port, a
// mistyped option) is no rehearsal of a run. 64 with the usage, else -1.
int RefuseOptionSwitch(const std::vector<std::string>& switches) {
  for (const std::string& s : switches)
    if (s[0] == '-') return Usage("the SWITCHes are vortane's /D, /E, /Pn and /Tn, not " + s);
  return -1;
}

// Reads the command line into `*opt`. Returns -1 to go on, otherwise the exit
// code to end with at once.
int ParseCommandLine(int argc, char** argv, Options* opt) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--help") {
      SayHelp();
      return 0;
    }
    if (arg == "--version") {
      Say(STDOUT_FILENO, "vortsim 2.01\n");
      return 0;
    }
    if (arg == "--real-time") {
      opt->real_time = true;
      continue;
    }
    // The options with a value, as "--start VALUE" or "--start=VALUE".
    std::string name = arg.substr(0, arg.find('='));
    if (name != "--start" && name != "--sent" && name != "--transcript") return Usage("unknown option " + arg);
    std::string value;
    if (name.size() < arg.size()) {
      value = arg.substr(name.size() + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Usage(name + " needs a value");
    }
    if (name == "--start") {
      if (!ParseDateTime(value, &opt->start)) {
        return Usage("--start \"" + value + "\" is not a date and time as \"YYYY-MM-DD HH:MM:SS\"");
      }
      opt->has_start = true;
    } else if (value.empty()) {
      return Usage(name + " needs a file name");
    } else if (name == "--sent") {
      opt->sent = value;
    } else {
      opt->transcript = value;
    }
  }
  if (i >= argc) return Usage("the scenario file is missing");
  opt->scenario = argv[i++];
  for (; i < argc; ++i) opt->switches.push_back(argv[i]);
  return RefuseOptionSwitch(opt->switches);
}

int CreateOutput(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
}

// The end of the run, after the restore hooks have put the terminal back: the
// files asked for, the report, and the run's exit code.
[[noreturn]] void Finish(const Rehearsal& r, const Console& console, const WatchedLines& watched, int code,
                         const RunOutcome& run) {
  int exit_code = code;
  auto save = [&](int fd, const std::string& path, const std::string& bytes) {
    if (fd < 0) return;
    if (!WriteAll(fd, bytes) || close(fd) != 0) {
      Say(STDERR_FILENO, "vortsim: cannot write " + path + ": " + strerror(errno) + "\n");
      exit_code = kExitIoErr;
    }
  };
  save(r.sent_fd, r.sent_path, r.modem->SentText());
  save(r.transcript_fd, r.transcript_path, r.modem->Dump());
  RunFacts facts =
      GatherRunFacts(code, console, watched, run.info_file, run.first_read, *r.modem, r.clock->ElapsedMs());
  facts.unused_lines = UnusedScenarioLines(*r.scenario, *r.modem);
  Say(STDOUT_FILENO, RunReport(facts));
  fflush(nullptr);
  EndAsStopSignalAsks();  // Ctrl-\ ends vortsim by the signal, after the report
  _exit(exit_code);
}

}  // namespace

int main(int argc, char** argv) {
  // The rehearsal reads the BBS's records, passwords and all, as a run does.
  KeepMemoryPrivate();
  // The DOS way of asking for help, wherever it stands.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "/?") {
      SayHelp();
      return 0;
    }
  }
  if (argc >= 2 && std::string(argv[1]) == "--number") {
    int refused = RefuseOptionSwitch(std::vector<std::string>(argv + std::min(argc, 3), argv + argc));
    if (refused >= 0) return refused;
    // What the reading of vortane.cfg shows, stamped on the system's clock.
    static RealClock real_clock;
    static Console console;
    console.clock = &real_clock;
    Fault stop;
    const int code = NumberVerdictMain(console, argc, argv, &stop);
    // A failed write to the log, the trace or the console ends it as it ends
    // a run.
    if (stop || KeptWriteFault(console)) EndProcessAs(console, EndRun(console, stop));
    return code;
  }
  int example = AnswerExampleRequest(argc, argv);
  if (example >= 0) return example;
  Options opt;
  int early = ParseCommandLine(argc, argv, &opt);
  if (early >= 0) return early;

  Scenario scenario;
  std::string error;
  switch (LoadScenario(opt.scenario, &scenario, &error)) {
    case ScenarioLoad::kOk: break;
    case ScenarioLoad::kCannotOpen:
      Say(STDERR_FILENO, "vortsim: cannot open " + opt.scenario + ": " + error + "\n");
      return kExitNoInput;
    case ScenarioLoad::kBadScenario:
      Say(STDERR_FILENO, error + "\n");
      return kExitDataErr;
  }

  Rehearsal r;
  if (!opt.sent.empty()) {
    r.sent_path = opt.sent;
    r.sent_fd = CreateOutput(opt.sent);
    if (r.sent_fd < 0) {
      Say(STDERR_FILENO, "vortsim: cannot create " + opt.sent + ": " + strerror(errno) + "\n");
      return kExitCantCreate;
    }
  }
  if (!opt.transcript.empty()) {
    r.transcript_path = opt.transcript;
    r.transcript_fd = CreateOutput(opt.transcript);
    if (r.transcript_fd < 0) {
      Say(STDERR_FILENO, "vortsim: cannot create " + opt.transcript + ": " + strerror(errno) + "\n");
      return kExitCantCreate;
    }
  }

  // The rehearsal starts at the time given, or at the system's time now.
  static VirtualClock clock(opt.has_start ? opt.start : RealClock().Now());
  static SimModem modem(clock);
  static SimKeyboard keyboard(clock);
  InstallScenario(scenario, &modem, &keyboard);
  r.clock = &clock;
  r.modem = &modem;
  r.scenario = &scenario;
  // The run's console, on the virtual clock: the log's stamps and the
  // terminal's waits read it. It lives until the process ends.
  static Console console;
  console.clock = &clock;
  static WatchedLines watched;
  WatchLogLines(console, &watched);
  // A run that would never end is stopped through the exit routine once it
  // has gone on for too long. The limit is the rehearsal's own, not a fault
  // of the run: the clock event asks for a stop, which the run's waits return
  // as they return a stop signal's, and the run ends with the limit's code.
  clock.At(kRehearsalLimitMs, [] { RequestStop(kRehearsalLimitExitCode); });
  if (opt.real_time) clock.set_real_time(true);

  std::vector<const char*> args;
  args.push_back("vortane");
  for (const std::string& s : opt.switches) args.push_back(s.c_str());
  const RunOutcome run =
      RunVortane(console, static_cast<int>(args.size()), args.data(), Line{&modem, &clock, &keyboard, &console});
  Finish(r, console, watched, CloseProcessAs(console, run), run);
}
