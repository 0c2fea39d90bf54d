// MemberCall.h - calling a member of an automation object by name, as a host script does.
//
// The name is resolved with GetIDsOfNames (IID_NULL, LOCALE_SYSTEM_DEFAULT); the arguments, given
// in declaration order, are passed reversed as the argument block requires; a property put names
// its one argument DISPID_PROPERTYPUT.
//
// Thread safety: as the called object.
#pragma once

#include <string>
#include <vector>

#include "platform/com/automation/dispatch.h"

enum class CallKind { Method, PropertyGet, PropertyPut };

struct CallFailure {
  HRESULT hr = S_OK;
  std::string text;  // the exception text (EXCEPINFO description) or the name problem; may be empty
};

// Calls `member` of `object` with `arguments` (left untouched) and stores the result in `result`
// (cleared first). Returns the call's HRESULT; on failure `failure` holds it and its text.
HRESULT callMember(IDispatch* object, const std::string& member, CallKind kind, std::vector<VARIANT>& arguments,
                   VARIANT& result, CallFailure& failure);
