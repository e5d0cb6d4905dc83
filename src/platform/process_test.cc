#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/env_test_support.h"
#include "platform/stream_write.h"

namespace vortane {
namespace {

// A process that keeps its memory private cannot be dumped: SIGQUIT, which
// asks for a core dump, leaves none even where core files may be as large as
// the system allows, and the flag is set from the call on.
TEST(ProcessTest, APrivateProcessLeavesNoCoreDump) {
  testenv::TestEnv env;  // a core file would land here
  for (bool keep_private : {false, true}) {
    SCOPED_TRACE(keep_private ? "private" : "ordinary");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      rlimit core{};
      getrlimit(RLIMIT_CORE, &core);
      core.rlim_cur = core.rlim_max;
      setrlimit(RLIMIT_CORE, &core);
      if (keep_private) KeepMemoryPrivate();
      if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != (keep_private ? 0 : 1)) _exit(1);
      if (!keep_private) _exit(0);  // whether an ordinary process dumps is the system's business
      signal(SIGQUIT, SIG_DFL);
      raise(SIGQUIT);
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (!keep_private) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an ordinary process is dumpable";
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(testenv::FolderNames(env.dir()).empty());
  }
}

// Each thing registered is put right once, the most recent first, and one
// its owner already put right (taken out) is left alone.
TEST(ProcessTest, RestoreHooksPutEachRegisteredThingRightOnceNewestFirst) {
  testenv::TestEnv env;
  std::vector<int> order;
  struct Thing {
    std::vector<int>* order;
    int id;
  };
  Thing a{&order, 1}, b{&order, 2}, c{&order, 3};
  auto put_right = [](void* context) {
    Thing* t = static_cast<Thing*>(context);
    t->order->push_back(t->id);
  };
  AddRestoreHook(put_right, &a);
  AddRestoreHook(put_right, &b);
  AddRestoreHook(put_right, &b);
  AddRestoreHook(put_right, &c);
  RemoveRestoreHook(put_right, &c);
  EXPECT_EQ(CloseProcess(nullptr, 3), 3);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  order.clear();
  EXPECT_EQ(CloseProcess(nullptr, 0), 0);
  EXPECT_TRUE(order.empty()) << "the hooks run once";
}

// The code recorder runs after the restore hooks with the code the process
// ends with, and what it has to say comes after the program's notes and
// before the I/O error stop's own line.
TEST(ProcessTest, TheRecordersLineFollowsTheNotes) {
  testenv::TestEnv env;
  struct Seen {
    bool restored = false;
    bool restored_first = false;
    int code = -1;
  } seen;
  AddRestoreHook([](void* s) { static_cast<Seen*>(s)->restored = true; }, &seen);
  const CodeRecorder recorder{[](int code, const void* s) -> std::string {
                                auto* seen = static_cast<Seen*>(const_cast<void*>(s));
                                seen->restored_first = seen->restored;
                                seen->code = code;
                                return "VORTEXIT.COM cannot be written: Permission denied (it still holds 255)";
                              },
                              &seen};
  testing::internal::CaptureStderr();
  EXPECT_EQ(CloseOnIoError(nullptr, "lastuser.bbs", ENOSPC, {"first", "second"}, recorder), kIoErrorExitCode);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "first\nsecond\n"
            "VORTEXIT.COM cannot be written: Permission denied (it still holds 255)\n"
            "Run-time error: I/O error on lastuser.bbs: No space left on device\n");
  EXPECT_TRUE(seen.restored_first);
  EXPECT_EQ(seen.code, kIoErrorExitCode);

  // A recorder with nothing to say adds no line.
  const CodeRecorder quiet{[](int, const void*) { return std::string(); }, nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(CloseProcess(nullptr, 4, {"only"}, quiet), 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "only\n");
}

// The end notes go to standard error as the record the end is handed says:
// never on a stream the run found to be the line, nor on one set aside or
// given up during the run; with a fresh record, or none, they are written.
TEST(ProcessTest, TheEndNotesFollowTheRecordOfTheStreams) {
  testenv::TestEnv env;
  const std::string note = "com1 -> /dev/ttyS0: Permission denied";
  const std::string stop = "Run-time error: I/O error on lastuser.bbs: No space left on device\n";
  struct Case {
    const char* name;
    void (*make)(StandardStreams*);  // nullptr: no record handed
    bool written;
  };
  const Case cases[] = {
      {"the line", [](StandardStreams* s) { s->line.is_line[2] = true; }, false},
      {"set aside", [](StandardStreams* s) { SetStreamAside(*s, STDERR_FILENO, true); }, false},
      {"given up", [](StandardStreams* s) { s->stream[STDERR_FILENO].given_up = true; }, false},
      {"standard output the line", [](StandardStreams* s) { s->line.is_line[1] = true; }, true},
      {"a fresh record", [](StandardStreams*) {}, true},
      {"no record", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandardStreams streams;
    if (c.make) c.make(&streams);
    StandardStreams* handed = c.make ? &streams : nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CloseProcess(handed, 7, {note}), 7);
    EXPECT_EQ(CloseOnIoError(handed, "lastuser.bbs", ENOSPC, {note}), kIoErrorExitCode);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written ? note + "\n" + note + "\n" + stop : "");
  }
}

}  // namespace
}  // namespace vortane
