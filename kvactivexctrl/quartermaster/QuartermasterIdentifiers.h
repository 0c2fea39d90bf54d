// QuartermasterIdentifiers.h - the identifiers of the Quartermaster library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_QUARTERMASTERLib = kvcom::guidOf("{C8BF59DA-D769-4A15-837C-758203D772EC}");
inline constexpr CLSID CLSID_KVVideoEquipmentManagerCtrl = kvcom::guidOf("{7985C86D-4A1D-49E5-B054-92FD0F5E957B}");
inline constexpr IID IID_IKVVideoEquipmentManagerCtrl = kvcom::guidOf("{F453CA78-3C18-49F2-8289-303ACCC2A32A}");
inline constexpr IID DIID__IKVVideoEquipmentManagerCtrlEvents = kvcom::guidOf("{F8C30548-1CCE-42B8-9D53-01545F3EAF99}");
