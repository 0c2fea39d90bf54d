// SystemQueries.h - the answers GetInfo gives about the computer: the operating-system code,
// the processor speed and the free space of a disk.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

// 32 Win32s; 95 or 98 for the 9x family (95 below version 4.1); NT: 4 for version 4 and below,
// 2000 for 5, 0 for later ones; -1 when the version cannot be read.
LONG operatingSystemCode();
// The DWORD "~MHz" of HKEY_LOCAL_MACHINE "Hardware\Description\System\CentralProcessor\0"; 0
// when it cannot be read.
LONG processorSpeed();
// The low (`high` false) or high 32 bits of the free bytes available to the caller on the disk of
// `path`, logged at the debug level; 0 (and "Failed: <path>." logged) when the query fails.
LONG diskFreeSpace(const char* path, bool high);
