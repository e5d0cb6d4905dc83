// The configuration check.
#include "vortane/check_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "callers/table_check.h"
#include "callers/record_files.h"
#include "callers/table_reading.h"
#include "config/line_rules.h"
#include "config/reader.h"
#include "config/settings.h"
#include "console/program_info.h"
#include "console/log.h"
#include "vortane/exit.h"
#include "modem/dial_back.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "platform/file_owner.h"
#include "platform/record_io.h"
#include "platform/serial_device.h"
#include "platform/write_all.h"
#include "platform/write_path.h"
#include "vortane/fresh_state.h"

namespace vortane {
namespace {

using Findings = std::vector<std::string>;

// Text read from the operator's files, as a terminal can show it: control
// characters as blanks, the code page 437 characters as UTF-8.
std::string AsTerminalText(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += ' ';
    } else {
      AppendCp437AsUtf8(u, &out);
    }
  }
  return out;
}

// "FILE:LINE: what", or "FILE: what" for line 0.
void Add(Findings* out, const std::string& file, int line, const std::string& what) {
  std::string finding = file;
  if (line > 0) {
    finding += ':';
    finding += std::to_string(line);
  }
  finding += ": ";
  finding += AsTerminalText(what);
  out->push_back(finding);
}

std::string Reason(int err) { return NotOpenedBecause(err); }

// The lines the reader named, and the WAIT and PORT settings that cannot work,
// in line order.
void CheckConfigFile(const Options& options, const Configuration& config, Findings* out) {
  std::vector<std::pair<int, std::string>> lines;
  for (const NamedLine& named : config.named_lines) lines.emplace_back(named.number, named.text);
  const ValueLines& at = config.value_lines;
  const Settings& s = config.settings;
  if (s.wait_seconds < kShortestWait) {
    lines.emplace_back(at.wait, "WAIT " + std::to_string(s.wait_seconds) +
                                    " is too short: the caller's phone must ring and the two modems finish their "
                                    "handshake, which takes " + std::to_string(kShortestWait) +
                                    " seconds and more");
  }
  const char* const kOnlyTwo = ": only COM1 and COM2 are supported; a run stops with exit code 7";
  const std::string port = std::to_string(config.port.number());
  if (!config.port.supported() && !options.port_given) {
    lines.emplace_back(at.port, "PORT " + port + kOnlyTwo);
  }
  // LEVEL is read as 0 to 65535, and the record keeps it as a signed 16-bit
  // number, so above 32767 the BBS reads it as a negative level.
  if (s.validated_level > 32767) {
    lines.emplace_back(at.level, "LEVEL " + std::to_string(s.validated_level) +
                                     " is above 32767: the caller's record holds the level as a signed 16-bit "
                                     "number, so the BBS reads it as " +
                                     std::to_string(static_cast<int16_t>(s.validated_level)));
  }
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string name = HostPath(kConfigFileName);
  for (const auto& [number, text] : lines) Add(out, name, number, text);
  // A /P on the command line is named as the switch itself.
  if (!config.port.supported() && options.port_given) out->push_back("/P" + port + kOnlyTwo);
}

// Who may read and write a device, and what this user can do about it: join
// the device's group when that group may and the user is not in it.
std::string DeviceAccess(const struct stat& st) {
  auto or_number = [](const std::string& name, unsigned id) { return name.empty() ? std::to_string(id) : name; };
  const std::string group = or_number(GroupName(st.st_gid), st.st_gid);
  const std::string user = or_number(UserName(geteuid()), geteuid());
  char mode[10] = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit)
    if (!(st.st_mode & (0400 >> bit))) mode[bit] = '-';
  std::string what = std::string(mode) + ", owner " + or_number(UserName(st.st_uid), st.st_uid) + ", group " + group;
  const bool group_may = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (group_may && !InOwnGroups(st.st_gid)) {
    what += "; " + user + " is not in the group " + group + ": join it (adduser " + user + " " + group +
            " as root, then log in again)";
  } else if (!group_may) {
    what += "; the group may not both read and write it";
  }
  return what;
}

// The device of a COM1 or COM2 port: there, a terminal device, and one this
// user may open for reading and writing. Only looked at, never opened.
void CheckPortDevice(Port port, Findings* out) {
  if (!port.supported()) return;
  const std::string path = SerialDevicePath(port.index);
  const std::string entry = "com" + std::to_string(port.number());
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    const std::string what = path.starts_with("/dev/")
                                 ? "no " + entry + " link in this folder, and no " + path
                                 : "the link leads to no device (" + DescribeDevice(path) + ")";
    Add(out, path.starts_with("/dev/") ? entry : path, 0, what + "; a run stops with exit code 7");
  } else if (!S_ISCHR(st.st_mode)) {
    Add(out, path, 0, DescribeDevice(path) + " is no terminal device; a run stops with exit code 7");
  } else if (faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    // The run opens the device for reading and writing, as this user.
    const std::string why = strerror(errno);
    Add(out, path, 0, DescribeDevice(path) + " cannot be opened for reading and writing (" + why + "; " +
                          DeviceAccess(st) + "); a run stops with exit code 7");
  }
}

// A file the run appends to or creates (the log, the trace).
void CheckAppendable(Findings* out, const std::string& dos_name, const char* what) {
  const std::string path = HostPath(dos_name);
  const std::string link = ForeignLinkNote(path);
  if (!link.empty()) {
    Add(out, path, 0, link + "; a run stops with exit code " + std::to_string(kIoErrorExitCode));
    return;
  }
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      Add(out, path, 0, std::string(what) + " cannot be written (" + strerror(errno) +
                            "); a run stops with exit code " + std::to_string(kIoErrorExitCode));
    }
    return;
  }
  const std::string dir = FolderOf(path);
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    Add(out, path, 0, std::string(what) + " cannot be made (" + dir + ": " + strerror(errno) +
                          "); a run stops with exit code " + std::to_string(kIoErrorExitCode));
  }
}

