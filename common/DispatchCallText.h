// DispatchCallText.h - the member text and the argument text of one automation call or event,
// the notation shared by the call records and the event records.
//
// The member text is the member's name from `typeInfo` (GetNames, at most 20 names: the member
// and up to 19 parameters), or "DISPID = <id>" in signed decimal when there is no type
// information or it knows no names for the member. The arguments are walked in declaration
// order (the argument block holds them reversed); each reads
//   <name> = '<value>' (<type>)     while a parameter name is known for it,
//   '<value>' (<type>)              otherwise,
// separated by ", ". The type is variantTypeName of the argument's own type code and the value
// its valueText. Named arguments are not treated apart: a property's new value prints like any
// argument.
//
// Example: lSourceId = '3' (VT_I4), sType = '1' (VT_I2)
//
// Thread safety: any thread; `typeInfo` is called on the calling thread.
#pragma once

#include <string>

#include "platform/com/typeinfo/typeinfo.h"

// Appends to `memberText` and `argumentText`. `pDispParams` and `typeInfo` may be null.
void dispatchCallText(DISPID dispIdMember, const DISPPARAMS* pDispParams, std::u16string& argumentText,
                      std::u16string& memberText, ITypeInfo* typeInfo);
