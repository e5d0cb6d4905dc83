// Holding the host off the line for the run, with the trace's account of it.
#include "vortane/held_hosts.h"

#include "console/console.h"
#include "console/log.h"
#include "platform/host_hold.h"
#include "platform/line_streams.h"
#include "platform/process.h"
#include "platform/serial_device.h"
#include "vortane/exit.h"
#include "vortane/host_terminal.h"

namespace vortane {
namespace {

// The guard ended while the hosts were held (someone killed it): nobody would
// continue them if the run died now, so the run continues them itself at once
// and goes on without holding them.
void GuardEnded(void* watcher) {
  auto* held = static_cast<HeldHosts*>(watcher);
  if (!HostsHeld(held->hold)) return;
  Console& console = *held->console;
  for (const HeldHost& h : ContinueHosts(&held->hold))
    TraceWrite(console, DescribeHost(h) + " continued: the /H guard process ended, and the run holds it no longer");
  LogLine(console, " The /H guard process ended: the held processes run again, the run goes on without holding them.");
  TakeBackHostTerminals(console);
}

void LetHostsBackAtExit(void* held) { LetHostsBack(static_cast<HeldHosts*>(held)); }

}  // namespace

void HoldHostsOffLine(Console& console, HeldHosts* held, const std::string& device_path) {
  held->console = &console;
  dev_t device = 0;
  if (!CharDeviceOf(device_path, &device)) {
    TraceWrite(console, "/H: " + DescribeDevice(device_path) + " is no device; nothing is held");
    return;
  }
  const std::vector<HeldHost> hosts = HostsOnDevice(device);
  if (hosts.empty()) {
    TraceWrite(console, "/H: no process that started this run has " + DescribeDevice(device_path) + " open");
    return;
  }
  std::string failure;
  for (const HeldHost& h : HoldHosts(&held->hold, hosts, &failure)) TraceWrite(console, DescribeHost(h) + " held off the line");
  if (!failure.empty()) TraceWrite(console, "/H: " + failure + "; nothing is held");
  if (HostsHeld(held->hold)) WatchChild(GuardProcess(held->hold), GuardEnded, held);
  // Registered after the hold's own, so it runs first and the trace says so.
  AddRestoreHook(LetHostsBackAtExit, held);
  held->registered = true;
}

void LetHostsBack(HeldHosts* held) {
  if (held) {
    RemoveRestoreHook(LetHostsBackAtExit, held);
    held->registered = false;
    if (HostsHeld(held->hold)) {
      if (held->line) ReleasePort(held->line);
      for (const HeldHost& h : ContinueHosts(&held->hold)) TraceWrite(*held->console, DescribeHost(h) + " continued");
    }
  }
  // A stream set aside for a host takes the end notes once the host runs
  // again (or when it was never held); the exit routine, which knows the
  // console without a hold, takes them back too.
  if (held && held->console) TakeBackHostTerminals(*held->console);
}

}  // namespace vortane