// The BBS's two record files: the user file read, the last-caller file (when
// the BBS has written one) read and written back.
void CheckRecordFiles(Console& console, const Settings& settings, Findings* out) {
  const std::string users = HostPath(settings.user_file);
  int err = 0;
  int fd = OpenRecordFile(users, &err);
  if (fd >= 0) {
    CloseRecordFile(fd);
  } else if (err == ENOENT || err == ENOTDIR) {
    Add(out, users, 0, "not found; a run skips the check for other users with the caller's number");
  } else {
    Add(out, users, 0, "cannot be read (" + Reason(err) + "); a run stops with exit code " +
                           std::to_string(kIoErrorExitCode));
  }

  const std::string caller = HostPath(settings.info_file);
  fd = OpenRecordFile(caller, &err);
  if (fd < 0) {
    // Missing is the normal state between calls: the BBS writes it for each.
    if (err != ENOENT && err != ENOTDIR) {
      Add(out, caller, 0, "cannot be read (" + Reason(err) + "); a run stops with exit code 1");
    }
    return;
  }
  CloseRecordFile(fd);
  if (Fault unwritable = CheckCallerWritable(console, settings.info_file)) {
    const std::string link = ForeignLinkNote(caller);
    Add(out, caller, 0, "cannot be written back (" + (link.empty() ? Reason(unwritable.err) : link) +
                            "); a run stops with exit code " +
                            std::to_string(kIoErrorExitCode));
  }
}

// One of the tables, each line given to `fault`. False when it is not there.
// A table that cannot be read to its end sets `*read_fault` (the first one
// kept).
bool CheckTable(Findings* out, Fault* read_fault, const char* dos_name,
                const std::function<std::string(int, const std::string&)>& fault) {
  DosTextFile f;
  Fault unreadable;
  if (!OpenTable(&f, dos_name, &unreadable)) {
    if (unreadable) {
      Add(out, f.path, 0, "cannot be read (" + Reason(unreadable.err) + "); a run stops on it with exit code " +
                              std::to_string(kIoErrorExitCode));
    }
    return false;
  }
  std::string line;
  for (int n = 1; NextLine(&f, &line); ++n) {
    if (fault) {
      const std::string what = fault(n, line);
      if (!what.empty()) Add(out, f.path, n, what);
    }
  }
  if (Fault read = CloseTable(&f)) {
    if (!*read_fault) *read_fault = read;
  }
  return true;
}

// A text the caller is sent: missing (or unreadable), the caller gets nothing.
void CheckMessage(Findings* out, const char* dos_name, const char* missing) {
  DosTextFile f;
  int err = 0;
  if (DosTextOpen(&f, dos_name, &err)) {
    DosTextClose(&f);
    return;
  }
  Add(out, f.path, 0, (err == ENOENT || err == ENOTDIR ? "not found" : "cannot be read (" + Reason(err) + ")") +
                          std::string("; ") + missing);
}

}  // namespace

bool WantsConfigCheck(int argc, const char* const* argv) { return HasOption(argc, argv, "--check-config"); }

Findings ConfigFindings(Console& console, const Options& options, const Configuration& config, Fault* read_fault) {
  Findings out;
  CheckConfigFile(options, config, &out);
  CheckPortDevice(config.port, &out);
  CheckAppendable(&out, config.log.file_name, "the log");
  if (options.debug) CheckAppendable(&out, kTraceFileName, "the debug trace");
  CheckRecordFiles(console, config.settings, &out);

  const bool bad_list = CheckTable(&out, read_fault, "number.bad", [](int, const std::string& line) {
    return BadNumberLineFault(line);
  });
  XlatRuleCheck rules;
  CheckTable(&out, read_fault, "callxlat.txt", [&rules](int n, const std::string& line) {
    return XlatLineFault(&rules, n, line);
  });
  CheckTable(&out, read_fault, "translat.txt", [](int, const std::string& line) { return TranslatLineFault(line); });
  CheckTable(&out, read_fault, "call_ld.lst", nullptr);

  CheckMessage(&out, "call1.msg", "the caller is sent no introduction before the number checks");
  CheckMessage(&out, "call2.msg", "the caller is sent no text after the call-back");
  if (config.settings.call_long_distance) {
    CheckMessage(&out, "User_up.msg", "a long-distance caller is cut without a farewell");
  } else {
    CheckMessage(&out, "sorry.msg", "a long-distance caller who is not called back is told nothing");
  }
  if (bad_list) CheckMessage(&out, "badnbr.txt", "a caller whose number is listed is cut without a word");
  return out;
}

RunOutcome CheckConfig(Console& console, int argc, const char* const* argv) {
  InstallStopSignals();
  // Nothing is written: no trace, whatever the switches say, and no log. With
  // /D the trace is checked as a file a run would write.
  Options options;
  Configuration config;
  // The lines the reader named are listed below, not once more at the end,
  // unless the file could not be read through.
  if (Fault fault = FreshSettings(console, argc, argv, &options, &config)) return EndRun(console, fault, config.notes);
  Fault read_fault;
  const Findings findings = ConfigFindings(console, options, config, &read_fault);
  if (read_fault) return EndRun(console, read_fault);
  std::string text;
  for (const std::string& line : findings) text += line + "\n";
  WriteAll(STDOUT_FILENO, text);
  return EndsWith(findings.empty() ? 0 : kExitConfigFindings);
}

}  // namespace vortane
