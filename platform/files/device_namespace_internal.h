// device_namespace_internal.h - the openers of "\\.\NAME" paths, for the platform areas that
// simulate devices. Product code never includes this header.
//
// CreateFileW of "\\.\NAME" calls the opener registered for NAME (compared case-insensitively,
// as device names are on the real platform) and returns what it returns; without one it fails
// with ERROR_FILE_NOT_FOUND. The device path never reaches the file system.
//
// Thread safety: any thread. An opener runs outside the registry's lock, so it may register or
// remove openers itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/kernel/base/types.h"

namespace kvfiles {

// Given the device name and CreateFileW's access, share mode, disposition and flags; returns a
// handle, or INVALID_HANDLE_VALUE with the last error set.
using DeviceOpener = std::function<HANDLE(std::u16string_view name, DWORD access, DWORD shareMode, DWORD disposition,
                                          DWORD flagsAndAttributes)>;

// Makes `opener` open "\\.\`name`", in place of any opener registered for that name before.
void registerDevice(std::u16string_view name, DeviceOpener opener);
// Removes the opener of `name`; nothing happens when there is none.
void unregisterDevice(std::u16string_view name);

// CreateFileW's way to a device.
HANDLE openDevice(std::u16string_view name, DWORD access, DWORD shareMode, DWORD disposition, DWORD flagsAndAttributes);

}  // namespace kvfiles
