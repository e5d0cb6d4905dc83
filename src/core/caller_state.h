// The caller of one run: the caller's record as read from the last-caller file
// and kept in step with every rewrite of it, and the copy taken before the
// screening. One process-wide instance; tests create it afresh.
//
// The caller's number is passed from step to step as a value (NumberWay);
// what the end of the run reads of the callback run is returned to it
// (CallbackEnd).
#pragma once

#include <string>

#include "core/user_record.h"

namespace vortane {

struct CallerState {
  // The caller's record, from the first record of the last-caller file.
  UserRecord CallerRecord{};
  // The copy the callback run takes after the greeting: its name recognises the
  // caller's own record in the user file, its phone field is what the re-checks
  // start from, and its password is what the caller must type after the
  // call-back.
  UserRecord ReferenceRecord{};

  // The record as the run first read it, and whether it was read; the rehearsal
  // program reports what the run changed against it.
  UserRecord LoadedRecord{};
  bool Loaded = false;
};

extern CallerState g_caller;

}  // namespace vortane
