// The screening steps run on one number, with what they note printed.
#include "vortsim/number_verdict.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "callers/number_way.h"
#include "callers/record_files.h"
#include "config/settings.h"
#include "modem/dial_back.h"
#include "platform/dos_names.h"
#include "platform/process.h"
#include "vortane/fresh_state.h"
#include "core/exit_codes.h"

namespace vortane {
namespace {

const char* const kPlaceholder = "(NO LAST CALLER)";

// Where a run would stop before it screens the number, as a run checks in
// its order: the port, then the last-caller file, read and then writable.
// The run's exit code and why; 0 when the run would go on.
int SetUpFault(Console& console, Port port, const std::string& info, bool have_caller, int caller_err,
               std::string* why) {
  if (!port.supported()) {
    *why = "only COM1 and COM2 are supported (port " + std::to_string(port.number()) + ")";
    return kExitNoPort;
  }
  const std::string path = LastCallerPath(info);
  if (!have_caller) {
    *why = path + (caller_err == ENOENT ? " not found" : ": " + NoCallerReason(caller_err));
    return kExitNoLastCaller;
  }
  if (Fault unwritable = CheckCallerWritable(console, info)) {
    *why = "I/O error on " + unwritable.file + ": " + strerror(unwritable.err) +
           " (the record could not be written back)";
    return kIoErrorExitCode;
  }
  return kExitNormal;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Hands `fault` to `*stop`, after the notes it holds already; the code the
// process ends with.
int Stopped(const Fault& fault, Fault* stop) {
  if (stop) {
    Fault noted = fault;
    noted.notes.insert(noted.notes.begin(), stop->notes.begin(), stop->notes.end());
    *stop = noted;
  }
  return fault.kind == Fault::kIoError ? kIoErrorExitCode : fault.code;
}

}  // namespace

int NumberVerdict(Console& console, const std::string& number, const std::vector<std::string>& switches,
                  std::string* report, Fault* stop) {
  std::vector<const char*> args{"vortane"};
  for (const std::string& s : switches) args.push_back(s.c_str());
  Options options;
  Configuration config;
  const Fault read = FreshSettings(console, static_cast<int>(args.size()), args.data(), &options, &config);
  // What the reader named goes to standard error if the rehearsal ends as a
  // run does.
  if (stop) stop->notes = config.notes;
  if (read) return Stopped(read, stop);

  std::string& out = *report;
  UserRecord caller{};
  int caller_err = 0;
  bool have_caller = false;
  if (Fault fault = PeekCaller(config.settings.info_file, &caller, &have_caller, &caller_err)) return Stopped(fault, stop);
  if (!have_caller) {
    caller = UserRecord{};
    StoreText(&caller, field::kName, kPlaceholder);
  }
  std::string fault;
  const int fault_code = SetUpFault(console, config.port, config.settings.info_file, have_caller, caller_err, &fault);
  const std::string name = FieldText(caller, field::kName);
  // The run reads the number from the record's 15-character field.
  const PhoneField as_stored = MakePhoneField(number);
  out += "Caller: " + name + "\n";
  out += "Stored number: " + Quoted(FieldText(as_stored)) + "\n";

  const NumberRules rules = NumberRulesOf(config.settings, options.task_hex);
  const NumberWay way = WalkNumber(as_stored, NameOf(caller), rules);
  // A table that is there but cannot be read stops vortsim as it stops a run.
  if (way.fault()) return Stopped(way.fault(), stop);
  const PhoneField& stored = way.repaired;
  const bool complete = way.well_formed();
  if (way.read_back) {
    out += "Repaired: " + FieldText(stored) + " (read back from its dial form with TRANSLAT.TXT)\n";
  } else if (way.rebuilt) {
    out += "Repaired: " + FieldText(stored) + " (rebuilt from its digits)\n";
  } else if (complete) {
    out += "Repaired: not needed, " + FieldText(stored) + " passes as it is\n";
  } else {
    out += "Repaired: cannot be repaired; the caller would be asked to type the number again\n";
  }

  const bool bad = way.bad.listed();
  if (bad) {
    out += "Bad-number list: NUMBER.BAD line " + std::to_string(way.bad.line) + " matches: " +
           Quoted(way.bad.text) + "\n";
  } else {
    out += "Bad-number list: not listed\n";
  }
  const bool duplicate = !way.duplicates.empty();
  if (bad) {
    out += "Duplicates: not looked for (the bad number ends the run first)\n";
  } else if (duplicate) {
    out += "Duplicates:";
    for (const OtherUser& u : way.duplicates) {
      // Appended piece by piece: GCC 12 at -O3 takes " " + text for an
      // overlapping copy and stops the Release build.
      out += ' ';
      out += Quoted(u.name);
      out += " (record ";
      out += std::to_string(u.record);
      out += ')';
    }
    out += "\n";
  } else if (access(HostPath(rules.user_file).c_str(), F_OK) != 0) {
    out += "Duplicates: not looked for, " + rules.user_file + " not found\n";
  } else {
    out += "Duplicates: none in " + rules.user_file + "\n";
  }

  const Translation& t = way.translation;
  const std::string& dial = t.dial;
  if (complete) {
    if (t.rule.table.empty()) {
      out += "Translation: no CALLXLAT.TXT and no TRANSLAT.TXT; the area code decides\n";
    } else if (t.rule.line == 0) {
      out += "Translation: " + t.rule.table + ", no line applies\n";
    } else {
      out += "Translation: " + t.rule.table + " line " + std::to_string(t.rule.line) + " applies: " +
             Quoted(t.rule.text) + "\n";
    }
    out += "Dial string: " + (dial.empty() ? std::string("(none)") : dial) + "\n";
    out += "Distance: " + t.distance.why + (rules.call_ld ? " (LD is on)" : " (LD is off)") + "\n";
  } else {
    out += "Translation: none until the caller has typed a complete number\n";
  }

  int code = kExitNormal;
  std::string outcome;
  if (fault_code != kExitNormal) {
    // The steps above still tell what the tables make of the number.
    code = fault_code;
    outcome = "the run stops before it screens the number: " + fault;
  } else if (bad) {
    code = kExitBadNumber;
    outcome = "the number is listed as bad: BADNBR.TXT, hang-up";
  } else if (duplicate) {
    code = kExitDuplicate;
    outcome = "another user has the number: hang-up";
  } else if (!complete) {
    outcome = "the caller would be asked for the number; nothing is dialled without an answer";
  } else if (t.distance.long_distance && !rules.call_ld) {
    code = kExitLongDistance;
    outcome = "long distance and LD is off: SORRY.MSG, hang-up";
  } else if (std::string why = NotDialledBecause(dial); !why.empty()) {
    outcome = why;
  } else {
    outcome = "calls back: " + config.settings.dial_string + dial;
  }
  out += "Outcome: exit code " + std::to_string(code) + ", " + outcome + "\n";
  return code;
}

int NumberVerdictMain(Console& console, int argc, char** argv, Fault* stop) {
  if (argc < 3) {
    const std::string usage = "vortsim: --number needs a NUMBER\nusage: vortsim --number NUMBER [SWITCH...]\n";
    if (write(STDERR_FILENO, usage.data(), usage.size()) < 0) return 64;
    return 64;
  }
  std::vector<std::string> switches(argv + 3, argv + argc);
  std::string report;
  int code = NumberVerdict(console, argv[2], switches, &report, stop);
  if (stop && *stop) return code;
  size_t done = 0;
  while (done < report.size()) {
    ssize_t n = write(STDOUT_FILENO, report.data() + done, report.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return code;
}

}  // namespace vortane
