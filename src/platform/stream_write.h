// Writing to standard output and standard error so that nobody at the other
// end can hold the run up for good. A terminal or a pipe whose reader has
// stopped reading (a DOS emulator held with /H is the reader of the terminal it
// gave the run) fills up, and a plain write to it would wait for ever. Such a
// stream is written through a descriptor of the run's own that never blocks
// (the same terminal or pipe opened again; where that cannot be had, the
// stream's own descriptor switched to not blocking for the write alone), and a
// write that makes no progress for kStreamStallMs on the program's clock is
// given up: the stream takes nothing more for the rest of the run, and the
// writer that gave it up is told so once (StreamWrite::kGivenUp), to say so
// where it can. A file is written as it always was.
//
// A stream may also be set aside: nothing is written to it until it is taken
// back, and what was meant for it is dropped.
//
// What the run has decided and found of its streams is one value, the run's
// own (`StandardStreams`, kept in its console); every write names the record
// it goes through.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/clock.h"
#include "platform/line_streams.h"

namespace vortane {

constexpr int kStreamStallMs = 3000;

// What the run knows of one standard stream.
struct StandardStream {
  bool aside = false;
  bool given_up = false;
  bool seen = false;       // `file` holds what the stream was open on last time
  struct stat file{};
  bool may_stall = false;  // a terminal, a pipe or a socket
  int own_fd = -1;         // the run's own descriptor on it, which never blocks
};

// The record of the process's standard input, output and error that a run
// keeps (in its console, console/console.h): which are the serial line, as the
// start of the run found them; which are set aside or given up; and the run's
// own descriptors on them, which go with the record. A fresh record has every
// stream free, as a fresh process has.
struct StandardStreams {
  LineStreams line;
  StandardStream stream[3];

  StandardStreams() = default;
  ~StandardStreams();
  StandardStreams(StandardStreams&& other) noexcept;
  StandardStreams& operator=(StandardStreams&& other) noexcept;
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;
};

enum class StreamWrite {
  kWritten,  // all of it (or nothing, the stream being set aside or given up)
  kFailed,   // an error, with errno set
  kGivenUp,  // the stream took nothing for kStreamStallMs and is given up now
};

// Writes all of `bytes` to standard stream `fd` (1 or 2; any other descriptor
// is written as WriteAll does), as `streams` records it. A stall is measured,
// and room waited for, on `clock`. Whether the stream is the line is for the
// caller to look at: the record says, and this writes all the same.
StreamWrite WriteStream(StandardStreams& streams, int fd, const std::string& bytes, Clock& clock);

// The line that says standard stream `fd` was given up ("standard output took
// nothing for 3 seconds and was given up"), for the writer that was told so.
std::string StreamLossLine(int fd);

// Standard stream `fd` was given up.
bool StreamGivenUp(const StandardStreams& streams, int fd);

// Sets standard stream `fd` (0, 1 or 2) aside, or takes it back.
void SetStreamAside(StandardStreams& streams, int fd, bool aside);
bool StreamAside(const StandardStreams& streams, int fd);

}  // namespace vortane
