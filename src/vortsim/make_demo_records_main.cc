// make_demo_records [DIR]: writes the demo BBS's lastuser.bbs and user.bbs into
// DIR (default: the current folder).
#include <cstdio>
#include <string>

#include "sim/demo_records.h"

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  std::string error;
  if (!vortane::WriteDemoRecords(dir, &error)) {
    std::fprintf(stderr, "make_demo_records: cannot write %s\n", error.c_str());
    return 1;
  }
  return 0;
}
