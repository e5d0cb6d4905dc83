/*
 * Checks that the count and error from ReadFull together tell a file that ends early from a read
 * that fails.
 */
#include "platform/record_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/env_test_support.h"

namespace vortane {
namespace {

using testenv::TestEnv;

TEST(RecordIoTest, ReadsWhatIsThereAndTellsAReadThatFails) {
  TestEnv env;
  testenv::WriteFile("r.bbs", "abc");
  int fd = OpenRecordFile("r.bbs");
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  // Starts at -1, so the 0 expected below must come from ReadFull itself.
  int err = -1;
  EXPECT_EQ(ReadFull(fd, buf, sizeof buf, &err), 3u);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(std::string(buf, 3), "abc");
  CloseRecordFile(fd);

  // A descriptor that reads a directory: every read fails.
  static int dir;
  // Opened directly, since OpenRecordFile turns away anything but a regular file.
  dir = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  EXPECT_EQ(ReadFull(dir, buf, sizeof buf, &err), 0u);
  EXPECT_EQ(err, EISDIR);
  close(dir);
}

}  // namespace
}  // namespace vortane
