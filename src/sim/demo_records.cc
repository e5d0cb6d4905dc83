// Building and writing the demo BBS's records.
#include "sim/demo_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vortane {
namespace {

// Bytes the program does not know, which the BBS keeps there (here a city);
// a run must carry them unchanged.
constexpr RecordField kCity{36, 36};

UserRecord MakeUser(const std::string& name, const std::string& city, const std::string& phone,
                    const std::string& password, int level, uint8_t keys) {
  UserRecord r{};
  StoreText(&r, field::kName, name);
  StoreText(&r, kCity, city);
  StoreText(&r, field::kPhone, phone);
  StoreText(&r, field::kPassword, password);
  SetKeys(&r, keys);
  SetLevel(&r, static_cast<uint16_t>(level));
  // The BBS's own counters behind the level (calls so far).
  r.bytes[150] = 1;
  return r;
}

bool WriteFile(const std::string& path, const std::vector<UserRecord>& records, std::string* error) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  for (const UserRecord& r : records) {
    if (write(fd, r.bytes.data(), r.bytes.size()) != static_cast<ssize_t>(r.bytes.size())) {
      *error = path + ": " + strerror(errno);
      close(fd);
      return false;
    }
  }
  if (close(fd) != 0) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

UserRecord DemoCaller() { return MakeUser("MARC TREMBLAY", "MONTREAL, QC", "514 555 0134", "SECRET", 10, 0x01); }

std::vector<UserRecord> DemoUsers() {
  return {
      MakeUser("SYSOP", "MONTREAL, QC", "(514)555-0100", "OPERATOR", 255, 0xFF),
      MakeUser("LISE GAGNON", "LAVAL, QC", "(450)555-0177", "ORCHID", 20, 0x07),
      DemoCaller(),
      MakeUser("PAUL ROY", "GATINEAU, QC", "(819)555-0150", "HOCKEY", 20, 0x07),
      MakeUser("ANNE LEBLANC", "MONTREAL, QC", "(514)555-0192", "BAGEL", 10, 0x01),
  };
}

bool WriteDemoRecords(const std::string& dir, std::string* error) {
  return WriteFile(dir + "/lastuser.bbs", {DemoCaller()}, error) && WriteFile(dir + "/user.bbs", DemoUsers(), error);
}

}  // namespace vortane
