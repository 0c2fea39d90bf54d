// AtlTestLink.h - a test control built on the framework templates: ITestLink (TestLink.h)
// through IDispatchImpl, class information, error information, object safety, its event
// connection point and the property-change point; and a sink that records the events it gets.
#pragma once

#include <string>
#include <vector>

#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlsafety.h"
#include "tests/platform/com/typeinfo/TestLink.h"

inline constexpr char16_t kAtlLinkProgId[] = u"KvTest.AtlLink.1";
inline constexpr char16_t kAtlLinkClassKey[] = u"CLSID\\{A31B7800-5755-4447-B5F1-2CDE07A34C03}";
inline constexpr char kAtlLinkScript[] = R"(HKCR
{
	NoRemove CLSID
	{
		ForceRemove {A31B7800-5755-4447-B5F1-2CDE07A34C03} = s 'AtlLink Class'
		{
			ProgID = s 'KvTest.AtlLink.1'
			InprocServer32 = s '%MODULE%'
		}
	}
})";

class CAtlLink;
using AtlLinkEventsCP = IConnectionPointImpl<CAtlLink, &DIID_ITestLinkEvents>;

class CAtlLink
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CAtlLink, &CLSID_TestLink>,
      public TestLinkMembers<IDispatchImpl<ITestLink, &IID_ITestLink, &LIBID_TestLink>>,
      public IProvideClassInfo2Impl<&CLSID_TestLink, &DIID_ITestLinkEvents, &LIBID_TestLink>,
      public ISupportErrorInfoImpl<&IID_ITestLink>,
      public IObjectSafetyImpl<CAtlLink, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public IConnectionPointContainerImpl<CAtlLink>,
      public AtlLinkEventsCP,
      public IPropertyNotifySinkCP<CAtlLink> {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_ITestLink, ITestLink>, kvcom::ComEntry<IID_IDispatch, ITestLink>,
                               kvcom::ComEntry<IID_IProvideClassInfo, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_IProvideClassInfo2, IProvideClassInfo2>,
                               kvcom::ComEntry<IID_ISupportErrorInfo, ISupportErrorInfo>,
                               kvcom::ComEntry<IID_IObjectSafety, IObjectSafety>,
                               kvcom::ComEntry<IID_IConnectionPointContainer, IConnectionPointContainer>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<AtlLinkEventsCP, IPropertyNotifySinkCP<CAtlLink>>;

  static inline int finalConstructs = 0;
  static inline int finalReleases = 0;
  static inline HRESULT finalConstructResult = S_OK;

  HRESULT FinalConstruct() {
    ++finalConstructs;
    return finalConstructResult;
  }
  void FinalRelease() { ++finalReleases; }

  // The class key with its ProgID, from the library's REGISTRY resource 101.
  static HRESULT UpdateRegistry(BOOL registering) {
    return kvcom::thisLibraryModule->UpdateRegistryFromResource(101, registering);
  }

  // Sends LinkUp(source, type) to every sink of the event point, in slot order.
  void fireLinkUp(LONG source, SHORT type) {
    VARIANT args[2];
    args[1].vt = VT_I4;
    args[1].lVal = source;
    args[0].vt = VT_I2;
    args[0].iVal = type;
    DISPPARAMS params = {args, nullptr, 2, 0};
    const int slots = AtlLinkEventsCP::sinkSlotCount();
    for (int i = 0; i < slots; ++i) {
      IUnknown* const sink = AtlLinkEventsCP::getAt(i);
      if (sink == nullptr) continue;
      static_cast<IDispatch*>(sink)->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                                            nullptr, nullptr);
      sink->Release();
    }
  }

  HRESULT STDMETHODCALLTYPE Fail() override {
    return Error(u"Out of memory: cannot instantiate component properly.", IID_ITestLink, E_OUTOFMEMORY);
  }
  HRESULT STDMETHODCALLTYPE Throw(LONG) override { return E_NOTIMPL; }
};

// One event as a sink received it.
struct ReceivedEvent {
  int sink;
  DISPID dispid;
  LONG source;
  bool operator==(const ReceivedEvent&) const = default;
};

// A sink of _ITestLinkEvents (also IDispatch when `dispatch`) that appends each event it gets to
// `log`; LinkUp's first argument is kept as `source`.
class RecordingSink final : public TestObject<IDispatch> {
 public:
  RecordingSink(int id, std::vector<ReceivedEvent>& log, HRESULT answer = S_OK) : id(id), log(log), answer(answer) {}

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    const LONG source = params->cArgs == 2 ? params->rgvarg[1].lVal : 0;
    log.push_back({id, member, source});
    return answer;
  }

 private:
  bool answers(REFIID iid) const override { return iid == DIID_ITestLinkEvents || iid == IID_IDispatch; }

  const int id;
  std::vector<ReceivedEvent>& log;
  const HRESULT answer;
};
