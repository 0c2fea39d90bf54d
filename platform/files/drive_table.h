// drive_table.h - where drive letters, network shares and the Windows directory lead on Linux.
//
// The tables live in the registry store, so that tests and installations configure them as any
// other setting, under HKEY_LOCAL_MACHINE\SYSTEM\Platform:
//   Drives   values "C:", "D:", ... (REG_SZ): the Linux directory of each drive's root.
//            Created on first use with "C:" = $KV_ROOT/C, and that directory made.
//   Shares   values "host\share" (REG_SZ, any case): the Linux directory of the share's root.
//   Files    value "WindowsDirectory" (REG_SZ): the Linux Windows directory; when absent,
//            $KV_ROOT/C/WINNT.
// KV_ROOT is the environment variable; unset or empty, the per-user state directory
// $XDG_STATE_HOME/korvane (else $HOME/.local/state/korvane).
//
// Thread safety: any thread; every lookup reads the store again.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/base/types.h"

namespace kvfiles {

// The Linux root of drive `letter` ('A' to 'Z', either case). ERROR_INVALID_DRIVE when the table
// has no such drive.
DWORD driveRoot(char16_t letter, std::string* root);
// The Linux root of "\\host\share". ERROR_BAD_NET_NAME when the table has no such share.
DWORD shareRoot(std::u16string_view host, std::u16string_view share, std::string* root);
// The Linux Windows directory.
std::string windowsDirectory();

}  // namespace kvfiles
