// The two record files: the last-caller file, whose first record is the caller
// on line, and the BBS user file, which is only ever read.
//
// The caller's record is read once at the start of the run (LoadCaller), and
// the run writes its repaired number back; every later change (a number typed
// again in the dialogue, the final level and keys) is written to the
// last-caller file too. Every write replaces the file as a whole: the new first record, then
// every byte the file held after its first record, unchanged, and the owner,
// group and mode the file had. So the BBS finds the old record or the new one,
// never an empty or half-written file; only where the folder takes no new
// file (or the new one could not keep the owner) is it written in place.
#pragma once

#include <cstdint>
#include <string>

#include "core/fault.h"
#include "core/user_record.h"

namespace vortane {

struct Console;

// Every function below works on the last-caller file named `info` (the INFO
// setting, with the /T tag put in), looked up in the current folder.

// What a validated caller's record gets: the LEVEL setting, and the KEYS mask
// whose keys are toggled.
struct Validation {
  uint16_t level = 0;
  uint8_t toggle_keys = 0;
};

// Reads the first record of the last-caller file into `*record`. A missing
// file, or one too short to hold a record, ends the run with exit code 1 (the
// messages written); one that can be written neither way is the I/O error
// stop, found before the caller is told anything.
Fault LoadCaller(Console& console, const std::string& info, UserRecord* record);

// After the caller has confirmed name and password: the record in the
// last-caller file (as it is now, with every repair of the run) gets the level
// and its access keys toggled by the key mask of `validation`; `*caller` gets
// the record as written.
Fault UpdateCaller(Console& console, const std::string& info, const Validation& validation, UserRecord* caller);

// The host path of the last-caller file.
std::string LastCallerPath(const std::string& info);
// The first record of the last-caller file, read and nothing else: `*whole`
// is false when the file cannot be opened (the reason in `*err`) or holds no
// whole record (`*err` 0). A read that fails is the fault.
Fault PeekCaller(const std::string& info, UserRecord* record, bool* whole, int* err);
// Why a last-caller file that is there holds no caller, from PeekCaller's
// `err`: too short, not a regular file, or the system's reason.
std::string NoCallerReason(int err);
// Reads the first record of the last-caller file again. A file that can no
// longer be read, or holds no whole record, is the I/O error stop.
Fault ReReadCaller(const std::string& info, UserRecord* record);
// Replaces the first record of the last-caller file with `record`, keeping
// what follows it. Where no new file can be made in its folder (or could not
// keep the old one's owner) but the file itself may be written, it is written
// over the old one in place (noted in the trace). A failure is the I/O error
// stop, and the old file stays as it was.
Fault RewriteCaller(Console& console, const std::string& info, const UserRecord& record);
// The I/O error stop when the last-caller file can be written neither way;
// LoadCaller checks it before the caller is told anything.
Fault CheckCallerWritable(Console& console, const std::string& info);

}  // namespace vortane
