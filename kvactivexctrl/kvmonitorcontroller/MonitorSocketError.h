// MonitorSocketError.h - the version-1 monitor manager control's translation of a socket failure
// code (0x40000000 | Windows Sockets error) into the suite's network error numbers.
#pragma once

#include <cstdint>

// 202 to 217 for the socket errors the control tells apart; KVERR_TIMEDOUT (218) for any other
// value, a time-out and codes without the socket mark included.
int32_t mapMonitorSocketError(uint32_t code);
