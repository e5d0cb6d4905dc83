#include "callers/record_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "callers/fault_test_support.h"
#include "callers/phone_number.h"
#include "config/settings.h"
#include "core/record_test_support.h"
#include "modem/env_test_support.h"
#include "platform/child_test_support.h"

namespace vortane {
namespace {

using testenv::ExitCodeOfFault;
using testenv::FileExists;
using testenv::MakeRecord;
using testenv::ModemTestEnv;
using testenv::OnlyFieldsDiffer;
using testenv::ReadFile;
using testenv::ReadRecord;
using testenv::RecordBytes;
using testenv::WriteFile;
using testenv::WriteRecords;

class RecordFilesTest : public ::testing::Test {
 protected:
  RecordFilesTest() { EXPECT_FALSE(OpenLog(console())); }
  Console& console() { return env_.console(); }
  std::string Log() const { return ReadFile("vortane.log"); }
  // The caller's record loaded and, as the run does with a number it
  // repaired, written back with the number rebuilt.
  void Load() {
    UserRecord& r = caller_;
    EXPECT_FALSE(LoadCaller(console(), settings_.info_file, &r));
    const RepairedNumber repaired = RepairPhoneFormat(FieldText(r, field::kPhone), "201");
    if (!repaired.rebuilt) return;
    SetPhone(&r, MakePhoneField(repaired.number));
    EXPECT_FALSE(RewriteCaller(console(), settings_.info_file, r));
  }
  void Update() {
    EXPECT_FALSE(
        UpdateCaller(console(), settings_.info_file, {settings_.validated_level, settings_.toggle_keys}, &caller_));
  }
  ModemTestEnv env_;
  // The settings the run would have read.
  Settings settings_;
  UserRecord record_;
  // The caller's record as the run holds it.
  UserRecord caller_{};
};

TEST_F(RecordFilesTest, NoWholeRecordEndsTheRunWithCode1) {
  struct Case {
    const char* what;
    bool make;
    size_t size;
  };
  for (const Case& c : {Case{"missing", false, 0}, Case{"empty", true, 0}, Case{"one byte short", true, 179}}) {
    SCOPED_TRACE(c.what);
    unlink("lastuser.bbs");
    if (c.make) WriteFile("lastuser.bbs", std::string(c.size, 'x'));
    EXPECT_FALSE(OpenLog(console()));  // the exit routine closed it
    EXPECT_FALSE(OpenTrace(console()));
    const size_t log_before = Log().size();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOfFault(console(), LoadCaller(console(), settings_.info_file, &record_)), 1);
    // A file that is there but too short says so; a missing one needs no reason.
    const std::string why = c.make ? "lastuser.bbs: shorter than one 180-byte record" : "";
    // Standard error is no terminal: the screen's message comes first.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "`Lastuser.Bbs' not found! Aborting...\n" + (why.empty() ? "" : why + "\n"));
    EXPECT_EQ(Log().substr(log_before), "91/3/5  12:00:00 `Lastuser.Bbs' not found! Aborting...\r\n");
    EXPECT_TRUE(env_.Trace().ends_with("`Lastuser.Bbs' not found\r\n" + (why.empty() ? "" : why + "\r\n")))
        << env_.Trace();
    EXPECT_NE(ScreenRow(console().screen, 22).find("`Lastuser.Bbs' not found! Aborting..."), std::string::npos);
    EXPECT_EQ(FileExists("lastuser.bbs"), c.make);
    if (c.make) {
      EXPECT_EQ(ReadFile("lastuser.bbs").size(), c.size) << "nothing is written";
    }
    console().screen = Screen{};
  }
  // A directory in the file's place is no record file either; the reason is
  // named, since the file is there.
  unlink("lastuser.bbs");
  ASSERT_EQ(mkdir("lastuser.bbs", 0755), 0);
  EXPECT_FALSE(OpenTrace(console()));  // the exit routine closed it
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOfFault(console(), LoadCaller(console(), settings_.info_file, &record_)), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.ends_with("\nlastuser.bbs: Is a directory\n")) << err;
  EXPECT_TRUE(env_.Trace().ends_with("`Lastuser.Bbs' not found\r\nlastuser.bbs: Is a directory\r\n")) << env_.Trace();
}

