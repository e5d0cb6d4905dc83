#include "callers/screening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "callers/fault_test_support.h"
#include "console/notes_test_support.h"
#include "core/record_test_support.h"
#include "modem/env_test_support.h"

namespace vortane {
namespace {

using testenv::ExitCodeOfFault;
using testenv::MakeRecord;
using testenv::ModemTestEnv;
using testenv::ReadFile;
using testenv::WriteFile;
using testenv::WriteRecords;

const char* const kStamp = "91/3/5  12:00:00";

const NameField kCaller = NameOf(MakeRecord("JOHN DOE", ""));

// The checks as the run takes them: what they note is written.
BadNumberMatch Bad(Console& console, const PhoneField& number) {
  return testenv::Written(console, [&](Notes* notes) { return CheckBadNumber(number, kCaller, notes); });
}
Fault ScanFor(Console& console, const PhoneField& number, std::vector<OtherUser>* users,
              const std::string& user_file = "user.bbs") {
  return testenv::Written(console,
                          [&](Notes* notes) { return FindOtherUsers(number, kCaller, user_file, users, notes); });
}
std::vector<OtherUser> OtherUsers(Console& console, const PhoneField& number,
                                  const std::string& user_file = "user.bbs") {
  std::vector<OtherUser> users;
  EXPECT_FALSE(ScanFor(console, number, &users, user_file));
  return users;
}
// Whether another user has the number.
bool Duplicate(Console& console, const PhoneField& number, const std::string& user_file = "user.bbs") {
  return !OtherUsers(console, number, user_file).empty();
}

// The caller JOHN DOE, with the log open.
class ScreeningTest : public ::testing::Test {
 protected:
  ScreeningTest() { EXPECT_FALSE(OpenLog(console())); }
  Console& console() { return env_.console(); }
  std::string Log() const { return ReadFile("vortane.log"); }
  ModemTestEnv env_;
};

TEST(MatchWildcardTest, HashStandsForOneCharacterAndLengthsMustAgree) {
  struct Case {
    const char* pattern;
    const char* number;
    bool match;
  };
  for (const Case& c : {Case{"(201)555-####", "(201)555-0134", true}, Case{"(201)555-####", "(201)555-013", false},
                        Case{"(201)555-###", "(201)555-0134", false}, Case{"(###)", "(201)555-0134", false},
                        Case{"#############", "(201)555-0134", true}, Case{"(201)555-0134", "(201)555-0134", true},
                        Case{"", "", true}, Case{"#", "", false}}) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.number), c.match) << c.pattern << " " << c.number;
  }
}

TEST_F(ScreeningTest, BadNumberList) {
  struct Case {
    std::string file;
    std::string number;
    bool bad;
    std::string log;  // after the stamp of each line
    std::string trace;
  };
  const std::string found = " `JOHN DOE' at (201)555-0134,  <-= found in NUMBER.BAD !\r\n";
  const Case cases[] = {
      {"(201)555-0134\r\n", "(201)555-0134", true, found, "badnumber (201)555-0134 TRUE (201)555-0134"},
      {"999\r\n555-01\r\n777\r\n", "(201)555-0134", true,
       found + kStamp + "  ========  -- 555-01,  Wildcards in NUMBER.BAD !\r\n",
       "badnumber (201)555-0134 TRUE 555-01"},
      {"(201)555-####", "(201)555-0134", true,
       found + kStamp + "  ========  -- (201)555-####,  Wildcards in NUMBER.BAD !\r\n",
       "badnumber (201)555-0134 TRUE (201)555-####"},
      {"(201)555-####\r\n", "(201)555-013", false, "", "badnumber (201)555-013 FALSE (201)555-####"},
      {"(###)\r\n", "(201)555-0134", false, "", "badnumber (201)555-0134 FALSE (###)"},
      // An empty line matches nothing and does not end the search.
      {"111\r\n\r\n0134\r\n", "(201)555-0134", true,
       found + kStamp + "  ========  -- 0134,  Wildcards in NUMBER.BAD !\r\n", "badnumber (201)555-0134 TRUE 0134"},
      {"111\r\n\r\n", "(201)555-0134", false, "", "badnumber (201)555-0134 FALSE "},
      {"", "(201)555-0134", false, "", "badnumber (201)555-0134 FALSE "},
      // A line added with echo (ended by LF alone) to a list written on DOS,
      // and a list of LF lines.
      {"(415)555-1212\r\n(201)555-0134\n", "(201)555-0134", true, found, "badnumber (201)555-0134 TRUE (201)555-0134"},
      {"999\n(201)555-####\n777\n", "(201)555-0134", true,
       found + kStamp + "  ========  -- (201)555-####,  Wildcards in NUMBER.BAD !\r\n",
       "badnumber (201)555-0134 TRUE (201)555-####"},
  };
  for (const Case& c : cases) {
    const size_t log_at = Log().size();
    const size_t trace_at = env_.Trace().size();
    WriteFile("NUMBER.BAD", c.file);
    EXPECT_EQ(Bad(console(), MakePhoneField(c.number)).listed(), c.bad) << c.file;
    std::string log = Log().substr(log_at);
    std::string want = c.log.empty() ? "" : kStamp + c.log;
    EXPECT_EQ(log, want) << c.file;
    EXPECT_EQ(env_.Trace().substr(trace_at), c.trace + "\r\n") << c.file;
  }
  // No list: nothing is bad, and nothing is logged or traced.
  unlink("NUMBER.BAD");
  const std::string trace = env_.Trace();
  EXPECT_FALSE(Bad(console(), MakePhoneField("(201)555-0134")).listed());
  EXPECT_EQ(env_.Trace(), trace);
}

