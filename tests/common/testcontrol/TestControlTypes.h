// TestControlTypes.h - the test control's identifiers, its dual interface ITestControl, its
// event dispinterface _ITestControlEvents, its class and their type library, as member tables.
#pragma once

#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// The four identifiers differ only in their last digit: 1 for the interface, 2 for its events, 3
// for the class and 4 for the library.
inline constexpr IID IID_ITestControl = kvcom::guidOf("{5D0C3A10-7E41-4C8B-9A55-31B6E2F4A801}");
inline constexpr IID DIID__ITestControlEvents = kvcom::guidOf("{5D0C3A10-7E41-4C8B-9A55-31B6E2F4A802}");
inline constexpr CLSID CLSID_TestControl = kvcom::guidOf("{5D0C3A10-7E41-4C8B-9A55-31B6E2F4A803}");
inline constexpr GUID LIBID_TestControlLib = kvcom::guidOf("{5D0C3A10-7E41-4C8B-9A55-31B6E2F4A804}");
// Goes into kTestControlRegistration in TestControl.h as the class's programmatic name.
inline constexpr const OLECHAR* kTestControlProgId = u"KvTest.TestControl";

// Declaration order fixes the vtable layout that direct callers are compiled against, so a new
// member belongs at the end. Each method also needs a row in kMembers below to be callable by name
// or id.
struct ITestControl : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Add(LONG lValue, SHORT sStep, LONG* plResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Fail() = 0;
  virtual HRESULT STDMETHODCALLTYPE FireLinkUp(LONG lSourceId, SHORT sType) = 0;
  virtual HRESULT STDMETHODCALLTYPE FireMessage(BSTR bstrText) = 0;
  // Starts a worker thread that enters an apartment and fires LinkUp(i, 1) for i = 1..lCount,
  // then LinkDown.
  virtual HRESULT STDMETHODCALLTYPE FireFromWorker(LONG lCount) = 0;
  // Out-parameters: *psHalf = lValue / 2 and *pbstrText = lValue in decimal.
  virtual HRESULT STDMETHODCALLTYPE Describe(LONG lValue, SHORT* psHalf, BSTR* pbstrText) = 0;
};

namespace test_control_tables {

using kvcom::MemberKind;
using kvcom::thunk;

// Used by the put row alone; the get row has no parameters and gives its value as the return type.
inline constexpr kvcom::ParamEntry kPortParams[] = {{u"newVal", VT_I4}};
inline constexpr kvcom::ParamEntry kNameParams[] = {{u"newVal", VT_BSTR}};
// plResult is absent here because kMembers describes it as Add's VT_I4 return value. A script
// therefore passes two arguments and receives the sum.
inline constexpr kvcom::ParamEntry kAddParams[] = {{u"lValue", VT_I4}, {u"sStep", VT_I2}};
// Shared by the method FireLinkUp and the event LinkUp, so a change here alters both signatures.
inline constexpr kvcom::ParamEntry kLinkUpParams[] = {{u"lSourceId", VT_I4}, {u"sType", VT_I2}};
inline constexpr kvcom::ParamEntry kMessageParams[] = {{u"bstrText", VT_BSTR}};
inline constexpr kvcom::ParamEntry kWorkerParams[] = {{u"lCount", VT_I4}};
// Unlike Add's result, both outputs stay in the parameter list, marked VT_BYREF, so the caller
// passes variables to be filled in.
inline constexpr kvcom::ParamEntry kDescribeParams[] = {
    {u"lValue", VT_I4}, {u"psHalf", VT_BYREF | VT_I2}, {u"pbstrText", VT_BYREF | VT_BSTR}};

// Each row ties a dispatch id and a described signature to the C++ method behind its thunk. The
// types have to agree with the declaration: LONG is VT_I4, SHORT is VT_I2 and BSTR is VT_BSTR. A
// property's get and put share one id and differ in kind, so Port takes two rows with id 1.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Port", MemberKind::PropertyGet, {}, VT_I4, u"The port", thunk<&ITestControl::get_Port>},
    {1, u"Port", MemberKind::PropertyPut, kPortParams, VT_VOID, u"The port", thunk<&ITestControl::put_Port>},
    {2, u"Name", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&ITestControl::get_Name>},
    {2, u"Name", MemberKind::PropertyPut, kNameParams, VT_VOID, nullptr, thunk<&ITestControl::put_Name>},
    {3, u"Add", MemberKind::Method, kAddParams, VT_I4, u"lValue plus sStep", thunk<&ITestControl::Add>},
    {4, u"Fail", MemberKind::Method, {}, VT_VOID, u"Fails with error information", thunk<&ITestControl::Fail>},
    {5, u"FireLinkUp", MemberKind::Method, kLinkUpParams, VT_VOID, nullptr, thunk<&ITestControl::FireLinkUp>},
    {6, u"FireMessage", MemberKind::Method, kMessageParams, VT_VOID, nullptr, thunk<&ITestControl::FireMessage>},
    {7, u"FireFromWorker", MemberKind::Method, kWorkerParams, VT_VOID, nullptr, thunk<&ITestControl::FireFromWorker>},
    {8, u"Describe", MemberKind::Method, kDescribeParams, VT_VOID, nullptr, thunk<&ITestControl::Describe>},
};
inline constexpr kvcom::InterfaceEntry kInterface = {IID_ITestControl, u"ITestControl", u"ITestControl Interface",
                                                     kvcom::InterfaceKind::Dual, kMembers};

