// OutpostIdentifiers.h - the identifiers of the Outpost library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_OUTPOSTLib = kvcom::guidOf("{A71524BC-50F5-4A9A-B575-E3EB074A72DC}");
inline constexpr CLSID CLSID_KVRemoteMonitoringCtrl = kvcom::guidOf("{20DCB804-8A48-4532-9F61-78AD80C3ED0F}");
inline constexpr IID IID_IKVRemoteMonitoringCtrl = kvcom::guidOf("{49A5D117-246B-4E77-B530-FA0AA07ABD3C}");
inline constexpr IID DIID__IKVRemoteMonitoringCtrlEvents = kvcom::guidOf("{EEB1B139-3BFC-454A-8E8A-03556FCC975A}");
