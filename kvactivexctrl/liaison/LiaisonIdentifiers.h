// LiaisonIdentifiers.h - the identifiers of the Liaison library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_LIAISONLib = kvcom::guidOf("{FF14350D-E72A-46C6-A031-27B364BAAD5E}");
inline constexpr CLSID CLSID_KVConnectionCtrl = kvcom::guidOf("{A31B7800-5755-4447-B5F1-2CDE07A34CE0}");
inline constexpr IID IID_IKVConnectionCtrl = kvcom::guidOf("{2AF39D5D-841D-40AD-BA6F-A0F477EED1FB}");
inline constexpr IID DIID__IKVConnectionCtrlEvents = kvcom::guidOf("{E98AA25E-BE5D-427A-8604-832EF65DD428}");
