// Entry point of vortane.
#include "platform/process.h"
#include "vortane/exit.h"
#include "vortane/vortane.h"

int main(int argc, char** argv) {
  // Before anything is read: the run holds the caller's stored password.
  vortane::KeepMemoryPrivate();
  // What the end of the process puts right: main never returns, so it lives
  // until then.
  vortane::WayOut way_out;
  vortane::EndProcessAs(vortane::RunVortane(argc, argv, vortane::Line{}, &way_out));
}
