// Block-buffered reading of DOS text files.
#include "platform/dos_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_names.h"
#include "platform/process.h"

namespace vortane {
namespace {

constexpr unsigned char kCtrlZ = 0x1A;

// Makes sure a byte is buffered unless the file has ended. False at the end.
bool Fill(DosTextFile* f) {
  if (f->at_end) return false;
  if (f->pos < f->len) return true;
  for (;;) {
    ssize_t n = read(f->fd, f->buf, sizeof f->buf);
    if (n > 0) {
      f->pos = 0;
      f->len = static_cast<size_t>(n);
      return true;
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

// The next byte, or -1 at the end of the file or at a Ctrl-Z.
int Peek(DosTextFile* f) {
  if (!Fill(f)) return -1;
  if (f->buf[f->pos] == kCtrlZ) {
    f->at_end = true;
    return -1;
  }
  return f->buf[f->pos];
}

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

bool DosTextEof(DosTextFile* f) { return Peek(f) < 0; }

void DosTextReadLine(DosTextFile* f, std::string* line, size_t max_length) {
  line->clear();
  for (;;) {
    int c = Peek(f);
    if (c < 0) return;
    ++f->pos;
    if (c == '\r') {
      if (Peek(f) == '\n') ++f->pos;
      return;
    }
    if (line->size() < max_length) line->push_back(static_cast<char>(c));
  }
}

void DosTextClose(DosTextFile* f) {
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
}

}  // namespace vortane