TEST_F(ScreeningTest, DuplicateScan) {
  const PhoneField number = MakePhoneField("(201)555-0134");
  const UserRecord own = MakeRecord("JOHN DOE", "(201)555-0134");
  const UserRecord same_name = MakeRecord("JOHN DOE", "(201)555-0134", 7);
  const UserRecord jane = MakeRecord("JANE ROE", "(201)555-0134", 3);
  const UserRecord bob = MakeRecord("BOB", "(201)555-0134", 4);
  const UserRecord other_number = MakeRecord("ANN", "(201)555-0135", 5);
  struct Case {
    const char* what;
    std::vector<UserRecord> users;
    size_t cut;  // bytes cut off the end of the file
    bool dup;
    std::string log;
  };
  const std::string first = std::string(kStamp) + " Not calling back `JOHN DOE' at (201)555-0134.\r\n";
  const Case cases[] = {
      {"own record only", {own}, 0, false, ""},
      {"same name field", {other_number, same_name, own}, 0, false, ""},
      {"empty file", {}, 0, false, ""},
      {"one duplicate", {own, jane, other_number}, 0, true,
       first + kStamp + " `JOHN DOE' has same phone number as `JANE ROE'.\r\n"},
      {"two duplicates, all read", {jane, own, bob}, 0, true,
       first + kStamp + " `JOHN DOE' has same phone number as `JANE ROE'.\r\n" + kStamp +
           " `JOHN DOE' has same phone number as `BOB'.\r\n"},
      {"incomplete last record", {own, jane}, 1, false, ""},
  };
  for (const Case& c : cases) {
    WriteRecords("user.bbs", c.users);
    std::string bytes = ReadFile("user.bbs");
    WriteFile("user.bbs", bytes.substr(0, bytes.size() - c.cut));
    const size_t log_at = Log().size();
    EXPECT_EQ(Duplicate(console(), number), c.dup) << c.what;
    EXPECT_EQ(Log().substr(log_at), c.log) << c.what;
    EXPECT_TRUE(env_.Trace().ends_with(std::string("dups: ") + (c.dup ? "TRUE" : "FALSE") + "\r\n")) << c.what;
  }
}

