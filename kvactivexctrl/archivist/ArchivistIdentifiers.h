// ArchivistIdentifiers.h - the identifiers of the Archivist library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_ARCHIVISTLib = kvcom::guidOf("{4F07BC94-B76E-48ED-A894-8E38C64A00B8}");
inline constexpr CLSID CLSID_KVStorageAccessCtrl = kvcom::guidOf("{F6896C2F-489A-46B0-BD71-7C1844E5AEC1}");
inline constexpr IID IID_IKVStorageAccessCtrl = kvcom::guidOf("{FBB1AB3D-50D1-4F75-8C31-AE54EE71CE61}");
inline constexpr IID DIID__IKVStorageAccessCtrlEvents = kvcom::guidOf("{EAFA3386-EEC2-472B-9D45-2CE6CF26E3FC}");
