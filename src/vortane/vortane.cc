// Start-up in its fixed order, the callback run, and the end of the run.
#include "vortane/vortane.h"

#include <string.h>
#include <unistd.h>

#include <memory>

#include "config/reader.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/log.h"
#include "console/program_info.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "console/write_fault.h"
#include "conversation/messages.h"
#include "modem/dial_back.h"
#include "modem/line.h"
#include "modem/line_port.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/errorlevel_program.h"
#include "platform/process.h"
#include "platform/serial_device.h"
#include "platform/serial_port.h"
#include "platform/write_all.h"
#include "vortane/callback.h"
#include "vortane/check_config.h"
#include "vortane/check_port.h"
#include "vortane/command_line.h"
#include "vortane/consoles.h"
#include "vortane/exit.h"
#include "vortane/fresh_state.h"
#include "vortane/held_hosts.h"
#include "vortane/usage.h"

namespace vortane {
namespace {

const char* const kOnlyCom1Com2 = "Sorry but only Com1 and Com2 are supported. ABORTING!";
const char* const kNoDriver = "It seems a fossil isn't loaded.. Aborting operations..";

// The real serial device of `port`, on the run's `clock` (whose idle waits it
// wakes), kept by the way out. With /H (`hold`) the host is held off it from
// here on.
SerialPort* RealPort(Console& console, Clock& clock, Port port, bool hold, WayOut* way_out) {
  way_out->device = std::make_unique<SerialDevice>(port.index, clock);
  if (hold) HoldHostsOffLine(console, &way_out->held, way_out->device->path());
  return way_out->device.get();
}

// A long option that is known but that nothing here acts on ends the program
// as an unknown one does: an option never starts a run. True when one was
// refused.
bool RefuseOptionWithoutWork(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    WriteAll(STDERR_FILENO, std::string("vortane: ") + argv[i] + " is not available in this version\n");
    return true;
  }
  return false;
}

// /E: the errorlevel program holds 255 from now until the run ends. When it
// cannot be written the run goes on, and says so on standard error and, once
// it is open, in the log.
void StartErrorlevelProgram(Console& console, const Options& options, ErrorlevelProgram* kept, EndNotes* notes) {
  std::string why;
  const std::string path = options.errorlevel_program ? HostPath(ErrorlevelProgramName(options.task_tag)) : "";
  if (KeepErrorlevelProgram(path, kept, &why)) return;
  notes->push_back(why);
  LogLater(console, " " + why);
}

// The run from its start-up to its end, and the fault it ends with. The
// lines for standard error of the steps that went on are gathered in
// `*notes`, in order; a fault carries its own. `*run_end` gets what the
// callback run came to, however it ended.
// What the way out must put right is kept in `*way_out`, the errorlevel
// program to write with the code in `*errorlevel`.
Fault StartAndRun(Console& console, int argc, const char* const* argv, const Line& given, WayOut* way_out,
                  ErrorlevelProgram* errorlevel, EndNotes* notes, CallbackEnd* run_end) {
  // The line is made here: the port, clock and keyboard the run was given,
  // and for each one it was not given the real one (the clock: the
  // console's), and the run's console.
  Line line = given;
  line.console = &console;
  const bool real_line = !line.port;
  if (!line.clock) line.clock = console.clock;
  StartConsoles(console, real_line, &way_out->consoles, &line.keyboard);
  SelectWindow(console, kFullScreen);
  ClearWindow(console);
  FreshRunState(console);
  // Until vortane.cfg is read, the last-caller file is the one it names by
  // default.
  *run_end = CallbackEnd{};
  run_end->info_file = Settings{}.info_file;

  const Options options = ParseCommandLine(argc, argv);
  if (real_line) SettleHold(console, options.hold_host, &way_out->consoles, &line.keyboard);
  StartErrorlevelProgram(console, options, errorlevel, notes);
  if (options.debug) {
    if (Fault fault = OpenTrace(console)) return fault;
  }
  Configuration config;
  const Fault read = ReadSettings(console, ReadRequestOf(options), &config);
  notes->insert(notes->end(), config.notes.begin(), config.notes.end());
  if (read) return read;
  UseLogSettings(console, config.log);
  run_end->info_file = config.settings.info_file;
  const Port port = config.port;
  if (real_line) SettleConsoles(console, port, options.hold_host, &way_out->consoles, &line.keyboard);
  if (Fault fault = OpenLog(console)) return fault;
  if (!config.log.shared_log)
    LogLine(console, std::string(" =-=-=-=-=-=-= Vortane  ") + "v2.01\xEE" + " =-=-=-=-=-=-=");
  LogHeldLines(console);

  if (!port.supported()) {
    TraceWrite(console, kOnlyCom1Com2);
    StatusWrite(console, std::string(kOnlyCom1Com2) + "\n\r");
    LogLine(console, std::string(" ") + kOnlyCom1Com2);
    return EndsWithCode(kExitNoPort);
  }

  // Nothing is opened once the run must end (a failed write, a stop).
  if (Fault fault = PendingFault(console)) return fault;
  if (real_line) line.port = RealPort(console, *line.clock, port, options.hold_host, way_out);
  const bool opened = LineOpen(line);
  // How the device's lock went: taken, left to the BBS that holds it, a stale
  // one removed, or a lock folder that cannot be written.
  for (const std::string& note : line.port->OpenNotes()) TraceWrite(console, note);
  if (!opened) {
    // Straight to the console, where the configuration reader left the cursor.
    ConsoleWrite(console, std::string(kNoDriver) + "\r\n");
    LogLine(console, std::string(" ") + kNoDriver);
    // Which device was tried and why it failed: a missing link, a wrong
    // device and missing permissions look alike otherwise.
    std::string why = line.port->OpenFailure();
    if (why.empty()) return EndsWithCode(kExitNoPort);
    TraceWrite(console, why);
    return WithNote(EndsWithCode(kExitNoPort), why);
  }
  way_out->line = LineToRestore{true, line.port, line.clock, false};
  // A line used without a lock is the sysop's to know of, not only the trace's.
  const std::string warning = line.port->OpenWarning();
  if (!warning.empty()) {
    LogLine(console, " " + warning);
    notes->push_back(warning);
  }
  TraceWrite(console, std::to_string(port.index) + "   (port)");
  SelectWindow(console, kFullScreen);
  DrawScreen(console);
  ClearBuffers(line, false);

  if (Fault fault = PendingFault(console)) return fault;
  if (Fault fault = CallbackSequence(line, config.settings, options.task_hex, run_end, &way_out->line.dialled))
    return fault;
  return EndOfRun(line, *run_end, config.settings.hang_up_string);
}

}  // namespace

