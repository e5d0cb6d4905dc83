// Reading the operator's tables (NUMBER.BAD, CALLXLAT.TXT, TRANSLAT.TXT,
// CALL_LD.LST, BADNBR.TXT) line by line, where a table that is there but cannot
// be read, or a read that fails in the middle, is a Fault handed up to the run
// rather than a missing table.
#pragma once

#include <string>

#include "core/fault.h"
#include "platform/dos_text.h"

namespace vortane {

// Opens the table `dos_name`. False when it is missing, and when it is there
// but cannot be read: `*fault` then names it.
inline bool OpenTable(DosTextFile* f, const std::string& dos_name, Fault* fault) {
  int err = 0;
  if (DosTextOpenTable(f, dos_name, &err)) return true;
  if (err) *fault = IoFault(f->path, err);
  return false;
}

// Closes the table: the fault of a read that failed, if one did.
inline Fault CloseTable(DosTextFile* f) {
  const int err = f->err;
  const std::string path = f->path;
  DosTextClose(f);
  return err ? IoFault(path, err) : NoFault();
}

}  // namespace vortane
