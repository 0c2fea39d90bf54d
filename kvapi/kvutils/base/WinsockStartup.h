// WinsockStartup.h - Windows Sockets start-up and clean-up, counted in pairs by the system.
//
// Every object that opens sockets for its own use calls initWinsock when it is constructed and
// cleanupWinsock when it is destroyed; sockets fail with WSANOTINITIALISED while no start is
// counted.
//
// Thread safety: both may be called from any thread.
#pragma once

// Starts Windows Sockets, version 2.0. Raises JSysError "WSAStartup" with the returned code
// marked as a socket error.
void initWinsock();
// Ends one start; the result is ignored.
void cleanupWinsock();
