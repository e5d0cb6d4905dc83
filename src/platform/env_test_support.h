// Test support, included by tests only: a fresh temporary working directory,
// fresh run state and file helpers.
//
// Nothing of a run is process-wide any more but what the end of the process
// puts right: the console is the test's own (console/console_test_support.h),
// and what the end of the process puts right and writes is handed to it by the
// run, so a test builds it itself; the streams the end notes avoid are set
// back here.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/line_streams.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/stream_write.h"

namespace vortane::testenv {

// The records of the standard streams that the end of the process keeps (which
// are the line, set aside or given up) set back to a fresh process's, before
// a test or a fuzzing input. Nothing else of a run is process-wide: a test
// makes the console, the line and the way out it needs.
inline void ResetStreamRecords() {
  KeepEndNotesOffLine({});
  ClearStreams();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names in a folder.
inline std::set<std::string> FolderNames(const std::string& dir = ".") {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The CR LF lines of `all`; `whole` tells whether it ends with a line end.
inline std::vector<std::string> CrLfLines(const std::string& all, bool* whole) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = all.find("\r\n", start)) != std::string::npos) {
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  *whole = start == all.size();
  return lines;
}

inline bool FileExists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

// A temporary directory that is the working directory for the test's lifetime,
// with the process-wide state of a run set back to its start values.
class TestEnv {
 public:
  TestEnv() {
    char tmpl[] = "/tmp/vortane-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ResetState();
  }
  ~TestEnv() {
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static void ResetState() { ResetStreamRecords(); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace vortane::testenv