// The caller's own record is skipped by the name's text: bytes behind the
// first NUL, on either side, are not part of the name, so a stale byte the
// BBS left there makes no caller his own duplicate. A longer name, or one
// that differs before its NUL, is still another user.
TEST_F(ScreeningTest, OwnRecordIsSkippedByTheNamesText) {
  const PhoneField number = MakePhoneField("(201)555-0134");
  auto name_bytes = [](const std::string& bytes) {
    UserRecord r = MakeRecord("", "(201)555-0134", 3);
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin() + field::kName.offset);
    return r;
  };
  const std::string full(field::kName.width, 'M');
  struct Case {
    const char* what;
    std::string caller;  // the caller's name bytes, NULs to the width
    std::string theirs;  // the user file record's
    bool dup;
  } cases[] = {
      {"a stale byte behind the record's name", "MARC TREMBLAY", std::string("MARC TREMBLAY\0X", 15), false},
      {"a stale byte behind the caller's name", std::string("MARC TREMBLAY\0\0Y", 16), "MARC TREMBLAY", false},
      {"stale bytes on both sides", std::string("MARC TREMBLAY\0Z", 15), std::string("MARC TREMBLAY\0X", 15),
       false},
      {"a name that fills the field", full, full, false},
      {"a longer name is another user", "MARC TREMBLAY", "MARC TREMBLAYS", true},
      {"a shorter name is another user", "MARC TREMBLAY", "MARC TREMBLA", true},
      {"a name filling the field against a shorter one", full, full.substr(0, 35), true},
      {"a name that differs before its NUL", std::string("MARC TREMBLAY\0X", 15),
       std::string("MARC TREMBLEY\0X", 15), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRecords("user.bbs", {name_bytes(c.theirs)});
    const NameField caller = NameOf(name_bytes(c.caller));
    std::vector<OtherUser> users;
    const size_t log_at = Log().size();
    EXPECT_FALSE(testenv::Written(
        console(), [&](Notes* notes) { return FindOtherUsers(number, caller, "user.bbs", &users, notes); }));
    EXPECT_EQ(!users.empty(), c.dup);
    // The log line keeps its words, and names each side by its text.
    const std::string log = Log().substr(log_at);
    const std::string line = " `" + FieldText(caller) + "' has same phone number as `" +
                             FieldText(NameOf(name_bytes(c.theirs))) + "'.\r\n";
    EXPECT_EQ(log.find(line) != std::string::npos, c.dup) << log;
    EXPECT_EQ(log.find('\0'), std::string::npos) << log;
  }
}


// Numbers are compared by their ten digits, so every way of writing one
// number is the same number; a text that is no number by all its 15 bytes.
TEST_F(ScreeningTest, DuplicatesByTheirDigits) {
  struct Case {
    const char* caller;
    std::string theirs;  // the other user's 15 phone bytes, NULs to the width
    bool dup;
  };
  const Case cases[] = {
      {"(415)444-1234", "415-444-1234", true},
      {"(415)444-1234", "1-415-444-1234", true},
      {"(415)444-1234", "415 444 1234", true},
      {"(415)444-1234", "4154441234", true},
      {"(415)444-1234", std::string("(415)444-1234\0" "9", 15), true},  // behind the NUL is no text
      {"415-444-1234", "(415)444-1234", true},
      {"1-415-444-1234", "(415)444-1234", true},
      {"(415)444-1234", "(415)444-1235", false},
      {"(415)444-1234", "2-415-444-1234", false},  // eleven digits, not starting with 1
      {"(415)444-1234", "444-1234", false},
      {"(415)444-1234", "(415)444-12345", false},
      // A text that is no number compares as text.
      {"1-800-FLOWERS", "1-800-FLOWERS", true},
      {"1-800-FLOWERS", "1-800-flowers", false},
      {"1-800-FLOWERS", "18003569377", false},
      {"555-0134", "555-0134", true},
      {"555-0134", "555 0134", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caller) + " against " + c.theirs);
    UserRecord them = MakeRecord("JANE ROE", "", 3);
    std::copy(c.theirs.begin(), c.theirs.end(), them.bytes.begin() + field::kPhone.offset);
    WriteRecords("user.bbs", {them});
    EXPECT_EQ(!OtherUsers(console(), MakePhoneField(c.caller)).empty(), c.dup);
  }
}

