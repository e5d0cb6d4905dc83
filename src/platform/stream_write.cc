// Writing to standard output and standard error without waiting for ever.
#include "platform/stream_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/line_streams.h"
#include "platform/write_all.h"

namespace vortane {
namespace {

// How long a write waits for room before it looks again.
constexpr int kRoomLookMs = 100;

using Stream = StandardStream;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev && a.st_mode == b.st_mode;
}

void DropOwn(Stream* s) {
  if (s->own_fd >= 0) close(s->own_fd);
  s->own_fd = -1;
}

// Brings the stream's state in line with what `fd` is open on now; a test or
// a program may have put another file there since.
void Look(int fd, Stream* s) {
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    DropOwn(s);
    s->seen = s->may_stall = false;
    return;
  }
  if (s->seen && SameFile(st, s->file)) return;
  DropOwn(s);
  s->seen = true;
  s->file = st;
  s->may_stall = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(fd));
  // A socket cannot be opened again, and opening a pseudo-terminal's master
  // multiplexer again would make a new terminal: those get their own
  // descriptor's flags switched for each write instead.
  if (!s->may_stall || S_ISSOCK(st.st_mode)) return;
  if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 5 && minor(st.st_rdev) == 2) return;
  int own = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own < 0) return;
  struct stat o{};
  if (fstat(own, &o) != 0 || !SameFile(o, st)) {
    close(own);
    return;
  }
  s->own_fd = own;
}

// One write that does not block. On the stream's own descriptor the switch
// lasts for this one call only: the descriptor is shared with whoever started
// the run.
ssize_t WriteOnce(int fd, const Stream& s, const char* data, size_t size) {
  if (s.own_fd >= 0) return write(s.own_fd, data, size);
  const int flags = fcntl(fd, F_GETFL);
  const bool switched = flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  ssize_t n = write(fd, data, size);
  const int err = errno;
  if (switched) fcntl(fd, F_SETFL, flags);
  errno = err;
  return n;
}

StreamWrite WriteWithin(int fd, Stream* s, const std::string& bytes, Clock& clock) {
  size_t done = 0;
  int64_t since = -1;  // when the stream last took something, once it stopped
  while (done < bytes.size()) {
    ssize_t n = WriteOnce(fd, *s, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      since = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      if (n == 0) errno = EIO;
      return StreamWrite::kFailed;
    }
    const int64_t now = clock.NowMs();
    if (since < 0) since = now;
    if (now - since >= kStreamStallMs) return StreamWrite::kGivenUp;
    // A stop pending: the rest of this write is given up, and the run goes to
    // its end.
    if (clock.AwaitRoom(s->own_fd >= 0 ? s->own_fd : fd, std::min(now + kRoomLookMs, since + kStreamStallMs)))
      return StreamWrite::kWritten;
    // A watched child's end handled in the wait may have ended the stream's
    // use meanwhile.
    if (s->given_up) return StreamWrite::kWritten;
  }
  return StreamWrite::kWritten;
}

}  // namespace

StandardStreams::~StandardStreams() {
  for (Stream& s : stream) DropOwn(&s);
}

StandardStreams::StandardStreams(StandardStreams&& other) noexcept : line(other.line) {
  for (int fd = 0; fd < 3; ++fd) {
    stream[fd] = other.stream[fd];
    other.stream[fd].own_fd = -1;
  }
}

StandardStreams& StandardStreams::operator=(StandardStreams&& other) noexcept {
  if (this == &other) return *this;
  line = other.line;
  for (int fd = 0; fd < 3; ++fd) {
    DropOwn(&stream[fd]);
    stream[fd] = other.stream[fd];
    other.stream[fd].own_fd = -1;
  }
  return *this;
}

StreamWrite WriteStream(StandardStreams& streams, int fd, const std::string& bytes, Clock& clock) {
  if (fd < 1 || fd > 2) return WriteAll(fd, bytes) ? StreamWrite::kWritten : StreamWrite::kFailed;
  Stream& s = streams.stream[fd];
  if (s.aside || s.given_up || bytes.empty()) return StreamWrite::kWritten;
  Look(fd, &s);
  if (!s.may_stall) return WriteAll(fd, bytes) ? StreamWrite::kWritten : StreamWrite::kFailed;
  const StreamWrite result = WriteWithin(fd, &s, bytes, clock);
  if (result != StreamWrite::kGivenUp) return result;
  s.given_up = true;
  DropOwn(&s);
  return result;
}

std::string StreamLossLine(int fd) {
  return std::string(StreamName(fd)) + " took nothing for " + std::to_string(kStreamStallMs / 1000) +
         " seconds and was given up";
}

bool StreamGivenUp(const StandardStreams& streams, int fd) {
  return fd >= 0 && fd < 3 && streams.stream[fd].given_up;
}

void SetStreamAside(StandardStreams& streams, int fd, bool aside) {
  if (fd >= 0 && fd < 3) streams.stream[fd].aside = aside;
}

bool StreamAside(const StandardStreams& streams, int fd) { return fd >= 0 && fd < 3 && streams.stream[fd].aside; }

}  // namespace vortane
