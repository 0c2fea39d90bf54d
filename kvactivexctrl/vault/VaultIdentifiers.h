// VaultIdentifiers.h - the identifiers of the Vault library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_VAULTLib = kvcom::guidOf("{789004A8-53AE-4573-AE29-5613BC91FD0A}");
inline constexpr CLSID CLSID_KVStorageManagerCtrl = kvcom::guidOf("{2BF4DE98-E1F3-412A-B6C9-F4C1C7690830}");
inline constexpr IID IID_IKVStorageManagerCtrl = kvcom::guidOf("{393A4F24-E446-42C7-8157-53F8626839C6}");
inline constexpr IID DIID__IKVStorageManagerCtrlEvents = kvcom::guidOf("{120CA747-A792-4262-A2F7-D89B9FF18263}");
