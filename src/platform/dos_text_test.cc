#include "platform/dos_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/env_test_support.h"

namespace vortane {
namespace {

using testenv::TestEnv;
using testenv::WriteFile;

// Every line of `bytes` read the way the message files are read.
std::vector<std::string> Lines(const std::string& bytes) {
  WriteFile("t.txt", bytes);
  DosTextFile f;
  EXPECT_TRUE(DosTextOpen(&f, "t.txt"));
  std::vector<std::string> lines;
  std::string line;
  while (!DosTextAtEnd(&f)) {
    EXPECT_TRUE(DosTextGetLine(&f, &line));
    lines.push_back(line);
  }
  DosTextClose(&f);
  EXPECT_EQ(f.err, 0);
  return lines;
}

// `f`, opened on a file, now reads from a directory: every read fails.
void BreakReads(DosTextFile* f) {
  int dir = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  dup2(dir, f->fd);
  close(dir);
}

using V = std::vector<std::string>;

TEST(DosTextTest, LineRules) {
  TestEnv env;
  EXPECT_EQ(Lines(""), V{});
  EXPECT_EQ(Lines("ABC\r\n"), V{"ABC"});
  EXPECT_EQ(Lines("ABC"), V{"ABC"});
  EXPECT_EQ(Lines("A\r\nB\rC"), (V{"A", "B", "C"}));
  // A line ends at CR LF, at CR alone and at LF alone.
  EXPECT_EQ(Lines("A\nB\r\n"), (V{"A", "B"}));
  EXPECT_EQ(Lines("A\nB\nC"), (V{"A", "B", "C"}));
  EXPECT_EQ(Lines("A\n"), V{"A"});
  EXPECT_EQ(Lines("A\rB\nC\r\nD\n"), (V{"A", "B", "C", "D"}));
  EXPECT_EQ(Lines("A\r\n\nB"), (V{"A", "", "B"}));  // only one LF belongs to a CR's line end
  EXPECT_EQ(Lines("A\n\rB"), (V{"A", "", "B"}));     // an LF then a CR are two line ends
  EXPECT_EQ(Lines("A\r\rB"), (V{"A", "", "B"}));
  EXPECT_EQ(Lines("\r\n\r\n"), (V{"", ""}));
  EXPECT_EQ(Lines("\n\n"), (V{"", ""}));
  EXPECT_EQ(Lines("AB\x1a" "CD\r\nEF"), V{"AB"});  // Ctrl-Z ends the file mid-line
  EXPECT_EQ(Lines("\x1a" "ABC"), V{});
  EXPECT_EQ(Lines(std::string("A\0B\r\n", 5)), V{std::string("A\0B", 3)});
}

TEST(DosTextTest, LongLinesAreCutAndTheRestSkipped) {
  TestEnv env;
  V lines = Lines(std::string(300, 'x') + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(Lines(std::string(300, 'y') + "\nnext\n"), (V{std::string(255, 'y'), "next"}));
  // Lines that straddle the read blocks come out whole, whatever ends them.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "line" + std::to_string(i) + end;
    lines = Lines(big);
    ASSERT_EQ(lines.size(), 20000u);
    EXPECT_EQ(lines[12345], "line12345");
    EXPECT_EQ(lines[19999], "line19999");
  }
}

TEST(DosTextTest, LineEndsAndCtrlZAtTheBlockBoundary) {
  TestEnv env;
  const size_t block = sizeof DosTextFile{}.buf;
  // A CR as the last byte of one block and its LF as the first of the next.
  std::string text = "A\r\n" + std::string(block - 4, 'x') + "\r\nB\r\n";
  EXPECT_EQ(Lines(text), (V{"A", std::string(255, 'x'), "B"}));
  // An LF alone at the start of a block ends the line too.
  text = "A\r\n" + std::string(block - 3, 'x') + "\nB\r\n";
  EXPECT_EQ(Lines(text), (V{"A", std::string(255, 'x'), "B"}));
  // An LF alone as the last byte of a block, a CR starting the next: two ends.
  text = "A\n" + std::string(block - 3, 'x') + "\n\rB\n";
  EXPECT_EQ(Lines(text), (V{"A", std::string(255, 'x'), "", "B"}));
  // A Ctrl-Z in a later block ends the file there, also in mid-line.
  text = "A\r\n" + std::string(block, 'y') + "\r\nC\x1a" "D\r\nE\r\n";
  EXPECT_EQ(Lines(text), (V{"A", std::string(255, 'y'), "C"}));
  text = std::string(block, 'z') + "\x1a\r\nF\r\n";
  EXPECT_EQ(Lines(text), V{std::string(255, 'z')});
}

TEST(DosTextTest, MissingFileOrDirectoryDoesNotOpen) {
  TestEnv env;
  DosTextFile f;
  int err = 0;
  EXPECT_FALSE(DosTextOpen(&f, "none.txt", &err));
  EXPECT_EQ(err, ENOENT);
  mkdir("dir.txt", 0755);
  EXPECT_FALSE(DosTextOpen(&f, "dir.txt", &err));
  EXPECT_EQ(err, EISDIR);
  // A pipe of that name would block the open or the read; it is refused.
  mkfifo("pipe.txt", 0644);
  EXPECT_FALSE(DosTextOpen(&f, "pipe.txt", &err));
}

TEST(DosTextTest, ATableThatIsThereButCannotBeReadIsTold) {
  TestEnv env;
  DosTextFile f;
  int err = -1;
  EXPECT_FALSE(DosTextOpenTable(&f, "none.txt", &err));
  EXPECT_EQ(err, 0);
  mkdir("dir.txt", 0755);
  EXPECT_FALSE(DosTextOpenTable(&f, "dir.txt", &err));
  EXPECT_EQ(err, EISDIR);
  WriteFile("t.txt", "A\r\n");
  EXPECT_TRUE(DosTextOpenTable(&f, "t.txt", &err));
  DosTextClose(&f);
}

// A read that fails ends the file and is told, at the line and at the test for
// the end alike.
TEST(DosTextTest, AReadThatFailsIsTold) {
  TestEnv env;
  WriteFile("t.txt", "A\r\nB\r\n");
  struct Case {
    const char* name;
    bool by_line;  // the failure met by reading a line, else by the end test
  };
  for (const Case c : {Case{"line", true}, Case{"end", false}}) {
    SCOPED_TRACE(c.name);
    DosTextFile f;
    ASSERT_TRUE(DosTextOpen(&f, "t.txt"));
    BreakReads(&f);
    std::string line = "old";
    if (c.by_line) {
      EXPECT_FALSE(DosTextGetLine(&f, &line));
      EXPECT_EQ(line, "");
    }
    EXPECT_TRUE(DosTextAtEnd(&f));
    EXPECT_EQ(f.err, EISDIR);
    EXPECT_FALSE(DosTextGetLine(&f, &line));
    DosTextClose(&f);
  }
}

}  // namespace
}  // namespace vortane
