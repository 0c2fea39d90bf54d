// IKVActiveXComponent.h - the dual interface of KVActiveXComponent and its member table.
//
// The members are declared with the subsystem that implements them; until then the interface
// offers IDispatch alone.
#pragma once

#include "kvactivexctrl/pictor/PictorIdentifiers.h"
#include "platform/com/TypeTable.h"

struct IKVActiveXComponent : IDispatch {};

inline constexpr kvcom::InterfaceEntry kIKVActiveXComponent = {
    IID_IKVActiveXComponent, u"IKVActiveXComponent", nullptr, kvcom::InterfaceKind::Dual, {}};
