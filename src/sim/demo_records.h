// The records of the demo BBS: the last-caller record of the caller the story
// is about, and a small user file with the caller among a few other users.
#pragma once

#include <string>
#include <vector>

#include "core/user_record.h"

namespace vortane {

// The caller on line: a number stored the way he typed it ("514 555 0134"),
// password SECRET, level 10, access key 1.
UserRecord DemoCaller();
// The BBS's users, the caller among them, no two with the same number.
std::vector<UserRecord> DemoUsers();

// Writes lastuser.bbs and user.bbs into `dir`. False with the reason in
// `*error` when a file cannot be written.
bool WriteDemoRecords(const std::string& dir, std::string* error);

}  // namespace vortane