RunOutcome RunVortane(Console& console, int argc, const char* const* argv, const Line& given, WayOut* way_out) {
  WayOut own;
  WayOut* out = way_out ? way_out : &own;
  if (auto code = AnswerInfoRequest(argc, argv, "vortane", kVortaneUsage, kVortaneOptions)) return EndsWith(*code);
  // The two checks are run one at a time: asked together, neither runs.
  if (WantsPortCheck(argc, argv) && WantsConfigCheck(argc, argv)) {
    WriteAll(STDERR_FILENO, std::string("vortane: --check-port and --check-config are run one at a time\n") +
                                kVortaneUsage);
    return EndsWith(kExitUsage);
  }
  if (WantsPortCheck(argc, argv))
    return WithPortNotes(CheckPort(console, given.clock ? *given.clock : *console.clock, argc, argv, out), *out);
  if (WantsConfigCheck(argc, argv)) return CheckConfig(console, argc, argv);
  if (RefuseOptionWithoutWork(argc, argv)) return EndsWith(kExitUsage);
  InstallStopSignals();
  EndNotes notes;
  CallbackEnd run_end;
  ErrorlevelProgram errorlevel;
  const Fault fault = StartAndRun(console, argc, argv, given, out, &errorlevel, &notes, &run_end);
  RunOutcome outcome = WithPortNotes(EndRun(console, fault, std::move(notes), out), *out);
  outcome.info_file = run_end.info_file;
  outcome.first_read = run_end.first_read;
  outcome.errorlevel = errorlevel;
  return outcome;
}

Fault EndOfRun(const Line& line, const CallbackEnd& end, const std::string& hang_up) {
  if (!end.caller_hung_up && end.long_distance && LineCarrier(line)) {
    if (Fault fault = SendFarewellAndCut(line, hang_up)) return fault;
  }
  if (!LineCarrier(line)) {
    // A validated long-distance caller has just been cut on purpose: that is
    // no failed call-back, and the log must not say so.
    if (!end.validated) {
      LogLine(*line.console, " Failed to Connect!");
      StatusWrite(*line.console, "Failed to CONNECT!\n\r");
    }
    SendCommand(line, "ATH1M0");
    if (Fault fault = Pause(line, 5000)) return fault;
  }
  SelectWindow(*line.console, kFullScreen);
  ClearWindow(*line.console);
  return NoFault();
}

}  // namespace vortane
