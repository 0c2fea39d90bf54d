// computername.h - the computer's DNS host name.
//
// The name is the kernel's node name up to its first '.', so never with a domain. Tests may set
// the node name or make the query fail (sysinfo_test_hooks.h).
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

enum COMPUTER_NAME_FORMAT {
  ComputerNameDnsHostname = 1,
};

// Writes the name and its terminator into `buffer`, which holds `*size` WCHARs, and sets `*size`
// to the name's length. When the name and terminator do not fit, returns FALSE with
// ERROR_MORE_DATA and sets `*size` to the length + 1. Other formats and a null `size` give FALSE
// with ERROR_INVALID_PARAMETER; a failing node-name query, FALSE with its error.
BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size);
