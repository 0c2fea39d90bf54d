// atm_native.h - the system services of the ATM stand-in: the locked address book file, process
// liveness, descriptor modes.
//
// Implemented by atm_posix.cpp. Unless said otherwise a call returns >= 0 on success and -errno
// on failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace winsock::atmnative {

// Opens (creating it and its directory when missing) the file at `path`, holds an exclusive
// lock on it across processes, hands its whole text to `change`, and writes the text back when
// `change` returns true. The lock ends with the call.
int updateLockedFile(const std::string& path, const std::function<bool(std::string& text)>& change);
// True while the process `pid` exists.
bool processAlive(uint32_t pid);
// True when `fd` is in non-blocking mode.
bool isNonBlocking(int fd);

}  // namespace winsock::atmnative
