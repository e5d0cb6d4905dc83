// Support for the fuzzing harnesses, included by NAME_fuzz.cc files only: the
// property check, a reference reading of DOS text lines, and a private working
// folder for the whole fuzzing process in which every input starts from the
// same state and the same (empty) folder, with a way to run code that ends the
// process without ending the fuzzer. The harnesses of the folders above the
// console use the Sandbox of console/sandbox_fuzz_support.h, which adds the virtual
// clock and the debug trace.
//
// A failed Require prints what failed and aborts, so libFuzzer keeps the input
// as a crash. Every input starts from the same state and the same folder
// contents, so a finding replays the same way from its file alone.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/env_test_support.h"
#include "platform/keyboard.h"
#include "platform/serial_port.h"

namespace vortane::fuzz {

// The lines of a DOS text file, read the long way: up to a Ctrl-Z, split at CR
// (with an LF behind it skipped) and at LF alone, each cut to 255 characters; an empty rest after
// the last line end is no line. A reference for harnesses of the text files.
inline std::vector<std::string> TextLines(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t cr = text.find_first_of("\r\n", start);
    if (cr == std::string::npos) cr = text.size();
    lines.push_back(text.substr(start, cr - start).substr(0, 255));
    start = cr + 1;
    if (cr < text.size() && text[cr] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// Stops the fuzzer with `what` when `ok` is false.
inline void Require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "fuzz property failed: %s\n", what);
  abort();
}

class Folder {
 public:
  Folder() {
    std::string base = "/tmp";
    if (const char* t = getenv("TMPDIR"); t && *t) {
      base = t;
    } else if (access("/dev/shm", W_OK | X_OK) == 0) {
      base = "/dev/shm";  // a memory file system makes each input cheaper
    }
    std::string tmpl = base + "/vortane-fuzz-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    Require(mkdtemp(buf.data()) != nullptr, "cannot make the fuzzing folder");
    dir_ = buf.data();
    Require(chdir(dir_.c_str()) == 0, "cannot enter the fuzzing folder");
  }
  ~Folder() {
    EmptyFolder();
    if (chdir("/") == 0) rmdir(dir_.c_str());
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Starts an input: an empty folder, no clock, no port and no keyboard (the
  // harness makes what the input needs, as a fresh process has it).
  void Begin() {
    // Taken afresh for every input: between inputs the fuzzer itself may open
    // files that stay open (the pipes to the symbolizer of its NEW_FUNC lines).
    first_free_fd_ = LowestFreeFd();
    EmptyFolder();
  }

  // Ends an input: closes the files the state holds (the trace and the log)
  // and checks that the code under test closed every file it opened.
  void End() {
    Require(LowestFreeFd() == first_free_fd_, "a file was left open");
  }

  // Runs `fn`, a step below main, which returns whatever happens: returns -1,
  // for the harness's check that it did not end the process. (A step that
  // ended it would end the fuzzing process, which libFuzzer reports.)
  int Run(const std::function<void()>& fn) {
    fn();
    return -1;
  }

  // A whole run closed as main closes it (`code`, from CloseProcessAs): the
  // files the code still had open are closed, as the end of the process would
  // close them; returns `code`.
  int Ended(int code) {
    CloseFilesLeftOpen();
    return code;
  }

  const std::string& dir() const { return dir_; }

  void WriteFile(const char* name, const uint8_t* data, size_t size) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0, "cannot write a file in the fuzzing folder");
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fd, data + done, size - done);
      Require(n > 0, "cannot write a file in the fuzzing folder");
      done += static_cast<size_t>(n);
    }
    close(fd);
  }
  void WriteFile(const char* name, const std::string& bytes) {
    WriteFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

  // The whole file, or an empty string when it cannot be read.
  static std::string ReadFile(const char* name) {
    std::string out;
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
  }

 private:
  static int LowestFreeFd() {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Require(fd >= 0, "cannot open /dev/null");
    close(fd);
    return fd;
  }

  void CloseFilesLeftOpen() {
    for (int fd = first_free_fd_; fd < first_free_fd_ + 256; ++fd)
      if (fcntl(fd, F_GETFD) != -1) close(fd);
  }

  // Removes every entry of the folder (the code under test makes plain files).
  void EmptyFolder() {
    DIR* d = opendir(dir_.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(dir_ + "/" + name);
    }
    closedir(d);
    for (const std::string& path : names)
      if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }

  std::string dir_;
  int first_free_fd_ = -1;
};

}  // namespace vortane::fuzz