TEST_F(RecordFilesTest, UpdateSetsTheLevelAndTogglesTheKeysOfTheRecordAsItIsNow) {
  UserRecord r = MakeRecord("JOHN DOE", "(201)555-0134");
  SetKeys(&r, 0x5A);
  WriteRecords("lastuser.bbs", {r});
  Load();
  // A later step of the run has written a completed number into the file.
  UserRecord completed = r;
  StoreText(&completed, field::kPhone, "(201)555-7777");
  WriteRecords("lastuser.bbs", {completed, r});

  struct Case {
    uint16_t level;
    uint8_t mask;
    uint8_t keys;
  };
  uint8_t keys = 0x5A;
  for (const Case& c : {Case{20, 0, 0x5A}, Case{40000, 0x81, 0xDB}, Case{3, 0x81, 0x5A}}) {
    settings_.validated_level = c.level;
    settings_.toggle_keys = c.mask;
    Update();
    const UserRecord now = ReadRecord("lastuser.bbs");
    EXPECT_EQ(ReadFile("lastuser.bbs").size(), 2 * kRecordSize);
    EXPECT_EQ(ReadRecord("lastuser.bbs", 1), r) << "the record after the first is kept";
    EXPECT_EQ(static_cast<uint16_t>(LevelOf(now)), c.level);
    EXPECT_EQ(KeysOf(now), c.keys) << int{c.mask};
    EXPECT_EQ(FieldText(now, field::kPhone), "(201)555-7777");
    EXPECT_TRUE(OnlyFieldsDiffer(completed, now, {field::kLevel, field::kKeys}));
    EXPECT_TRUE(env_.Trace().ends_with("info updated to " + std::to_string(c.level) + "\r\n"));
    keys = c.keys;
  }
  EXPECT_EQ(keys, 0x5A);
}

TEST_F(RecordFilesTest, RecordThatCannotBeReadAgainIsAnIoErrorStop) {
  WriteRecords("lastuser.bbs", {MakeRecord("JOHN DOE", "(201)555-0134")});
  Load();
  WriteFile("lastuser.bbs", "short");
  EXPECT_EQ(ExitCodeOfFault(console(), UpdateCaller(console(), settings_.info_file,
                                                    {settings_.validated_level, settings_.toggle_keys}, &record_)),
            100);
  EXPECT_EQ(ReadFile("lastuser.bbs"), "short");
  unlink("lastuser.bbs");
  EXPECT_EQ(ExitCodeOfFault(console(), UpdateCaller(console(), settings_.info_file,
                                                    {settings_.validated_level, settings_.toggle_keys}, &record_)),
            100);
  EXPECT_FALSE(FileExists("lastuser.bbs"));
}

TEST_F(RecordFilesTest, RecordThatCannotBeReplacedIsAnIoErrorStopAndStaysAsItWas) {
  chmod(".", 0755);
  mkdir("bbs", 0755);
  const UserRecord r = MakeRecord("JOHN DOE", "(201)555-0134");
  WriteRecords("bbs/lastuser.bbs", {r});
  settings_.info_file = "BBS\\LASTUSER.BBS";
  Load();
  chmod("bbs", 0555);
  {
    testenv::Unprivileged as_nobody;  // root writes anywhere
    ASSERT_TRUE(as_nobody.ok());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOfFault(console(), UpdateCaller(console(), settings_.info_file,
                                                      {settings_.validated_level, settings_.toggle_keys}, &record_)),
              100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error: I/O error on bbs/lastuser.bbs: Permission denied\n");
  }
  chmod("bbs", 0755);
  EXPECT_EQ(ReadFile("bbs/lastuser.bbs"), RecordBytes(r));
}

