// HeraldIdentifiers.h - the identifiers of the Herald library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_HERALDLib = kvcom::guidOf("{8AC6B280-C4C3-44D1-8DC4-5C161851CC33}");
inline constexpr CLSID CLSID_KVEventCtrl = kvcom::guidOf("{3B9CC76B-AB2A-4C52-A5AA-E217B047671D}");
inline constexpr IID IID_IKVEventCtrl = kvcom::guidOf("{62791CF1-D0C7-461A-B4B9-DE9B847A6E1F}");
inline constexpr IID DIID__IKVEventCtrlEvents = kvcom::guidOf("{4C2F0802-77AB-49A4-B065-183BDA9EF9DF}");
