// EventCallLog.h - the record of one fired event, written by the event-logging sink.
//
//   EventDispatchLog<<control class>>: Firing event <name> (<arguments>)
//
// in the notation of DispatchCallText.h, with the names of the event interface's type
// information (without it: "DISPID = <id>" and unnamed arguments), at level 2, line 140.
//
// Thread safety: any thread.
#pragma once

#include <string>

#include "platform/com/typeinfo/typeinfo.h"

void logFiredEvent(const std::string& controlTypeName, ITypeInfo* eventTypeInfo, DISPID dispIdMember,
                   const DISPPARAMS* pDispParams);
