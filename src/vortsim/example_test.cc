// The example BBS folder as vortsim --example writes it.
#include "vortsim/example.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "console/console_test_support.h"
#include "sim/demo_records.h"

namespace vortane {
namespace {

namespace fs = std::filesystem;
using testenv::FolderNames;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

// The macro must be a string literal, since the path is joined at compile time.
const std::string kDemo = VORTANE_SOURCE_DIR "/demo";

// The expected contents come from two places: the demo folder in the source tree, and a second,
// separate run of WriteDemoRecords for the two record files that the demo folder does not supply.
TEST(ExampleTest, WritesTheDemoFolderByteForByteAndItsRecords) {
  TestEnv env;
  std::string error;
  ASSERT_EQ(WriteExample("bbs", &error), ExampleFailure::kNone) << error;
  fs::create_directory("records");
  ASSERT_TRUE(WriteDemoRecords("records", &error)) << error;

  std::set<std::string> want = FolderNames(kDemo);
  want.insert({"lastuser.bbs", "user.bbs"});
  EXPECT_EQ(FolderNames("bbs"), want);
  for (const std::string& name : FolderNames(kDemo)) {
    // Comparing inside EXPECT_TRUE makes a mismatch print the file's name instead of the contents
    // of both files.
    EXPECT_TRUE(ReadFile("bbs/" + name) == ReadFile(kDemo + "/" + name)) << name;
  }
  for (const char* name : {"lastuser.bbs", "user.bbs"}) {
    EXPECT_TRUE(ReadFile(std::string("bbs/") + name) == ReadFile(std::string("records/") + name)) << name;
  }
  // DOS line ends survive the trip through the program.
  EXPECT_NE(ReadFile("bbs/vortane.cfg").find("\r\nINFO lastuser.bbs\r\n"), std::string::npos);
}

// The folder already holds a vortane.cfg, a name the example writes too, so either an overwrite or
// a cleanup after the refusal would show up here.
TEST(ExampleTest, NeverWritesIntoAFolderThatIsThere) {
  TestEnv env;
  fs::create_directory("bbs");
  WriteFile("bbs/vortane.cfg", "LEVEL 99\r\n");
  std::string error;
  EXPECT_EQ(WriteExample("bbs", &error), ExampleFailure::kExists);
  EXPECT_EQ(FolderNames("bbs"), std::set<std::string>{"vortane.cfg"});
  EXPECT_EQ(ReadFile("bbs/vortane.cfg"), "LEVEL 99\r\n");
  // Nor over a file of that name.
  WriteFile("file", "x");
  EXPECT_EQ(WriteExample("file", &error), ExampleFailure::kExists);
  EXPECT_EQ(ReadFile("file"), "x");
}

TEST(ExampleTest, AFolderThatCannotBeMadeLeavesNothing) {
  TestEnv env;
  std::string error;
  // mkdir makes only the last part of a path, so the missing parent makes it fail, and the error
  // text carries the whole path as given.
  EXPECT_EQ(WriteExample("no/such/parent", &error), ExampleFailure::kCannotCreate);
  EXPECT_EQ(error, "no/such/parent: No such file or directory");
  EXPECT_EQ(FolderNames(), std::set<std::string>{});
}

}  // namespace
}  // namespace vortane
