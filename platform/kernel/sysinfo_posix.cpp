// sysinfo_posix.cpp - /proc/<pid>/status, exe and fd, and /proc/meminfo.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/sysinfo_internal.h"

namespace kvkernel {
namespace {

// The rest of the "<key>:" line of a /proc text file after its blanks; empty when missing.
std::string procValue(const std::string& text, const char* key) {
  // The newline put before both the key and the text lets a key match only at the start of a line,
  // the first line included.
  const std::string prefix = std::string("\n") + key + ":";
  size_t at = ("\n" + text).find(prefix);
  if (at == std::string::npos) return {};
  // `at` indexes the text with the extra newline, hence the -1: "VmRSS" on the first line is found
  // at 0, its prefix has 7 characters, and the search starts at 6, right after the colon.
  at = text.find_first_not_of(" \t", at + prefix.size() - 1);
  if (at == std::string::npos) return {};
  return text.substr(at, text.find('\n', at) - at);
}

// The number of the "<key>:" line, a " kB" unit scaled to bytes; 0 when the line is missing.
uint64_t procFigure(const std::string& text, const char* key) {
  const std::string value = procValue(text, key);
  char* unit = nullptr;
  const uint64_t number = std::strtoull(value.c_str(), &unit, 10);
  // "1234 kB" gives 1263616, while a bare count such as that of "Threads" is returned unscaled.
  return std::string(unit) == " kB" ? number * 1024 : number;
}

// The whole file; false when it cannot be opened or read (a process that ended meanwhile).
bool readText(const std::string& path, std::string& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char chunk[4096];
  ssize_t got = 0;
  while ((got = read(fd, chunk, sizeof chunk)) != 0) {
    if (got > 0)
      out.append(chunk, static_cast<size_t>(got));
    else if (errno != EINTR)
      break;
  }
  // The error is saved before close, which may overwrite errno. After a full read errno is 0,
  // after a failed one it holds the cause, which readCommitFigures returns.
  const int readError = got < 0 ? errno : 0;
  close(fd);
  errno = readError;
  return readError == 0;
}

// The link target comes back without a terminator, so its length bounds the string. An unreadable
// link gives an empty name, and readProcesses then falls back to the "Name" line.
std::string executableBaseName(const std::string& dir) {
  char path[PATH_MAX];
  const ssize_t length = readlink((dir + "/exe").c_str(), path, sizeof path);
  if (length <= 0) return {};
  const std::string full(path, static_cast<size_t>(length));
  return full.substr(full.rfind('/') + 1);
}

// A descriptor directory that cannot be opened counts as 0, so the process is still listed.
ULONG descriptorCount(const std::string& dir) {
  DIR* fds = opendir((dir + "/fd").c_str());
  if (fds == nullptr) return 0;
  ULONG count = 0;
  while (const dirent* entry = readdir(fds))
    if (entry->d_name[0] != '.') ++count;
  closedir(fds);
  return count;
}

bool isPid(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

}  // namespace

// Appends to `out` without clearing it, so entries from an earlier call stay in front.
int readProcesses(std::vector<ProcessFigures>& out) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return errno;
  while (const dirent* entry = readdir(proc)) {
    if (!isPid(entry->d_name)) continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    std::string status;
    if (!readText(dir + "/status", status)) continue;
    std::string name = executableBaseName(dir);
    if (name.empty()) name = procValue(status, "Name");
    out.push_back({static_cast<DWORD>(std::strtoul(entry->d_name, nullptr, 10)), name, descriptorCount(dir),
                   procFigure(status, "VmRSS"), procFigure(status, "VmHWM"),
                   static_cast<ULONG>(procFigure(status, "Threads"))});
  }
  closedir(proc);
  return 0;
}

int readCommitFigures(uint64_t& limit, uint64_t& committed) {
  std::string meminfo;
  // The ENOENT fallback keeps a failed read from being returned as 0, which means success.
  if (!readText("/proc/meminfo", meminfo)) return errno != 0 ? errno : ENOENT;
  limit = procFigure(meminfo, "CommitLimit");
  committed = procFigure(meminfo, "Committed_AS");
  return limit != 0 ? 0 : EINVAL;
}

}  // namespace kvkernel