// When no new file can be made beside the record and the write in place
// fails too, the stop names the in-place write's own error: that is the one
// the sysop can act on.
TEST_F(RecordFilesTest, AFailedWriteInPlaceReportsItsOwnError) {
  chmod(".", 0755);
  mkdir("bbs", 0755);
  mkdir("bbs/lastuser.bbs", 0777);  // the in-place write cannot open it
  chmod("bbs", 0555);
  settings_.info_file = "BBS\\LASTUSER.BBS";
  {
    testenv::Unprivileged as_nobody;  // root writes anywhere
    ASSERT_TRUE(as_nobody.ok());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOfFault(console(),
                              RewriteCaller(console(), settings_.info_file, MakeRecord("JOHN DOE", "(201)555-0134"))),
              100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error: I/O error on bbs/lastuser.bbs: Is a directory\n");
  }
  chmod("bbs", 0755);
}

// A folder that takes no new file, with the last-caller file writable for the
// run (the BBS's folder, the file group-writable): the record is written over
// the old one in place, and nothing else appears in the folder. With the file
// not writable either, the run stops at the start, before the caller is told
// anything, and the log gets the reason too.
TEST_F(RecordFilesTest, AFolderWithoutNewFilesIsWrittenInPlaceOrStopsAtTheStart) {
  chmod(".", 0755);
  mkdir("bbs", 0755);
  const UserRecord r = MakeRecord("JOHN DOE", "201 555 0134");  // repaired, so written back at once
  WriteRecords("bbs/lastuser.bbs", {r, r});
  settings_.info_file = "BBS\\LASTUSER.BBS";
  chmod("vortane.log", 0666);
  chmod("bbs/lastuser.bbs", 0666);
  chmod("bbs", 0555);
  {
    testenv::Unprivileged as_nobody;  // root writes anywhere
    ASSERT_TRUE(as_nobody.ok());
    Load();
    EXPECT_EQ(FieldText(ReadRecord("bbs/lastuser.bbs"), field::kPhone), "(201)555-0134");
    EXPECT_EQ(ReadFile("bbs/lastuser.bbs").size(), 2 * kRecordSize) << "the second record kept, as by a replacement";
    EXPECT_EQ(ReadRecord("bbs/lastuser.bbs", 1), r);
    Update();
    EXPECT_EQ(testenv::FolderNames("bbs"), std::set<std::string>{"lastuser.bbs"});
    EXPECT_NE(env_.Trace().find("bbs/lastuser.bbs: its folder takes no new file (or none that keeps its owner), the "
                                "record will be written in place"),
              std::string::npos);
    EXPECT_NE(env_.Trace().find("bbs/lastuser.bbs: no new file can be made beside it (Permission denied), the "
                                "record was written in place"),
              std::string::npos);
  }
  EXPECT_EQ(LevelOf(ReadRecord("bbs/lastuser.bbs")), settings_.validated_level);

  chmod("bbs", 0755);
  WriteRecords("bbs/lastuser.bbs", {r});
  chmod("bbs/lastuser.bbs", 0644);
  chmod("bbs", 0555);
  {
    testenv::Unprivileged as_nobody;
    ASSERT_TRUE(as_nobody.ok());
    const size_t log_before = Log().size();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOfFault(console(), LoadCaller(console(), settings_.info_file, &record_)), 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Run-time error: I/O error on bbs/lastuser.bbs: Permission denied\n");
    EXPECT_EQ(Log().substr(log_before), "91/3/5  12:00:00 I/O error on bbs/lastuser.bbs: Permission denied\r\n");
  }
  chmod("bbs", 0755);
  EXPECT_EQ(ReadFile("bbs/lastuser.bbs"), RecordBytes(r)) << "not even the repair is written";
}

