// TestLink.h - a test control interface described by member tables: a dual interface, its event
// dispinterface, its class and their type library, and an object implementing the interface
// whose IDispatch is the table dispatcher.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/com/automation/errorinfo.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TableDispatch.h"
#include "tests/platform/com/runtime/CountingObject.h"

inline constexpr IID IID_ITestLink = kvcom::guidOf("{A31B7800-5755-4447-B5F1-2CDE07A34C01}");
inline constexpr IID DIID_ITestLinkEvents = kvcom::guidOf("{A31B7800-5755-4447-B5F1-2CDE07A34C02}");
inline constexpr CLSID CLSID_TestLink = kvcom::guidOf("{A31B7800-5755-4447-B5F1-2CDE07A34C03}");
inline constexpr GUID LIBID_TestLink = kvcom::guidOf("{A31B7800-5755-4447-B5F1-2CDE07A34C04}");

// Where a member yields a value, its last pointer receives it, and the table names that type as
// the result instead of listing a parameter. Twice is different: its pointer is a real argument,
// used for input and output.
struct ITestLink : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Connect(BSTR server, LONG port, LONG* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Twice(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Echo(VARIANT value, VARIANT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Fail() = 0;
  virtual HRESULT STDMETHODCALLTYPE Throw(LONG how) = 0;
};

// Parameters stand in declaration order without the result pointer, so Connect has three C++
// arguments but two entries. The position is also the id a parameter gets in a name lookup:
// bstrServer is 0 and lPort is 1.
inline constexpr kvcom::ParamEntry kConnectParams[] = {{u"bstrServer", VT_BSTR}, {u"lPort", VT_I4}};
inline constexpr kvcom::ParamEntry kPortParams[] = {{u"newVal", VT_I4}};
inline constexpr kvcom::ParamEntry kNameParams[] = {{u"newVal", VT_BSTR}};
// VT_BYREF makes the caller supply the variable itself, so a plain number is refused with a type
// mismatch.
inline constexpr kvcom::ParamEntry kTwiceParams[] = {{u"plValue", VT_BYREF | VT_I4}};
inline constexpr kvcom::ParamEntry kEchoParams[] = {{u"vValue", VT_VARIANT}};
inline constexpr kvcom::ParamEntry kThrowParams[] = {{u"lHow", VT_I4}};

using kvcom::MemberKind;
using kvcom::thunk;

// A row gives the dispatch id, name, kind, parameters, result type, help text and the thunk that
// makes the call. The get and put of a property are two rows with one id, get first, because a
// name query by id answers from the first. Enabled has no put row and is therefore read-only. The
// tests also address rows by index, with Twice at 6, so a row inserted before the end shifts those
// numbers.
inline constexpr kvcom::MemberEntry kTestLinkMembers[] = {
    {1, u"Connect", MemberKind::Method, kConnectParams, VT_I4, u"Connects to a server", thunk<&ITestLink::Connect>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, u"The server port", thunk<&ITestLink::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kPortParams, VT_VOID, u"The server port", thunk<&ITestLink::put_Port>},
    {3, u"Name", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&ITestLink::get_Name>},
    {3, u"Name", MemberKind::PropertyPut, kNameParams, VT_VOID, nullptr, thunk<&ITestLink::put_Name>},
    {4, u"Enabled", MemberKind::PropertyGet, {}, VT_BOOL, nullptr, thunk<&ITestLink::get_Enabled>},
    {5, u"Twice", MemberKind::Method, kTwiceParams, VT_VOID, nullptr, thunk<&ITestLink::Twice>},
    {6, u"Echo", MemberKind::Method, kEchoParams, VT_VARIANT, nullptr, thunk<&ITestLink::Echo>},
    {7, u"Fail", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&ITestLink::Fail>},
    {8, u"Throw", MemberKind::Method, kThrowParams, VT_VOID, nullptr, thunk<&ITestLink::Throw>},
};
// Dual means that the members can be called through the vtable as well as through IDispatch.
inline constexpr kvcom::InterfaceEntry kTestLink = {IID_ITestLink, u"ITestLink", u"Test link control",
                                                    kvcom::InterfaceKind::Dual, kTestLinkMembers};

inline constexpr kvcom::ParamEntry kLinkUpParams[] = {{u"lSourceId", VT_I4}, {u"sType", VT_I2}};
// There is no C++ interface behind the events, so the thunks are null: these rows can be described
// but give the dispatcher nothing to call.
inline constexpr kvcom::MemberEntry kTestLinkEventMembers[] = {
    {1, u"LinkUp", MemberKind::Method, kLinkUpParams, VT_VOID, u"A link came up", nullptr},
    {2, u"LinkDown", MemberKind::Method, {}, VT_VOID, u"A link went down", nullptr},
};
inline constexpr kvcom::InterfaceEntry kTestLinkEvents = {DIID_ITestLinkEvents, u"_ITestLinkEvents", nullptr,
                                                          kvcom::InterfaceKind::Dispatch, kTestLinkEventMembers};

// FSOURCE marks an interface that the class calls on others instead of implementing. Both entries
// are defaults, one in each direction, so a search for the default events must test both flags.
inline constexpr kvcom::ImplementedEntry kTestLinkImplemented[] = {
    {&kTestLink, IMPLTYPEFLAG_FDEFAULT},
    {&kTestLinkEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kTestLinkClass = {CLSID_TestLink, u"TestLink", u"TestLink Class",
                                                       TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kTestLinkImplemented};

// The type library numbers its interfaces first and its classes after them, so these are 0 and 1
// and the class is 2.
inline constexpr const kvcom::InterfaceEntry* kTestLinkInterfaces[] = {&kTestLink, &kTestLinkEvents};
inline constexpr const kvcom::CoclassEntry* kTestLinkClasses[] = {&kTestLinkClass};
// The entry refers to the other tables by address, so they must all have static storage, as
// namespace-scope constants do.
inline constexpr kvcom::TypeLibEntry kTestLinkLibrary = {
    LIBID_TestLink, 1, 0, 0, u"TestLinkLib", u"Test link 1.0 Type Library", kTestLinkInterfaces, kTestLinkClasses};

// The ITestLink members that every test link implements alike, over `Base` (which derives from
// ITestLink): Connect returns port + length of server; Port and Name keep what was put; Enabled
// is always true; Twice doubles its by-reference argument; Echo copies its argument. Each link
// adds its own IDispatch, Fail and Throw.
template <class Base>
class TestLinkMembers : public Base {
 public:
  // SysStringLen returns 0 for a null BSTR, so a null server adds nothing. With "srv" and 8080 the
  // result is 8080 + 3 = 8083.
  HRESULT STDMETHODCALLTYPE Connect(BSTR server, LONG newPort, LONG* result) override {
    *result = newPort + static_cast<LONG>(SysStringLen(server));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Port(LONG* value) override {
    *value = port;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Port(LONG value) override {
    port = value;
    return S_OK;
  }
  // Allocates a new BSTR for every call, which the caller has to free. An empty name gives an
  // empty BSTR and not null.
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* value) override {
    *value = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    return S_OK;
  }
  // Takes the length from the BSTR and not from a terminator, so embedded zeros are kept.
  HRESULT STDMETHODCALLTYPE put_Name(BSTR value) override {
    name.assign(value, SysStringLen(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* value) override {
    *value = VARIANT_TRUE;
    return S_OK;
  }
  // Works on the caller's variable: 21 becomes 42 there, and no separate result is returned.
  HRESULT STDMETHODCALLTYPE Twice(LONG* value) override {
    *value *= 2;
    return S_OK;
  }
  // VariantCopy clears its destination first, so result must already be an initialised VARIANT. A
  // string is duplicated, and the argument remains the caller's to clear.
  HRESULT STDMETHODCALLTYPE Echo(VARIANT value, VARIANT* result) override { return VariantCopy(result, &value); }

 private:
  LONG port = 0;
  std::u16string name;
};

// An ITestLink whose IDispatch calls the table dispatcher; Fail fails with error information;
// Throw throws a ComError (how 0) or a std::runtime_error.
class TestLink final : public TestLinkMembers<TestObject<ITestLink>> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  // The object offers no type information itself, in line with the count of 0 above; the type
  // library made from the same tables provides it.
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return kvcom::tableGetIDsOfNames(kTestLink, iid, names, count, ids);
  }
  // The object is passed as ITestLink because the thunks in the table were made from the member
  // pointers of that interface. The locale is not handed on.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excepInfo, UINT* argErr) override {
    return kvcom::tableInvoke(kTestLink, static_cast<ITestLink*>(this), member, iid, flags, params, result, excepInfo,
                              argErr);
  }

  // Fills in the error object, then hands its IErrorInfo side to the thread's error slot. The slot
  // keeps a reference of its own, so both local ones are released. The texts have to be set before
  // the return, since the HRESULT alone carries none.
  HRESULT STDMETHODCALLTYPE Fail() override {
    ICreateErrorInfo* create = nullptr;
    CreateErrorInfo(&create);
    create->SetSource(const_cast<LPOLESTR>(u"Test.Link"));
    create->SetDescription(const_cast<LPOLESTR>(u"Out of memory: cannot instantiate component properly."));
    IErrorInfo* info = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    SetErrorInfo(0, info);
    info->Release();
    create->Release();
    return E_OUTOFMEMORY;
  }
  // Lets a C++ exception leave the method, so a caller has to go through the dispatcher, which
  // turns it into an EXCEPINFO.
  HRESULT STDMETHODCALLTYPE Throw(LONG how) override {
    if (how == 0) throw kvcom::ComError(E_INVALIDARG, u"bad \u00E9", u"Test.Link");
    // The last two bytes are the UTF-8 form of U+00E9. The description must be decoded to that one
    // character; widening each byte would give two.
    throw std::runtime_error("plain \xC3\xA9");
  }

 private:
  // The event interface is not answered, as the object does not implement it.
  bool answers(REFIID iid) const override { return iid == IID_IDispatch || iid == IID_ITestLink; }
};
