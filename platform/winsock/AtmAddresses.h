// AtmAddresses.h - reading and writing the sockaddr_atm records of the ATM calls.
#pragma once

#include "platform/winsock/AtmAddressBook.h"
#include "platform/winsock/ws2atm.h"

namespace winsock::atm {

// The NSAP address (selector included) of the sockaddr_atm at `name`. Returns 0, WSAEFAULT (null
// or shorter than 76 bytes), WSAEAFNOSUPPORT (another family) or WSAEINVAL (not an NSAP address
// of 20 digits).
int readAtmAddress(const sockaddr* name, int namelen, NsapAddress* address);
// The sockaddr_atm of `address` as the parser makes it (ws2atm.h).
sockaddr_atm makeAtmAddress(const NsapAddress& address);

}  // namespace winsock::atm
