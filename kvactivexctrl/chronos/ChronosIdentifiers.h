// ChronosIdentifiers.h - the identifiers of the Chronos library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_CHRONOSLib = kvcom::guidOf("{A51776BE-66EF-4794-A771-C8AC7F440D08}");
inline constexpr CLSID CLSID_KVTimeLine = kvcom::guidOf("{4EF22984-8227-4880-BB23-F7CF4CDB6B5E}");
inline constexpr IID IID_IKVTimeLine = kvcom::guidOf("{AE9FBA2C-2AAC-45BE-986E-EDA5B313201C}");
inline constexpr IID DIID__IKVTimeLineEvents = kvcom::guidOf("{7DA51206-0823-4621-A3F4-28E5D4611A5B}");