// The BBS may keep more than one record in the file, or anything else after
// the first: every rewrite (the repair, the update) keeps it byte for byte.
TEST_F(RecordFilesTest, EveryRewriteKeepsTheBytesAfterTheFirstRecord) {
  const UserRecord first = MakeRecord("JOHN DOE", "201 555 0134");  // repaired, so written back at once
  const std::string other = RecordBytes(MakeRecord("NODE 2", "(201)555-9999", 9));
  for (const std::string& tail : {std::string(), std::string("\0\x1A odd", 6), other + other + "partial"}) {
    SCOPED_TRACE(tail.size());
    WriteFile("lastuser.bbs", RecordBytes(first) + tail);
    Load();
    EXPECT_EQ(ReadFile("lastuser.bbs").substr(kRecordSize), tail);
    Update();
    const std::string now = ReadFile("lastuser.bbs");
    EXPECT_EQ(now.substr(kRecordSize), tail);
    EXPECT_EQ(FieldText(ReadRecord("lastuser.bbs"), field::kPhone), "(201)555-0134");
    EXPECT_EQ(LevelOf(ReadRecord("lastuser.bbs")), settings_.validated_level);
  }
}

// Run as root, the rewritten file stays the BBS user's, with its mode. Run
// as a user who may write the file but not give a new one its owner, the
// record is written in place, so the file stays its owner's too.
TEST_F(RecordFilesTest, TheRewrittenFileStaysTheBBSUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  chmod(".", 0755);
  mkdir("bbs", 0777);
  settings_.info_file = "BBS\\LASTUSER.BBS";
  const UserRecord r = MakeRecord("JOHN DOE", "201 555 0134");
  struct Case {
    const char* name;
    uid_t owner;     // of the file, and of its folder
    bool as_nobody;  // the run
  } cases[] = {{"root's run, nobody's file", testenv::kNobody, false},
               {"nobody's run, root's file", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecords("bbs/lastuser.bbs", {r, r});
    ASSERT_EQ(chown("bbs", c.owner, c.owner), 0);
    ASSERT_EQ(chown("bbs/lastuser.bbs", c.owner, c.owner), 0);
    chmod("bbs", 0777);
    chmod("bbs/lastuser.bbs", 0666);
    chmod("vortane.log", 0666);
    {
      testenv::Unprivileged as_nobody(c.as_nobody);
      ASSERT_TRUE(as_nobody.ok());
      Load();
      Update();
    }
    struct stat st{};
    ASSERT_EQ(stat("bbs/lastuser.bbs", &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.owner);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(FieldText(ReadRecord("bbs/lastuser.bbs"), field::kPhone), "(201)555-0134");
    EXPECT_EQ(ReadRecord("bbs/lastuser.bbs", 1), r);
    EXPECT_EQ(testenv::FolderNames("bbs"), std::set<std::string>{"lastuser.bbs"});
  }
  EXPECT_NE(env_.Trace().find("bbs/lastuser.bbs: a new file beside it could not keep its owner (Operation not "
                              "permitted), the record was written in place"),
            std::string::npos)
      << env_.Trace();
}

// A run killed while it rewrites the record leaves the old record or the new
// one, never an empty, short or mixed file.
TEST_F(RecordFilesTest, KillDuringRewriteLeavesTheOldOrTheNewRecord) {
  const UserRecord a = MakeRecord("OLD", "(201)555-0134", 1);
  const UserRecord b = MakeRecord("NEW", "(201)555-7777", 2);
  for (int round = 0; round < 40; ++round) {
    WriteRecords("lastuser.bbs", {a});
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) (void)RewriteCaller(console(), settings_.info_file, i % 2 ? a : b);
    }
    usleep(static_cast<useconds_t>(200 + (round * 397) % 3000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string now = ReadFile("lastuser.bbs");
    EXPECT_TRUE(now == RecordBytes(a) || now == RecordBytes(b)) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace
}  // namespace vortane
