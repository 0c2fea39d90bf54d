// TypeListing.h - the members of one interface, from its type information, as the host lists
// them: one line per member, in the type's order,
//   <kind> <name>(<type> <parameter>, ...) : <result type>
// where the kind is "method", "get", "put" or "putref" (`eventKind` replaces "method" for the
// members of an event interface), the result part is left out for a member without a result,
// and a type reads as its VT_ name with "[]" for an array and " *" for a reference.
//
// Thread safety: any thread; `info` is called on the calling thread.
#pragma once

#include <string>
#include <vector>

#include "platform/com/typeinfo/typeinfo.h"
#include "tools/kvhost/HostOutput.h"

void listFunctions(ITypeInfo* info, const std::string& eventKind, HostOutput& output);

// The declared parameter types of the method `member` (any case) of `info`, a reference as
// VT_BYREF | the type it points at; empty when there is no such method.
std::vector<VARTYPE> parameterTypes(ITypeInfo* info, const std::string& member);

// The host's spelling of one parameter or result type.
std::string typeText(const TYPEDESC& type);
