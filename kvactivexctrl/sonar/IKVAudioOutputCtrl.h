// IKVAudioOutputCtrl.h - the dual interface of KVAudioOutputCtrl and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/sonar/SonarIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVAudioOutputCtrl : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVAudioOutputCtrl = {
    IID_IKVAudioOutputCtrl, u"IKVAudioOutputCtrl", u"IKVAudioOutputCtrl Interface", kvcom::InterfaceKind::Dual, {}};
