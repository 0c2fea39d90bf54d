// CKVEventCtrl.h - the control class of KVEventCtrl: a windowed control, invisible at run time,
// over the event manager controller: the host sets the server, connects, subscribes to and
// sends site events, and receives every subscribed event as Event then EventEx, and the link
// changes as LinkUp and LinkDown.
//
// The control owns its controller (created at construction, or again by the first member that
// finds none; DISP_E_EXCEPTION "Out of memory: cannot instantiate component properly." when
// that fails). Controller failures are results in out arguments, never COM errors. Server, Port
// and TimeOut persist (stream, storage and property bag) after the extent; Blocking does not.
// Connect, Rehash, Disconnect and the final release run the controller's work while this thread
// keeps retrieving messages, since they join threads that may be firing into this apartment.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; notifyEvent runs on the controller's event thread and the link sink on its link
// notification thread, which fire through the global interface table.
#pragma once

#include <memory>

#include "common/IKVControlEventsLog.h"
#include "common/RPCControlGuardedDispatch.h"
#include "common/RPCControlLinkSink.h"
#include "controls/EventManagerCtrl/internal/EventManagerController.h"
#include "controls/EventManagerCtrl/internal/EventNotifier.h"
#include "kvactivexctrl/herald/CProxy__IKVEventCtrlEvents.h"
#include "kvactivexctrl/herald/IKVEventCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

class CKVEventCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public RPCControlGuardedDispatch<CKVEventCtrl, IKVEventCtrl, &IID_IKVEventCtrl, &LIBID_HERALDLib>,
      public IKVControlEventsLog<CKVEventCtrl, &DIID__IKVEventCtrlEvents, &LIBID_HERALDLib>,
      public CComCoClass<CKVEventCtrl, &CLSID_KVEventCtrl>,
      public CComControl<CKVEventCtrl>,
      public IOleObjectImpl<CKVEventCtrl>,
      public IOleInPlaceObjectWindowlessImpl<CKVEventCtrl>,
      public IOleInPlaceActiveObjectImpl<CKVEventCtrl>,
      public IViewObjectExImpl<CKVEventCtrl>,
      public IOleControlImpl<CKVEventCtrl>,
      public IQuickActivateImpl<CKVEventCtrl>,
      public IDataObjectImpl<CKVEventCtrl>,
      public ISpecifyPropertyPagesImpl<CKVEventCtrl>,
      public IPersistStreamInitImpl<CKVEventCtrl>,
      public IPersistStorageImpl<CKVEventCtrl>,
      public IPersistPropertyBagImpl<CKVEventCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVEventCtrl, &DIID__IKVEventCtrlEvents, &LIBID_HERALDLib>,
      public CProxy__IKVEventCtrlEvents<CKVEventCtrl>,
      public IConnectionPointContainerImpl<CKVEventCtrl>,
      public IObjectSafetyImpl<CKVEventCtrl, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public EventNotifier,
      public RPCControlLinkSink<CKVEventCtrl> {
 public:
  template <const IID& iid, class I>
  using E = kvcom::ComEntry<iid, I>;
  using ComMap = kvcom::ComMap<
      E<IID_IKVEventCtrl, IKVEventCtrl>, E<IID_IDispatch, IKVEventCtrl>, E<IID_IViewObjectEx, IViewObjectEx>,
      E<IID_IViewObject2, IViewObjectEx>, E<IID_IViewObject, IViewObjectEx>,
      E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>, E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
      E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>, E<IID_IPersist, IPersistStreamInit>,
      E<IID_IPersistStorage, IPersistStorage>, E<IID_IPersistPropertyBag, IPersistPropertyBag>,
      E<IID_IConnectionPointContainer, IConnectionPointContainer>, E<IID_ISpecifyPropertyPages, ISpecifyPropertyPages>,
      E<IID_IQuickActivate, IQuickActivate>, E<IID_IDataObject, IDataObject>,
      E<IID_IProvideClassInfo, IProvideClassInfo2>, E<IID_IProvideClassInfo2, IProvideClassInfo2>,
      E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVEventCtrlEvents<CKVEventCtrl>>;

  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap() {
    static constexpr kvcom::PropertyMapEntry map[] = {
        kvcom::extentWidthProperty<CKVEventCtrl>(), kvcom::extentHeightProperty<CKVEventCtrl>(),
        kvcom::dispatchProperty(u"Server", 1), kvcom::dispatchProperty(u"Port", 2),
        kvcom::dispatchProperty(u"TimeOut", 3)};
    return map;
  }

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  CKVEventCtrl();

  HRESULT FinalConstruct();
  void FinalRelease();

  // The shared members' controller (RPCControlGuardedDispatch.h).
  bool ensureController();
  JRPCControllerInterface& rpcController() { return *controller; }

  // Connect with pResult.
  HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) override;
  // *plEventId the subscription's identifier, 0 when not connected or failed.
  HRESULT STDMETHODCALLTYPE Subscribe(BSTR bstrEvent, LONG* plEventId) override;
  HRESULT STDMETHODCALLTYPE Unsubscribe(LONG lEventId) override;
  // Sends the event without data.
  HRESULT STDMETHODCALLTYPE Signal(BSTR bstrEvent) override;
  // An empty bstrHost subscribes from any host.
  HRESULT STDMETHODCALLTYPE SubscribeEx(BSTR bstrEvent, BSTR bstrHost, LONG* plEventId) override;
  // A null bstrData sends empty data.
  HRESULT STDMETHODCALLTYPE SignalEx(BSTR bstrEvent, BSTR bstrData) override;
  // Connect and Disconnect keep retrieving this thread's messages while they run.
  HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;

  // Fires Event, then EventEx. On the controller's event thread.
  void notifyEvent(const char* eventName, const char* eventData, uint32_t context) override;
  // The link sink's events, on the link notification thread.
  void onLinkUp();
  void onLinkDown(BSTR text);

 private:
  // `call(controller)` when there is a controller, else the out-of-memory error.
  template <class Call>
  HRESULT withController(Call call) {
    return guarded([&] { return call(*controller); });
  }

  std::unique_ptr<EventManagerController> controller;
};
