#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/env_test_support.h"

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
  EXPECT_EQ(CloseProcess(3), 3);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  order.clear();
  EXPECT_EQ(CloseProcess(0), 0);
  EXPECT_TRUE(order.empty()) << "the hooks run once";
}

}  // namespace
}  // namespace vortane
