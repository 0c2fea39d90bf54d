// registry.h - the registry: trees of keys with typed values under predefined roots.
//
// One store serves every library of the process. Each root (hive) is kept in a text file
// "<root name>.reg" (format: hive_format.h) in the store directory: KV_REGISTRY_DIR, else
// $XDG_STATE_HOME/korvane, else $HOME/.local/state/korvane. A change is written to its hive
// file before the call returns, under a lock on the directory, after re-reading what other
// processes wrote; a read re-reads a hive that another process replaced. A hive file is replaced
// whole (scratch file, then rename), so a crash never leaves it half written.
//
// Key and value names are case-insensitive and case-preserving (ASCII and Latin-1 letters fold).
// Sub-keys enumerate in case-insensitive alphabetical order, values in creation order. A path is
// split at backslashes; empty components are skipped. Values are stored as (type, bytes) exactly
// as set: no call converts or terminates data.
//
// An open key is a kernel handle: DuplicateHandle copies it, and RegCloseKey or CloseHandle
// closes it. Every function returns ERROR_SUCCESS or a Win32 error code; the thread's last error
// is not part of their contract. Common codes: ERROR_INVALID_HANDLE for a handle that is neither
// a root nor an open key;
// ERROR_KEY_DELETED for an open key that was deleted since; ERROR_BADDB for a hive file that
// does not parse (it is then left untouched); codes mapped from errno for file failures.
//
// Thread safety: every function may be called from any thread; the store serialises them.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/kernel/base/winerror.h"

using HKEY = uint32_t;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// Roots. Opened keys get fresh handles, never equal to a root. HKEY_PERFORMANCE_DATA and
// HKEY_DYN_DATA have no hive: calls on them give ERROR_INVALID_HANDLE.
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens `subKey` beneath `key` (null or empty: a new handle to `key` itself). Sets *result to
// the new handle, or to 0 on failure. ERROR_FILE_NOT_FOUND when the key does not exist;
// ERROR_ACCESS_DENIED when `access` asks to write a key that tests protect (test_hooks.h).
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);

// Opens `subKey` beneath `key`, creating it and every missing key above it. `keyClass`,
// `options` and `security` are accepted and ignored. *disposition (may be null) becomes
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Errors as RegOpenKeyExW; a null `subKey` gives
// ERROR_INVALID_PARAMETER.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);

// Closes an open key; closing a root does nothing and succeeds.
LONG RegCloseKey(HKEY key);

// Connects to a root of a machine's registry. A null or empty name, or this host's name (with or
// without a leading "\\"), gives a new handle to the local root; any other machine gives
// ERROR_BAD_NETPATH.
LONG RegConnectRegistryW(LPCWSTR machineName, HKEY key, PHKEY result);

// Deletes `subKey` beneath `key` (empty: `key` itself) with its values. ERROR_ACCESS_DENIED
// when it has sub-keys or is a root; ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);

// Deletes a value (null or empty name: the default value). ERROR_FILE_NOT_FOUND when absent.
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);

// Reads a value (null or empty name: the default value). *type (may be null) is set whenever
// the value exists. With `data` null, *size becomes the value's size. Otherwise a buffer of at
// least the value's size receives its bytes and *size becomes their count; a smaller buffer gives
// ERROR_MORE_DATA with *size set and the buffer unspecified. ERROR_FILE_NOT_FOUND when absent;
// ERROR_INVALID_PARAMETER for a non-null `reserved`, or `data` without `size`.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size);

// Creates or replaces a value with exactly `type` and the `size` bytes at `data`.
// ERROR_INVALID_PARAMETER when `data` is null and `size` is not 0.
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// Reports on a key; every output may be null. Keys have no class: the class is empty and its
// lengths 0. Name lengths are in UTF-16 units without the terminator, data lengths in bytes; the
// security descriptor size is 0.
LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);

// The `index`th sub-key: its name, terminated, into the `*nameLength`-unit buffer `name`, with
// *nameLength set to the name's length; the class is empty; *lastWriteTime (may be null) is the
// key's last change. ERROR_NO_MORE_ITEMS past the last key; ERROR_MORE_DATA when the name and its
// terminator do not fit (nothing written).
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, FILETIME* lastWriteTime);

// The `index`th value: name as RegEnumKeyExW, then type and data with the conventions of
// RegQueryValueExW. ERROR_NO_MORE_ITEMS past the last value; ERROR_MORE_DATA when the name or
// the data does not fit.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   BYTE* data, LPDWORD size);

// Succeeds for a key that exists: every change is already in its hive file on disk.
LONG RegFlushKey(HKEY key);

// Writes `key`, its values and every key beneath it to a new file `fileName` (a file name of
// this machine) in the hive format. ERROR_ALREADY_EXISTS when the file exists. `security` is
// ignored.
LONG RegSaveKeyW(HKEY key, LPCWSTR fileName, const SECURITY_ATTRIBUTES* security);

// Replaces the values and sub-keys of `key` by those saved in `fileName` (RegSaveKeyW); the key
// keeps its name. ERROR_FILE_NOT_FOUND for a missing file, ERROR_BADDB for one that does not
// parse (the key is then unchanged). `flags` are accepted and ignored.
LONG RegRestoreKeyW(HKEY key, LPCWSTR fileName, DWORD flags);
