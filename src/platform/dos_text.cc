// Block-buffered reading of DOS text files.
#include "platform/dos_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/process.h"
#include "platform/record_io.h"

namespace vortane {
namespace {

constexpr unsigned char kCtrlZ = 0x1A;

// Makes sure a byte is buffered unless the file has ended. False at the end.
// A Ctrl-Z ends the file: the block is cut there and nothing more is read, so
// the line reader only ever looks for CR and LF.
bool Fill(DosTextFile* f) {
  if (f->pos < f->len) return true;
  if (f->at_end) return false;
  for (;;) {
    ssize_t n = read(f->fd, f->buf, sizeof f->buf);
    if (n > 0) {
      f->pos = 0;
      f->len = static_cast<size_t>(n);
      f->next_cr = f->next_lf = DosTextFile::kNotSought;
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
    // A stop that interrupted the read is seen at the caller's next step.
    if (errno == EINTR) continue;
    f->err = errno;
    f->at_end = true;
    return false;
  }
}

// The next byte, or -1 at the end of the file.
int Peek(DosTextFile* f) { return Fill(f) ? f->buf[f->pos] : -1; }

// Where the next `c` stands in the block at or after pos (len: none), from
// `*kept` while that is still ahead. A block is thus searched once for each of
// the two line-end bytes, however its lines end.
size_t NextInBlock(DosTextFile* f, unsigned char c, size_t* kept) {
  if (*kept == DosTextFile::kNotSought || *kept < f->pos) {
    const void* at = std::memchr(f->buf + f->pos, c, f->len - f->pos);
    *kept = at ? static_cast<size_t>(static_cast<const unsigned char*>(at) - f->buf) : f->len;
  }
  return *kept;
}

}  // namespace

bool DosTextOpen(DosTextFile* f, const std::string& dos_name, int* err) {
  f->path = HostPath(dos_name);
  f->pos = f->len = 0;
  f->at_end = false;
  f->err = 0;
  f->next_cr = f->next_lf = DosTextFile::kNotSought;
  // Opened without blocking, so a pipe or a device of that name can never hold
  // the program up; only a regular file is read.
  f->fd = OpenRecordFile(f->path, err);
  if (f->fd < 0) return false;
  return true;
}

bool DosTextOpenTable(DosTextFile* f, const std::string& dos_name, int* err) {
  *err = 0;
  if (DosTextOpen(f, dos_name, err)) return true;
  if (*err == ENOENT || *err == ENOTDIR) *err = 0;
  return false;
}

bool DosTextAtEnd(DosTextFile* f) { return Peek(f) < 0; }

bool DosTextGetLine(DosTextFile* f, std::string* line, size_t max_length) {
  line->clear();
  // The characters up to the next CR or LF are taken a block at a time.
  while (Fill(f)) {
    const size_t end = std::min(NextInBlock(f, '\r', &f->next_cr), NextInBlock(f, '\n', &f->next_lf));
    const size_t count = end - f->pos;
    if (line->size() < max_length)
      line->append(reinterpret_cast<const char*>(f->buf + f->pos), std::min(count, max_length - line->size()));
    f->pos = end;
    if (end < f->len) {
      // A CR LF is one line end, also across two blocks.
      const bool cr = f->buf[f->pos++] == '\r';
      if (cr && Peek(f) == '\n') ++f->pos;
      break;
    }
  }
  return f->err == 0;
}

void DosTextClose(DosTextFile* f) {
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
}

}  // namespace vortane