// A number's digits count, the rest of its field does not; a text that is no
// number counts by all 15 bytes. A file of several blocks is read to its end,
// a record across no boundary lost.
TEST_F(ScreeningTest, DuplicateScanComparesEveryPhoneByteInEveryBlock) {
  for (const auto& [phone, by_digits] : {std::pair{"(201)555-0134", true}, std::pair{"1-800-FLOWERS", false}}) {
    const PhoneField number = MakePhoneField(phone);
    for (size_t at = 0; at < field::kPhone.width; ++at) {
      UserRecord near = MakeRecord("JANE ROE", phone, 3);
      uint8_t& byte = near.bytes[field::kPhone.offset + at];
      const bool digit = byte >= '0' && byte <= '9';
      byte ^= 0x01;  // a digit stays a digit
      WriteRecords("user.bbs", {near});
      EXPECT_EQ(Duplicate(console(), number), by_digits && !digit) << phone << ": byte " << at << " differs";
    }
  }
  // The other user as the last record of the file (the last block, short),
  // of the first block and of the second, and as the first of the second:
  // found, with the number of the record.
  const PhoneField number = MakePhoneField("(201)555-0134");
  const size_t block = kUserFileBlockRecords;
  const UserRecord ann = MakeRecord("ANN", "(201)555-0135", 5);
  const UserRecord jane = MakeRecord("JANE ROE", "(201)555-0134", 3);
  for (const size_t at : {4 * block + 400, block - 1, 2 * block - 1, block}) {
    std::vector<UserRecord> users(4 * block + 401, ann);
    users[at] = jane;
    WriteRecords("user.bbs", users);
    const std::vector<OtherUser> found = OtherUsers(console(), number);
    ASSERT_EQ(found.size(), 1u) << "record " << at;
    EXPECT_EQ(found[0].record, static_cast<long>(at));
    EXPECT_EQ(found[0].name, "JANE ROE");
  }
}

TEST_F(ScreeningTest, MissingUserFileSkipsTheDuplicateCheck) {
  EXPECT_FALSE(Duplicate(console(), MakePhoneField("(201)555-0134"), "C:\\BBS\\NOWHERE.BBS"));
  EXPECT_TRUE(Log().ends_with(" `C:\\Bbs\\Nowhere.Bbs' not found! Skipping DUPE Check.\r\n"));
  EXPECT_NE(ScreenRow(console().screen, 22).find("`C:\\Bbs\\Nowhere.Bbs' not found!  Skipping DUPE Check..."),
            std::string::npos);
  EXPECT_TRUE(env_.Trace().ends_with("Can't open/find C:\\Bbs\\Nowhere.Bbs!\r\n"));
}

// A user file that is there but cannot be read is no missing file: the run
// stops rather than call back a caller whose number might be another user's.
TEST_F(ScreeningTest, UserFileThatCannotBeReadIsAnIoErrorStop) {
  mkdir("user.bbs", 0755);
  testing::internal::CaptureStderr();
  std::vector<OtherUser> users;
  EXPECT_EQ(ExitCodeOfFault(console(), ScanFor(console(), MakePhoneField("(201)555-0134"), &users)), 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error: I/O error on user.bbs: Is a directory\n");
  EXPECT_EQ(Log().find("Skipping DUPE Check"), std::string::npos);
  rmdir("user.bbs");
  if (geteuid() == 0) return;  // root reads a file without read permission
  WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-0134", 3)});
  chmod("user.bbs", 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOfFault(console(), ScanFor(console(), MakePhoneField("(201)555-0134"), &users)), 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error: I/O error on user.bbs: Permission denied\n");
}

TEST_F(ScreeningTest, UnreadableBadNumberListIsAnIoErrorStop) {
  std::filesystem::create_directory("number.bad");
  EXPECT_EQ(ExitCodeOfFault(console(), Bad(console(), MakePhoneField("(201)555-0134")).fault), 100);
}

// What vortsim --number reports: the line that matched, and the records of
// the other users.
TEST_F(ScreeningTest, TheStepsSayWhy) {
  WriteFile("number.bad", "\r\n911\r\n(201)555-####\r\n");
  const BadNumberMatch bad = Bad(console(), MakePhoneField("(201)555-0134"));
  EXPECT_TRUE(bad.listed());
  EXPECT_EQ(bad.line, 3);
  EXPECT_EQ(bad.text, "(201)555-####");
  EXPECT_EQ(Bad(console(), MakePhoneField("(201)556-0134")).line, 0);
  WriteRecords("user.bbs", {MakeRecord("JANE ROE", "(201)555-0134", 3), MakeRecord("JOHN DOE", "(201)555-0134"),
                            MakeRecord("AL SMITH", "(201)555-0199"), MakeRecord("BO DIAZ", "(201)555-0134")});
  const std::vector<OtherUser> users = OtherUsers(console(), MakePhoneField("(201)555-0134"));
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].name, "JANE ROE");
  EXPECT_EQ(users[0].record, 0);
  EXPECT_EQ(users[1].name, "BO DIAZ");
  EXPECT_EQ(users[1].record, 3);
}

}  // namespace
}  // namespace vortane
