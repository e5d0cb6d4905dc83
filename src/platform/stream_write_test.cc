#include "platform/stream_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/env_test_support.h"
#include "platform/pty_test_support.h"
#include "platform/stepping_clock_test_support.h"

namespace vortane {
namespace {


// Standard error is `fd` while it lives.
class OnStderr {
 public:
  explicit OnStderr(int fd) : saved_(dup(STDERR_FILENO)) { dup2(fd, STDERR_FILENO); }
  ~OnStderr() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

std::string Drain(int fd, size_t at_most = SIZE_MAX) {
  std::string got;
  char buf[4096];
  while (got.size() < at_most) {
    ssize_t n = read(fd, buf, std::min(sizeof buf, at_most - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

class StreamWriteTest : public ::testing::Test {
 protected:
  // Writes to standard error on the test's clock, as the test's record of the
  // streams says; the loss line of a stream given up is kept in `reports_`, as
  // a writer says it.
  StreamWrite Write(const std::string& bytes) {
    const StreamWrite result = WriteStream(streams_, STDERR_FILENO, bytes, clock_);
    if (result == StreamWrite::kGivenUp) reports_.push_back(StreamLossLine(STDERR_FILENO));
    return result;
  }
  StandardStreams streams_;
  std::vector<std::string> reports_;
  testenv::TestEnv env_;
  testenv::SteppingClock clock_;
  const std::string big_ = std::string(256 * 1024, 'x');
};

// A terminal whose reader has stopped, and a pipe nobody reads: the write is
// given up once nothing went for the stall time, said once, and from then on
// the stream takes nothing and costs no wait. The descriptor shared with
// whoever started the run is left blocking.
TEST_F(StreamWriteTest, AStreamNobodyReadsIsGivenUpOnce) {
  testenv::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  struct Target {
    const char* name;
    int write_fd;
    int read_fd;
  };
  for (const Target& t : {Target{"terminal", pty.slave, pty.master}, Target{"pipe", p[1], p[0]}}) {
    SCOPED_TRACE(t.name);
    streams_ = StandardStreams{};
    reports_.clear();
    clock_.now_ms = 0;
    OnStderr on(t.write_fd);
    EXPECT_EQ(Write(big_), StreamWrite::kGivenUp);
    // The system may still make a little room just after the first write.
    EXPECT_GE(clock_.now_ms, kStreamStallMs);
    EXPECT_LT(clock_.now_ms, 2 * kStreamStallMs);
    const int64_t given_up_at = clock_.now_ms;
    EXPECT_TRUE(StreamGivenUp(streams_, STDERR_FILENO));
    EXPECT_EQ(reports_, std::vector<std::string>{"standard error took nothing for 3 seconds and was given up"});
    EXPECT_EQ(fcntl(STDERR_FILENO, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(Write("more"), StreamWrite::kWritten);
    EXPECT_EQ(clock_.now_ms, given_up_at) << "no more waiting";
    EXPECT_EQ(reports_.size(), 1u);
    fcntl(t.read_fd, F_SETFL, O_NONBLOCK);
    const std::string got = Drain(t.read_fd);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), big_.size());
    EXPECT_EQ(got.find("more"), std::string::npos);
  }
  close(p[0]);
  close(p[1]);
}

// A reader that takes a little at every look is waited for as long as it
// goes on taking: far longer than the stall time in all, and all arrives.
TEST_F(StreamWriteTest, ASlowReaderGetsEverything) {
  testenv::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  fcntl(pty.master, F_SETFL, O_NONBLOCK);
  std::string got;
  clock_.on_wait = [&] { got += Drain(pty.master, 512); };
  OnStderr on(pty.slave);
  ASSERT_EQ(Write(big_), StreamWrite::kWritten);
  got += Drain(pty.master);
  EXPECT_GT(clock_.now_ms, 10 * kStreamStallMs);
  EXPECT_EQ(got, big_);
  EXPECT_TRUE(reports_.empty());
}

// A stream set aside takes nothing until it is taken back; a file is written
// whole, as always.
TEST_F(StreamWriteTest, AsideAndFiles) {
  int fd = open("err.txt", O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    OnStderr on(fd);
    SetStreamAside(streams_, STDERR_FILENO, true);
    EXPECT_EQ(Write("hidden\n"), StreamWrite::kWritten);
    SetStreamAside(streams_, STDERR_FILENO, false);
    EXPECT_EQ(Write(big_), StreamWrite::kWritten);
  }
  close(fd);
  EXPECT_EQ(testenv::ReadFile("err.txt"), big_);
  EXPECT_EQ(clock_.now_ms, 0);
}

// The run's own descriptor on a stream goes with the record: handed on when
// the record is, and closed when the record goes, so a run's console leaves no
// descriptor behind and none is closed twice.
TEST_F(StreamWriteTest, TheOwnDescriptorGoesWithTheRecord) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  int own = -1;
  {
    OnStderr on(p[1]);
    StandardStreams first;
    ASSERT_EQ(WriteStream(first, STDERR_FILENO, "one\n", clock_), StreamWrite::kWritten);
    own = first.stream[STDERR_FILENO].own_fd;
    ASSERT_GE(own, 0) << "a pipe is written through a descriptor of the run's own";
    StandardStreams second = std::move(first);
    EXPECT_EQ(second.stream[STDERR_FILENO].own_fd, own);
    EXPECT_EQ(first.stream[STDERR_FILENO].own_fd, -1);
    StandardStreams third;
    third = std::move(second);
    EXPECT_EQ(third.stream[STDERR_FILENO].own_fd, own);
    EXPECT_EQ(WriteStream(third, STDERR_FILENO, "two\n", clock_), StreamWrite::kWritten);
    EXPECT_NE(fcntl(own, F_GETFD), -1);
  }
  EXPECT_EQ(fcntl(own, F_GETFD), -1) << "closed with the record";
  fcntl(p[0], F_SETFL, O_NONBLOCK);
  EXPECT_EQ(Drain(p[0]), "one\ntwo\n");
  close(p[0]);
  close(p[1]);
}

}  // namespace
}  // namespace vortane
