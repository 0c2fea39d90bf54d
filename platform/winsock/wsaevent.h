// wsaevent.h - network events: WSACreateEvent, WSAEventSelect, the wait and WSAEnumNetworkEvents.
//
// The layer records network events for ATM sockets only (ws2atm.h): FD_CONNECT when a call that
// a non-blocking root placed with WSAJoinLeaf is answered (error 0) or refused
// (WSAECONNREFUSED), and FD_CLOSE when the far end of a circuit has closed. WSAEventSelect on any
// other socket fails with WSAEOPNOTSUPP. The events are manual-reset; their handles belong to
// this layer (WSACloseEvent closes them, the kernel's wait functions do not know them).
//
// Thread safety: every call may be made from any thread.
#pragma once

#include "platform/winsock/ws2def.h"
#include "platform/winsock/ws2lookup.h"

using WSAEVENT = HANDLE;
inline constexpr WSAEVENT WSA_INVALID_EVENT = 0;

inline constexpr LONG FD_READ = 0x01;
inline constexpr LONG FD_WRITE = 0x02;
inline constexpr LONG FD_OOB = 0x04;
inline constexpr LONG FD_ACCEPT = 0x08;
inline constexpr LONG FD_CONNECT = 0x10;
inline constexpr LONG FD_CLOSE = 0x20;
inline constexpr int FD_CONNECT_BIT = 4;
inline constexpr int FD_CLOSE_BIT = 5;
inline constexpr int FD_MAX_EVENTS = 10;

struct WSANETWORKEVENTS {
  LONG lNetworkEvents;
  int iErrorCode[FD_MAX_EVENTS];
};
using LPWSANETWORKEVENTS = WSANETWORKEVENTS*;

inline constexpr int WSA_INVALID_PARAMETER = 87;

inline constexpr DWORD WSA_WAIT_EVENT_0 = 0;
inline constexpr DWORD WSA_WAIT_TIMEOUT = 258;
inline constexpr DWORD WSA_WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD WSA_INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WSA_MAXIMUM_WAIT_EVENTS = 64;

// A new event, not signalled; WSA_INVALID_EVENT with the last error set on failure.
WSAEVENT WSACreateEvent();
// FALSE with WSA_INVALID_HANDLE for a handle that is not an open event.
BOOL WSACloseEvent(WSAEVENT event);
BOOL WSAResetEvent(WSAEVENT event);
// Signals `event` whenever an event of `mask` is recorded for `s`, at once when one is recorded
// already. Replaces an earlier selection; mask 0 cancels it. Makes `s` non-blocking. Returns 0,
// or SOCKET_ERROR: WSAEOPNOTSUPP (not an ATM socket), WSAEINVAL (a mask with a null event).
int WSAEventSelect(SOCKET s, WSAEVENT event, LONG mask);
// Waits until one of `events` is signalled or `timeoutMs` passes (WSA_INFINITE = no limit).
// Returns WSA_WAIT_EVENT_0 + the lowest signalled index or WSA_WAIT_TIMEOUT; WSA_WAIT_FAILED with
// WSA_INVALID_PARAMETER (no event, too many, `waitAll` TRUE: not offered) or WSA_INVALID_HANDLE.
// `alertable` is ignored.
DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeoutMs, BOOL alertable);
// The events recorded for `s` under its selection (with their error codes) since the last call,
// which are then cleared; resets `event` when it is not null. Returns 0 or SOCKET_ERROR.
int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents);
