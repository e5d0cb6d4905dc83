// The one reader of DOS text files (the configuration, message files, number
// lists, translation tables).
//
// A line ends at CR LF, at CR alone and at LF alone, so a file written on DOS
// and one written by a Linux editor (or with echo) read the same. Ctrl-Z ends
// the file, also in the middle of a line. Of a longer line only the first 255 characters are kept and
// the rest of that line is skipped. A last line without CR is still read.
// The file is read in blocks, so a huge or binary file costs no more memory than
// a small one.
#pragma once

#include <cstddef>
#include <string>

namespace vortane {

constexpr size_t kMaxTextLength = 255;

struct DosTextFile {
  int fd = -1;
  std::string path;  // host path, for the I/O error stop
  unsigned char buf[16384];
  size_t pos = 0;
  size_t len = 0;       // bytes in buf, up to a Ctrl-Z
  bool at_end = false;  // nothing to read after buf: end of data or Ctrl-Z
  // Where the next CR and the next LF stand in buf (len: none in the block),
  // each searched for once and kept until the reading passes it; kNotSought
  // after a new block is read.
  static constexpr size_t kNotSought = static_cast<size_t>(-1);
  size_t next_cr = kNotSought;
  size_t next_lf = kNotSought;
  // The system's error number of a read that failed (0: none). The file reads
  // as ended from then on.
  int err = 0;
};

// Opens the file named `dos_name` (resolved with HostPath). False when it does
// not exist, cannot be opened or is not a regular file; `*err` gets the
// system's error number.
bool DosTextOpen(DosTextFile* f, const std::string& dos_name, int* err = nullptr);
// Opens one of the operator's optional tables (NUMBER.BAD, CALLXLAT.TXT, ...).
// False when it does not exist (`*err` 0) or when it exists but cannot be read
// (no permission, a directory, a FIFO or a device): a fault of the set-up, not
// a missing table, with the reason in `*err`.
bool DosTextOpenTable(DosTextFile* f, const std::string& dos_name, int* err);
// True when no character is left before the end of the file (or a Ctrl-Z), and
// after a read that failed (`err`).
bool DosTextAtEnd(DosTextFile* f);
// Reads the next line into `*line` (without its line end). At the end of the
// file the line is empty. False when a read fails; `f->err` holds the reason.
[[nodiscard]] bool DosTextGetLine(DosTextFile* f, std::string* line, size_t max_length = kMaxTextLength);

// The next line of the file into `*line`; false at its end and after a read
// that failed.
inline bool NextLine(DosTextFile* f, std::string* line) { return !DosTextAtEnd(f) && DosTextGetLine(f, line); }

void DosTextClose(DosTextFile* f);

}  // namespace vortane
