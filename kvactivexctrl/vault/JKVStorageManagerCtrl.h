// JKVStorageManagerCtrl.h - the control class of KVStorageManagerCtrl: a windowed control,
// invisible at run time, over the storage manager controller: the host sets the server,
// connects, reads the service's configuration and statistics, describes a storage set, starts
// it and stops storages by identifier, and learns of link changes as LinkUp and LinkDown.
//
// The control owns its controller (created at construction, or again by the first member that
// needs it and finds none; DISP_E_EXCEPTION "Out of memory: cannot instantiate component
// properly." when that fails). Controller failures are results in out arguments (-1, empty
// texts, or the Ids text given back), never COM errors. Server, Port, TimeOut and Blocking
// persist after the extent through stream and storage persistence. The shared connection
// members are also reachable as JConnectorInterface operations.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; the link sink runs on the controller's queue thread, which fires through the global
// interface table.
#pragma once

#include <memory>

#include "common/IKVControlEventsLog.h"
#include "common/JConnectorInterface.h"
#include "common/RPCControlGuardedDispatch.h"
#include "common/RPCControlLinkSink.h"
#include "controls/StorageManagerCtrl/Internal/StorageManagerController.h"
#include "kvactivexctrl/vault/CProxy__IKVStorageManagerCtrlEvents.h"
#include "kvactivexctrl/vault/IKVStorageManagerCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

class JKVStorageManagerCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public RPCControlGuardedDispatch<JKVStorageManagerCtrl, IKVStorageManagerCtrl, &IID_IKVStorageManagerCtrl,
                                       &LIBID_VAULTLib, JConnectorInterface>,
      public IKVControlEventsLog<JKVStorageManagerCtrl, &DIID__IKVStorageManagerCtrlEvents, &LIBID_VAULTLib>,
      public CComCoClass<JKVStorageManagerCtrl, &CLSID_KVStorageManagerCtrl>,
      public CComControl<JKVStorageManagerCtrl>,
      public IOleObjectImpl<JKVStorageManagerCtrl>,
      public IOleInPlaceObjectWindowlessImpl<JKVStorageManagerCtrl>,
      public IOleInPlaceActiveObjectImpl<JKVStorageManagerCtrl>,
      public IViewObjectExImpl<JKVStorageManagerCtrl>,
      public IOleControlImpl<JKVStorageManagerCtrl>,
      public IQuickActivateImpl<JKVStorageManagerCtrl>,
      public IDataObjectImpl<JKVStorageManagerCtrl>,
      public ISpecifyPropertyPagesImpl<JKVStorageManagerCtrl>,
      public IPersistStreamInitImpl<JKVStorageManagerCtrl>,
      public IPersistStorageImpl<JKVStorageManagerCtrl>,
      public ISupportErrorInfoImpl<&IID_IKVStorageManagerCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVStorageManagerCtrl, &DIID__IKVStorageManagerCtrlEvents, &LIBID_VAULTLib>,
      public CProxy__IKVStorageManagerCtrlEvents<JKVStorageManagerCtrl>,
      public IConnectionPointContainerImpl<JKVStorageManagerCtrl>,
      public IObjectSafetyImpl<JKVStorageManagerCtrl,
                               INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public RPCControlLinkSink<JKVStorageManagerCtrl> {
 public:
  template <const IID& iid, class I>
  using E = kvcom::ComEntry<iid, I>;
  using ComMap = kvcom::ComMap<
      E<IID_IKVStorageManagerCtrl, IKVStorageManagerCtrl>, E<IID_IDispatch, IKVStorageManagerCtrl>,
      E<IID_IViewObjectEx, IViewObjectEx>, E<IID_IViewObject2, IViewObjectEx>, E<IID_IViewObject, IViewObjectEx>,
      E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>, E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
      E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>, E<IID_IPersist, IPersistStreamInit>,
      E<IID_IPersistStorage, IPersistStorage>, E<IID_ISupportErrorInfo, ISupportErrorInfo>,
      E<IID_IConnectionPointContainer, IConnectionPointContainer>, E<IID_ISpecifyPropertyPages, ISpecifyPropertyPages>,
      E<IID_IQuickActivate, IQuickActivate>, E<IID_IDataObject, IDataObject>,
      E<IID_IProvideClassInfo, IProvideClassInfo2>, E<IID_IProvideClassInfo2, IProvideClassInfo2>,
      E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVStorageManagerCtrlEvents<JKVStorageManagerCtrl>>;

  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap() {
    static constexpr kvcom::PropertyMapEntry map[] = {kvcom::extentWidthProperty<JKVStorageManagerCtrl>(),
                                                      kvcom::extentHeightProperty<JKVStorageManagerCtrl>(),
                                                      kvcom::dispatchProperty(u"Server", 1),
                                                      kvcom::dispatchProperty(u"Port", 2),
                                                      kvcom::dispatchProperty(u"TimeOut", 3),
                                                      kvcom::dispatchProperty(u"Blocking", 4)};
    return map;
  }

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  JKVStorageManagerCtrl();

  HRESULT FinalConstruct();
  void FinalRelease();

  // The shared members' controller (RPCControlGuardedDispatch.h).
  bool ensureController();
  JRPCControllerInterface& rpcController() { return *controller; }

  // The shared GetId, once the controller is there; the other shared members come from the
  // guarded dispatch.
  HRESULT STDMETHODCALLTYPE GetId(LONG* Result) override;

  HRESULT STDMETHODCALLTYPE GetConfig(BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE BeginNetworkStorages(BSTR Protocol, BSTR Hostname, LONG Port, LONG TimeOut,
                                                 LONG* Result) override;
  HRESULT STDMETHODCALLTYPE BeginHardStorages(BSTR Source, LONG Channel, BSTR Parameters, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE AddStorage(BSTR Parameters, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE EndStorages(LONG* Result) override;
  HRESULT STDMETHODCALLTYPE StartStorages(BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE StopStorages(BSTR Ids, BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE GetStat(BSTR* Stat) override;

  // The link sink's events, on the controller's queue thread.
  void onLinkUp();
  void onLinkDown(BSTR text);

 private:
  // `call(controller)` when there is a controller, else the out-of-memory error.
  template <class Call>
  HRESULT withController(Call call) {
    return guarded([&] { return call(*controller); });
  }

  std::unique_ptr<StorageManagerController> controller;
};
