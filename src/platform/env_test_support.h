// Test support, included by tests only: a fresh temporary working directory
// and file helpers.
//
// Nothing of a run is process-wide but what the end of the process puts right:
// the console, with its record of the standard streams, is the test's own
// (console/console_test_support.h), and what the end of the process puts right
// and writes through is handed to it by the run, so a test builds it itself.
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

// A temporary directory that is the working directory for the test's lifetime.
class TestEnv {
 public:
  TestEnv() {
    char tmpl[] = "/tmp/vortane-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~TestEnv() {
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace vortane::testenv
