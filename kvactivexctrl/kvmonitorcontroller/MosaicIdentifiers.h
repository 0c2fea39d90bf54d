// MosaicIdentifiers.h - the identifiers of the Mosaic library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_MOSAICLib = kvcom::guidOf("{BFA840D1-0EB2-11D4-AD20-00600872C2CE}");
inline constexpr CLSID CLSID_KVMonitorManagerCtrl = kvcom::guidOf("{73E3DA87-1513-44FA-B257-1139AF3CFF52}");
inline constexpr IID IID_IKVMonitorManagerCtrl = kvcom::guidOf("{73E3DA88-1513-44FA-B257-1139AF3CFF52}");
inline constexpr IID DIID__IKVMonitorManagerCtrlEvents = kvcom::guidOf("{73E3DA89-1513-44FA-B257-1139AF3CFF52}");
inline constexpr CLSID CLSID_KVMonitorManagerCtrl2 = kvcom::guidOf("{BFA840DE-0EB2-11D4-AD20-00600872C2CE}");
inline constexpr IID IID_IKVMonitorManagerCtrl2 = kvcom::guidOf("{BFA840DD-0EB2-11D4-AD20-00600872C2CE}");
inline constexpr IID DIID__IKVMonitorManagerCtrl2Events = kvcom::guidOf("{BFA840DF-0EB2-11D4-AD20-00600872C2CE}");
