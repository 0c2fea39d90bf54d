// startup_internal.h - whether WSAStartup is counted, for the calls that need it.
#pragma once

namespace winsock {

// True while at least one WSAStartup is not matched by WSACleanup.
bool started();
// started(); when false, also sets WSANOTINITIALISED as the thread's last error.
bool requireStarted();

}  // namespace winsock
