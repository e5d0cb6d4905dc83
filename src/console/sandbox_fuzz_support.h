// Support for the fuzzing harnesses of the console and the folders above it,
// included by NAME_fuzz.cc files only: the private folder of
// platform/fuzz_support.h with, for every input, a new virtual clock and the
// debug trace.
//
// A harness looks like this:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//     static fuzz::Sandbox box;             // made once, on the first input
//     box.Begin();                          // fresh state, empty folder, trace on
//     box.WriteFile("vortane.cfg", data, size);
//     fuzz::Require(!ReadSettings(), "the reader ended the run");
//     fuzz::Require(box.TraceLines().size() == 15, "trace lines");
//     box.End();                            // trace closed, no file left open
//     return 0;
//   }
//
// A failed Require prints what failed and aborts, so libFuzzer keeps the input
// as a crash. Every input starts from the same state and the same folder
// contents, so a finding replays the same way from its file alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/log.h"
#include "console/state_test_support.h"
#include "platform/clock.h"
#include "platform/fuzz_support.h"
#include "sim/virtual_clock.h"

namespace vortane::fuzz {

// The date and time on the virtual clock at the start of every input.
constexpr DosDateTime kFuzzStart{1991, 3, 5, 12, 0, 0};

class Sandbox : public Folder {
 public:
  // Starts an input: the run state of a fresh process, an empty folder, a new
  // virtual clock at kFuzzStart, no port and no keyboard, and (with `trace`)
  // the debug trace open as /D opens it.
  void Begin(bool trace = true) {
    Folder::Begin();
    clock_ = std::make_unique<VirtualClock>(kFuzzStart);
    SetClock(clock_.get());
    if (trace) {
      Require(!OpenTrace(), "the trace was not opened");
    }
  }

  VirtualClock& clock() { return *clock_; }

  // The lines of the trace behind its three header lines, without their CR LF.
  static std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    std::string text = ReadFile(kTraceFileName);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
    return lines;
  }

 private:
  std::unique_ptr<VirtualClock> clock_;
};

}  // namespace vortane::fuzz