// The ids must equal the numbers that the Fire_ methods in TestControl.h pass to fireEvent. The
// rows carry no thunk, because the host's sink implements these members and is reached through
// Invoke.
inline constexpr kvcom::MemberEntry kEventMembers[] = {
    {1, u"LinkUp", MemberKind::Method, kLinkUpParams, VT_VOID, nullptr, nullptr},
    {2, u"LinkDown", MemberKind::Method, {}, VT_VOID, nullptr, nullptr},
    {3, u"Message", MemberKind::Method, kMessageParams, VT_VOID, nullptr, nullptr},
};
// Dispatch-only, in contrast to the dual interface above: a sink needs IDispatch and no vtable of
// its own for the events.
inline constexpr kvcom::InterfaceEntry kEvents = {DIID__ITestControlEvents, u"_ITestControlEvents", nullptr,
                                                  kvcom::InterfaceKind::Dispatch, kEventMembers};

// Both entries are defaults, one per direction: the first is what clients call, and
// IMPLTYPEFLAG_FSOURCE marks the second as the one the control calls on its host.
inline constexpr kvcom::ImplementedEntry kImplemented[] = {
    {&kInterface, IMPLTYPEFLAG_FDEFAULT},
    {&kEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
// The flags tell type library readers that the class can be created by clients and that it is a
// control.
inline constexpr kvcom::CoclassEntry kClass = {CLSID_TestControl, u"TestControl", u"TestControl Class",
                                               TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kImplemented};
// The lists hold pointers to the entries above, which have static storage and so stay valid for
// the whole run.
inline constexpr const kvcom::InterfaceEntry* kInterfaces[] = {&kInterface, &kEvents};
inline constexpr const kvcom::CoclassEntry* kClasses[] = {&kClass};

}  // namespace test_control_tables

// Gathers the tables into the single entry that TestControlLibrary.cpp hands to kControlLibrary.
// An interface or class left out of the two lists is not part of the described library, even if
// its table exists.
inline constexpr kvcom::TypeLibEntry kTestControlLibrary = {LIBID_TestControlLib,
                                                            1,
                                                            0,
                                                            0,
                                                            u"TESTCONTROLLib",
                                                            u"TestControl 1.0 Type Library",
                                                            test_control_tables::kInterfaces,
                                                            test_control_tables::kClasses};
