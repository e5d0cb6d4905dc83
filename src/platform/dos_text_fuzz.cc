// Fuzzing the DOS text reader: any bytes as a file, every line read as the
// readers of the program read them. The lines must be what the line rules make
// of the bytes (checked against a plain second reading of them): none longer
// than 255 characters, none holding a CR or an LF, nothing from behind a Ctrl-Z, and the
// end of the file reached after at most one line per byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "platform/fuzz_support.h"

using namespace vortane;

namespace {

// The lines of `bytes` by the rules, read in one pass over the whole text.
std::vector<std::string> ExpectedLines(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t cr = text.find_first_of("\r\n", start);
    if (cr == std::string::npos) {
      // The last line without CR; an empty rest after a line end is no line,
      // but an empty file still reads as one empty line.
      if (start < text.size() || lines.empty()) lines.push_back(text.substr(start).substr(0, kMaxTextLength));
      return lines;
    }
    lines.push_back(text.substr(start, cr - start).substr(0, kMaxTextLength));
    start = cr + 1;
    if (text[cr] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Folder box;
  box.Begin();
  box.WriteFile("text.txt", data, size);

  DosTextFile f;
  fuzz::Require(DosTextOpen(&f, "TEXT.TXT"), "the file was not opened");
  std::vector<std::string> lines;
  std::string line;
  do {
    fuzz::Require(DosTextGetLine(&f, &line), "a read of a regular file failed");
    lines.push_back(line);
    fuzz::Require(lines.size() <= size + 1, "more lines than bytes");
  } while (!DosTextAtEnd(&f));
  // Reading on at the end gives empty lines and stays at the end.
  fuzz::Require(DosTextGetLine(&f, &line), "a read behind the end failed");
  fuzz::Require(line.empty() && DosTextAtEnd(&f) && f.err == 0, "a line read behind the end");
  DosTextClose(&f);

  const uint8_t* ctrl_z = static_cast<const uint8_t*>(memchr(data, 0x1a, size));
  size_t before_z = ctrl_z ? static_cast<size_t>(ctrl_z - data) : size;
  size_t total = 0;
  for (const std::string& l : lines) {
    fuzz::Require(l.size() <= kMaxTextLength, "a line longer than 255");
    fuzz::Require(l.find_first_of("\r\n") == std::string::npos, "a CR or an LF inside a line");
    fuzz::Require(l.find('\x1a') == std::string::npos, "a Ctrl-Z inside a line");
    total += l.size();
  }
  fuzz::Require(total <= before_z, "characters from behind the Ctrl-Z");
  fuzz::Require(lines == ExpectedLines(data, size), "the lines differ from the line rules");

  box.End();
  return 0;
}
