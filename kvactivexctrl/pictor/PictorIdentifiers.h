// PictorIdentifiers.h - the identifiers of the Pictor library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_PICTORLib = kvcom::guidOf("{7230A7E1-E0FF-11D2-AB0D-00600872C2CE}");
inline constexpr CLSID CLSID_KVActiveXComponent = kvcom::guidOf("{7230A7F4-E0FF-11D2-AB0D-00600872C2CE}");
inline constexpr IID IID_IKVActiveXComponent = kvcom::guidOf("{7230A7F3-E0FF-11D2-AB0D-00600872C2CE}");
inline constexpr IID DIID__IKVActiveXComponentEvents = kvcom::guidOf("{7230A7F5-E0FF-11D2-AB0D-00600872C2CE}");
