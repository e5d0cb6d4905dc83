// Entry point of vortane.
#include "platform/process.h"
#include "vortane/exit.h"
#include "vortane/vortane.h"

int main(int argc, char** argv) {
  // Before anything is read: the run holds the caller's stored password.
  vortane::KeepMemoryPrivate();
  vortane::EndProcessAs(vortane::RunVortane(argc, argv));
}
