// Support for the fuzzing harnesses of the console and the folders above it,
// included by NAME_fuzz.cc files only: the private folder of
// platform/fuzz_support.h with, for every input, a new virtual clock, a new
// console on it and the debug trace.
//
// A harness looks like this:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//     static fuzz::Sandbox box;             // made once, on the first input
//     box.Begin();                          // fresh state, empty folder, trace on
//     box.WriteFile("vortane.cfg", data, size);
//     fuzz::Require(!ReadSettings(box.console(), ...), "the reader ended the run");
//     fuzz::Require(box.TraceLines().size() == 15, "trace lines");
//     box.End();                            // console closed, no file left open
//     return 0;
//   }
//
// A failed Require prints what failed and aborts, so libFuzzer keeps the input
// as a crash. Every input starts from the same state and the same folder
// contents, so a finding replays the same way from its file alone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/log.h"
#include "console/screen_terminal.h"
#include "platform/clock.h"
#include "platform/fuzz_support.h"
#include "sim/virtual_clock.h"

namespace vortane::fuzz {

// The date and time on the virtual clock at the start of every input.
constexpr DosDateTime kFuzzStart{1991, 3, 5, 12, 0, 0};

class Sandbox : public Folder {
 public:
  // At the end of the process only the files are closed: the registry of
  // restore hooks may be gone already.
  ~Sandbox() {
    if (console_) {
      CloseTrace(*console_);
      CloseLog(*console_);
    }
  }

  // Starts an input: the run state of a fresh process, an empty folder, a new
  // virtual clock at kFuzzStart and a new console on it, no port and no
  // keyboard, and (with `trace`) the debug trace open as /D opens it.
  void Begin(bool trace = true) {
    CloseConsole();
    Folder::Begin();
    clock_ = std::make_unique<VirtualClock>(kFuzzStart);
    console_ = std::make_unique<Console>();
    console_->clock = clock_.get();
    if (trace) {
      Require(!OpenTrace(*console_), "the trace was not opened");
    }
  }

  // Ends an input: the console's files closed, and no other file left open.
  void End() {
    CloseConsole();
    Folder::End();
  }

  VirtualClock& clock() { return *clock_; }
  Console& console() { return *console_; }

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
  void CloseConsole() {
    if (!console_) return;
    CloseTrace(*console_);
    CloseLog(*console_);
    TerminalDetach(*console_);
    // The run's own descriptors on the standard streams are the console's
    // files too.
    console_->streams = StandardStreams{};
  }

  std::unique_ptr<VirtualClock> clock_;
  std::unique_ptr<Console> console_;
};

}  // namespace vortane::fuzz
