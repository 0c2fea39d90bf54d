// IKVTimeLine.h - the dual interface of KVTimeLine and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/chronos/ChronosIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVTimeLine : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVTimeLine = {
    IID_IKVTimeLine, u"IKVTimeLine", u"IKVTimeLine Interface", kvcom::InterfaceKind::Dual, {}};
