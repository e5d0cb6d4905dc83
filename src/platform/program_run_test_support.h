// Test support: runs a built program (vortane, vortcfg) in the current
// directory as a BBS or a script would, with standard input from a file or
// /dev/null, and standard output and standard error captured apart. Standard
// output can be a terminal instead (the slave side of a pseudo-terminal, whose
// master side is read while the program runs).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/child_test_support.h"
#include "platform/env_test_support.h"

extern char** environ;

namespace vortane::testenv {

struct ProgramRun {
  int exit_code = -1;  // -1 when ended by a signal
  std::string out;     // standard output, or what the terminal received
  std::string err;
};

struct ProgramRunOptions {
  std::string input = "/dev/null";  // standard input
  const std::string* terminal = nullptr;  // standard output is this terminal
  int terminal_fd = -1;                   // its master side
};

inline ProgramRun RunProgram(const char* binary, std::vector<std::string> args, ProgramRunOptions opt = {}) {
  char out_name[] = "/tmp/vortane-out-XXXXXX";
  char err_name[] = "/tmp/vortane-err-XXXXXX";
  close(mkstemp(out_name));
  close(mkstemp(err_name));
  std::vector<char*> argv;
  std::string name = binary;
  name = name.substr(name.find_last_of('/') + 1);
  args.insert(args.begin(), name);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, opt.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, opt.terminal ? opt.terminal->c_str() : out_name, O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err_name, O_WRONLY, 0);
  pid_t pid = -1;
  ProgramRun r;
  if (posix_spawn(&pid, binary, &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  for (int waited_ms = 0; pid > 0; waited_ms += 10) {
    if (opt.terminal_fd >= 0) ReadAvailable(opt.terminal_fd, &r.out);
    if (waitpid(pid, &status, WNOHANG) == pid) {
      r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (waited_ms > 30000) {  // a hang fails the test instead of holding it up
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  if (opt.terminal_fd >= 0) {
    ReadAvailable(opt.terminal_fd, &r.out, 50);
  } else {
    r.out = ReadFile(out_name);
  }
  r.err = ReadFile(err_name);
  unlink(out_name);
  unlink(err_name);
  return r;
}

}  // namespace vortane::testenv
