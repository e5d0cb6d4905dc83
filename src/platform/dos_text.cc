// Block-buffered reading of DOS text files.
#include "platform/dos_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/process.h"

namespace vortane {
namespace {

constexpr unsigned char kCtrlZ = 0x1A;

// Makes sure a byte is buffered unless the file has ended. False at the end.
// A Ctrl-Z ends the file: the block is cut there and nothing more is read, so
// the line reader only ever looks for CR.
bool Fill(DosTextFile* f) {
  if (f->pos < f->len) return true;
  if (f->at_end) return false;
  for (;;) {
    ssize_t n = read(f->fd, f->buf, sizeof f->buf);
    if (n > 0) {
      f->pos = 0;
      f->len = static_cast<size_t>(n);
      if (const void* z = std::memchr(f->buf, kCtrlZ, f->len)) {
        f->len = static_cast<size_t>(static_cast<const unsigned char*>(z) - f->buf);
        f->at_end = true;
      }
      return f->len > 0;
    }
    if (n == 0) {
      f->at_end = true;
      return false;
    }
    if (errno == EINTR) {
      CheckStopSignal();
      continue;
    }
    IoErrorStop(f->path, errno);
  }
}

// The next byte, or -1 at the end of the file.
int Peek(DosTextFile* f) { return Fill(f) ? f->buf[f->pos] : -1; }

}  // namespace

bool DosTextOpen(DosTextFile* f, const std::string& dos_name, int* err) {
  f->path = HostPath(dos_name);
  f->pos = f->len = 0;
  f->at_end = false;
  // Opened without blocking, so a pipe or a device of that name can never hold
  // the program up; only a regular file is read.
  f->fd = open(f->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (f->fd < 0) {
    if (err) *err = errno;
    return false;
  }
  struct stat st{};
  if (fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    DosTextClose(f);
    if (err) *err = why;
    return false;
  }
  fcntl(f->fd, F_SETFL, fcntl(f->fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

bool DosTextOpenTable(DosTextFile* f, const std::string& dos_name) {
  int err = 0;
  if (DosTextOpen(f, dos_name, &err)) return true;
  if (err != ENOENT && err != ENOTDIR) IoErrorStop(f->path, err);
  return false;
}

bool DosTextEof(DosTextFile* f) { return Peek(f) < 0; }

void DosTextReadLine(DosTextFile* f, std::string* line, size_t max_length) {
  line->clear();
  // The characters up to the next CR are taken a block at a time.
  while (Fill(f)) {
    const unsigned char* run = f->buf + f->pos;
    size_t count = f->len - f->pos;
    const void* cr = std::memchr(run, '\r', count);
    if (cr) count = static_cast<size_t>(static_cast<const unsigned char*>(cr) - run);
    if (line->size() < max_length)
      line->append(reinterpret_cast<const char*>(run), std::min(count, max_length - line->size()));
    f->pos += count;
    if (cr) {
      ++f->pos;
      if (Peek(f) == '\n') ++f->pos;
      return;
    }
  }
}

void DosTextClose(DosTextFile* f) {
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
}

}  // namespace vortane
