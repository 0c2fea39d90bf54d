// TableDispatch.h - IDispatch::GetIDsOfNames and IDispatch::Invoke driven by an interface's member
// table (TypeTable.h).
//
// Invoke picks the member by DISPID and call flags, checks the arguments against the declared
// parameters, converts each to its declared type (VariantChangeType), calls the member's thunk,
// and converts the result to the declared result type. A member that fails, by returning a
// failure or by throwing a std::exception (ComError carries an HRESULT, a description and a
// source), makes Invoke return DISP_E_EXCEPTION with EXCEPINFO filled: scode is the failure, and
// the texts come from the ComError or the thread's error information (errorinfo.h), which is
// taken.
//
// Thread safety: as the called members.
#pragma once

#include <exception>
#include <string>

#include "platform/com/typeinfo/TypeTable.h"

namespace kvcom {

class ComError : public std::exception {
 public:
  explicit ComError(HRESULT code, std::u16string description = {}, std::u16string source = {});
  HRESULT code() const { return scode; }
  const std::u16string& description() const { return text; }
  const std::u16string& source() const { return origin; }
  // The description in UTF-8.
  const char* what() const noexcept override { return narrow.c_str(); }

 private:
  HRESULT scode;
  std::u16string text;
  std::u16string origin;
  std::string narrow;
};

// Whether two names are equal without regard to case (ASCII and Latin-1 letters).
bool sameName(const OLECHAR* a, const OLECHAR* b);
// The first member of `table` with `dispid`, or null.
const MemberEntry* findMember(const InterfaceEntry& table, DISPID dispid);

// ids[0] is the DISPID of the member names[0]; ids[k] of names[k] (k >= 1) is the index of that
// parameter of the member. DISP_E_UNKNOWNNAME when any name is unknown (its id DISPID_UNKNOWN),
// DISP_E_UNKNOWNINTERFACE when `iid` is not IID_NULL, E_INVALIDARG for null arrays.
HRESULT tableGetIDsOfNames(const InterfaceEntry& table, REFIID iid, LPOLESTR* names, UINT count, DISPID* ids);

// Calls member `member` of `self` (a pointer to the interface `table` describes):
// - flags: DISPATCH_METHOD calls a method, DISPATCH_PROPERTYGET a property get (either may be
//   given with the other, the method first), DISPATCH_PROPERTYPUT / _PROPERTYPUTREF a put; a
//   member of none of the asked kinds, or without a thunk, is DISP_E_MEMBERNOTFOUND;
// - a put carries exactly one named argument, DISPID_PROPERTYPUT (else DISP_E_PARAMNOTFOUND);
//   any other call none (else DISP_E_NONAMEDARGS);
// - cArgs must equal the declared count (else DISP_E_BADPARAMCOUNT); an argument that does not
//   convert gives the conversion's failure (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW) with *argErr
//   its index in rgvarg; a by-reference parameter takes only exactly its type;
// - the result (VT_EMPTY for a member without one) is stored in *result, which is overwritten,
//   not cleared; with a null `result` it is discarded.
// DISP_E_UNKNOWNINTERFACE when `iid` is not IID_NULL; E_INVALIDARG for null `params`.
HRESULT tableInvoke(const InterfaceEntry& table, void* self, DISPID member, REFIID iid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace kvcom
