// SonarIdentifiers.h - the identifiers of the Sonar library: its type library, and each class with
// its dual interface and its event dispinterface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr GUID LIBID_SONARLib = kvcom::guidOf("{FD291BDF-E161-444B-A24D-0A5C31564EE6}");
inline constexpr CLSID CLSID_KVAudioOutputCtrl = kvcom::guidOf("{EF82A84C-2CB5-4738-8968-2A757693A44A}");
inline constexpr IID IID_IKVAudioOutputCtrl = kvcom::guidOf("{232B42FD-A8E5-4691-A9E9-808FE2CBCA74}");
inline constexpr IID DIID__IKVAudioOutputCtrlEvents = kvcom::guidOf("{ED084A2B-E3D1-4DD4-95BB-51244C06F0DC}");
