// Setting the run's state to its start values.
#include "vortane/fresh_state.h"

#include "config/settings.h"
#include "console/log.h"
#include "vortane/command_line.h"

namespace vortane {

void FreshRunState(Console& console) {
  FreshLog(console);
}

ReadRequest ReadRequestOf(const Options& options) {
  return ReadRequest{options.task_tag, options.port_given, options.port_number};
}

Fault FreshSettings(Console& console, int argc, const char* const* argv, Options* options, Configuration* config) {
  FreshRunState(console);
  *options = ParseCommandLine(argc, argv);
  if (Fault fault = ReadSettings(console, ReadRequestOf(*options), config)) return fault;
  UseLogSettings(console, config->log);
  return NoFault();
}

}  // namespace vortane
