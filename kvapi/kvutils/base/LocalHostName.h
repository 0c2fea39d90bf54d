// LocalHostName.h - the computer's DNS host name, as UTF-8 text.
//
// REQUIRES: Windows Sockets started (initWinsock).
// Thread safety: reentrant.
#pragma once

#include <string>

// Stores the host name in `out` and returns it. Raises JSysError "GetComputerNameExW".
std::string& getLocalHostName(std::string& out);
// The host name in a new block that the caller releases with free; null when there is no
// memory. Raises as getLocalHostName.
char* getLocalHostNameCopy();
