// RPCTestControl.h - a control on the shared connection members (RPCControlDispatch.h): the
// thirteen members, the four Extract members and GetId forwarded to a plain JRPCController, also
// offered as JConnectorInterface, and link events of its own choice (link up fires LinkUp(0, 0); link down fires
// Message(text), then LinkDown) on the test control's event interface.
#pragma once

#include <memory>

#include "common/JConnectorInterface.h"
#include "common/RPCControlDispatch.h"
#include "common/RPCControlLinkSink.h"
#include "common/RPCControlTeardown.h"
#include "common/kv_atlcom_ext.h"
#include "kvapi/kvutils/jrpc/JRPCController.h"
#include "platform/com/atlcom.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "tests/common/testcontrol/TestControl.h"

// Describes a scriptable control in constexpr tables and implements it over a JRPCController. The
// tables build upward: parameter lists feed member rows, the rows an interface entry, that entry
// and the test control's event interface the coclass, and these the library entry. Each row ties a
// dispatch id and its types to a thunk for an IRPCTestControl method. CRPCTestControl owns the
// controller and hands itself over as the notification target; link changes come out as fired
// events. It advises itself in FinalConstruct, unadvises in FinalRelease and destroys the
// controller in its destructor.
inline constexpr IID IID_IRPCTestControl = kvcom::guidOf("{6A1F0B52-2C3D-4E5F-8A9B-0C1D2E3F4A01}");
inline constexpr CLSID CLSID_RPCTestControl = kvcom::guidOf("{6A1F0B52-2C3D-4E5F-8A9B-0C1D2E3F4A02}");
inline constexpr GUID LIBID_RPCTestControlLib = kvcom::guidOf("{6A1F0B52-2C3D-4E5F-8A9B-0C1D2E3F4A03}");

// Results travel through the trailing pointer, while the HRESULT carries only the call's own
// outcome. A signature changed here needs its row in kMembers changed too, since the types there
// are written by hand.
struct IRPCTestControl : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR bstrParameter, BSTR bstrParams, LONG* plValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractString(BSTR bstrParameter, BSTR bstrParams, BSTR* pbstrValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR bstrParameter, BSTR bstrParams, LONG* pbValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR bstrParameter, BSTR bstrParams, double* pdValue) = 0;
};

namespace rpc_test_control_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using I = IRPCTestControl;

inline constexpr kvcom::ParamEntry kText[] = {{u"newVal", VT_BSTR}};
inline constexpr kvcom::ParamEntry kLong[] = {{u"newVal", VT_I4}};
// Shared by the four Extract rows, which differ only in id, result type and thunk.
inline constexpr kvcom::ParamEntry kExtract[] = {{u"bstrParameter", VT_BSTR}, {u"bstrParams", VT_BSTR}};

// A property's get and put rows share one id, told apart by MemberKind, so 17 rows cover ids 1 to
// 13. The trailing out pointer appears as the result type and not as a parameter: Connect(LONG*)
// has an empty list and VT_I4. Status has no put row. ExtractBoolean gives VT_I4, matching its
// LONG*.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Server", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_Server>},
    {1, u"Server", MemberKind::PropertyPut, kText, VT_VOID, nullptr, thunk<&I::put_Server>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_Port>},
    {3, u"TimeOut", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_TimeOut>},
    {3, u"TimeOut", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_TimeOut>},
    {4, u"Blocking", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Blocking>},
    {4, u"Blocking", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_Blocking>},
    {5, u"Status", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Status>},
    {6, u"Connect", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Connect>},
    {7, u"Disconnect", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Disconnect>},
    {8, u"Rehash", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Rehash>},
    {9, u"GetId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetId>},
    {10, u"ExtractInteger", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractInteger>},
    {11, u"ExtractString", MemberKind::Method, kExtract, VT_BSTR, nullptr, thunk<&I::ExtractString>},
    {12, u"ExtractBoolean", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractBoolean>},
    {13, u"ExtractNumber", MemberKind::Method, kExtract, VT_R8, nullptr, thunk<&I::ExtractNumber>},
};
inline constexpr kvcom::InterfaceEntry kInterface = {IID_IRPCTestControl, u"IRPCTestControl", nullptr,
                                                     kvcom::InterfaceKind::Dual, kMembers};
// The FSOURCE flag marks the event interface as one the control fires rather than implements;
// FDEFAULT appears twice because a coclass has one default of each kind.
inline constexpr kvcom::ImplementedEntry kImplemented[] = {
    {&kInterface, IMPLTYPEFLAG_FDEFAULT},
    {&test_control_tables::kEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
inline constexpr kvcom::CoclassEntry kClass = {CLSID_RPCTestControl, u"RPCTestControl", nullptr,
                                               TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kImplemented};
// The event interface is not listed here, as it belongs to the test control's library, whose LIBID
// the class passes to IKVControlEventsLog.
inline constexpr const kvcom::InterfaceEntry* kInterfaces[] = {&kInterface};
inline constexpr const kvcom::CoclassEntry* kClasses[] = {&kClass};

}  // namespace rpc_test_control_tables

inline constexpr kvcom::TypeLibEntry kRPCTestControlLibrary = {
    LIBID_RPCTestControlLib,          1, 0, 0, u"RPCTESTCONTROLLib", nullptr, rpc_test_control_tables::kInterfaces,
    rpc_test_control_tables::kClasses};

class CRPCTestControl : public CComObjectRootEx<CComSingleThreadModel>,
                        public RPCControlDispatch<CRPCTestControl, IRPCTestControl, &IID_IRPCTestControl,
                                                  &LIBID_RPCTestControlLib, JConnectorInterface>,
                        public IKVControlEventsLog<CRPCTestControl, &DIID__ITestControlEvents, &LIBID_TestControlLib>,
                        public CComCoClass<CRPCTestControl, &CLSID_RPCTestControl>,
                        public CProxy_ITestControlEvents<CRPCTestControl>,
                        public IConnectionPointContainerImpl<CRPCTestControl>,
                        public RPCControlLinkSink<CRPCTestControl> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IRPCTestControl, IRPCTestControl>,
                               kvcom::ComEntry<IID_IDispatch, IRPCTestControl>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy_ITestControlEvents<CRPCTestControl>>;

  // Port 31337, localhost, 2500 and non-blocking are the values expectControllerDefaults() in
  // RPCControlLibraryTest.h looks for, so the two must change together.
  CRPCTestControl()
      : controller(std::make_unique<JRPCController>(static_cast<JRPCNotifyWithContext*>(this), 31337, "localhost", 2500,
                                                    false)) {}
  // The controller holds a pointer to this object, so it is destroyed while the object's bases
  // still exist. The explicit reset() lets that happen inside runRetrievingMessages. It clears the
  // pointer before deleting, so rpcController() must not be called from then on.
  ~CRPCTestControl() override {
    runRetrievingMessages([this] { controller.reset(); });
  }

  // ATL calls this once the object is fully constructed, and FinalRelease after the last reference
  // goes but before the destructor, so the controller exists during both adviseSelf() and
  // unadviseSelf().
  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }

  // Ownership stays with the control; the reference is valid only until the destructor resets the
  // controller.
  JRPCControllerInterface& rpcController() { return *controller; }
  void onLinkUp() { Fire_LinkUp(0, 0); }
  // One lost link gives two events, the text first, so a sink has the reason by the time LinkDown
  // arrives.
  void onLinkDown(BSTR text) {
    Fire_Message(text);
    Fire_LinkDown();
  }

 private:
  std::unique_ptr<JRPCController> controller;
};
