// JKVAudioOutputCtrl.h - the control class of KVAudioOutputCtrl: a windowed control, invisible at
// run time, over an AudioOutputControllerGroup; each member converts its arguments, calls one
// group operation and converts the result.
//
// Every member returns S_OK. Server, Port, TimeOut and Blocking are the settings of the next
// controller added. GetParamsOf and GetStatOf give "Name not found" for -2 and "Not Connected"
// for -1. Link events: LinkUp (name) and LinkDown (name, error text), fired on the link-event
// thread of the controller concerned after it entered a single-threaded apartment.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces; the group notify runs on the
// controllers' link-event threads.
#pragma once

#include <memory>
#include <span>

#include "common/IKVControlEventsLog.h"
#include "common/IKVDispatchImpl.h"
#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputControllerGroup.h"
#include "kvactivexctrl/sonar/CProxy__IKVAudioOutputCtrlEvents.h"
#include "kvactivexctrl/sonar/IKVAudioOutputCtrl.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

class JKVAudioOutputCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVAudioOutputCtrl, IKVAudioOutputCtrl, &IID_IKVAudioOutputCtrl, &LIBID_SONARLib>,
      public IKVControlEventsLog<JKVAudioOutputCtrl, &DIID__IKVAudioOutputCtrlEvents, &LIBID_SONARLib>,
      public CComCoClass<JKVAudioOutputCtrl, &CLSID_KVAudioOutputCtrl>,
      public CComControl<JKVAudioOutputCtrl>,
      public IOleObjectImpl<JKVAudioOutputCtrl>,
      public IOleInPlaceObjectWindowlessImpl<JKVAudioOutputCtrl>,
      public IOleInPlaceActiveObjectImpl<JKVAudioOutputCtrl>,
      public IViewObjectExImpl<JKVAudioOutputCtrl>,
      public IOleControlImpl<JKVAudioOutputCtrl>,
      public IQuickActivateImpl<JKVAudioOutputCtrl>,
      public IDataObjectImpl<JKVAudioOutputCtrl>,
      public ISpecifyPropertyPagesImpl<JKVAudioOutputCtrl>,
      public IPersistStreamInitImpl<JKVAudioOutputCtrl>,
      public IPersistStorageImpl<JKVAudioOutputCtrl>,
      public ISupportErrorInfoImpl<&IID_IKVAudioOutputCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVAudioOutputCtrl, &DIID__IKVAudioOutputCtrlEvents, &LIBID_SONARLib>,
      public IConnectionPointContainerImpl<JKVAudioOutputCtrl>,
      public CProxy__IKVAudioOutputCtrlEvents<JKVAudioOutputCtrl>,
      public IPropertyNotifySinkCP<JKVAudioOutputCtrl>,
      public IObjectSafetyImpl<JKVAudioOutputCtrl,
                               INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public AudioOutputGroupNotify {
 public:
  template <const IID& iid, class Face>
  using E = kvcom::ComEntry<iid, Face>;
  using ComMap = kvcom::ComMap<
      E<IID_IKVAudioOutputCtrl, IKVAudioOutputCtrl>, E<IID_IDispatch, IKVAudioOutputCtrl>,
      E<IID_IViewObjectEx, IViewObjectEx>, E<IID_IViewObject2, IViewObjectEx>, E<IID_IViewObject, IViewObjectEx>,
      E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>, E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
      E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>, E<IID_IPersist, IPersistStreamInit>,
      E<IID_ISupportErrorInfo, ISupportErrorInfo>, E<IID_IConnectionPointContainer, IConnectionPointContainer>,
      E<IID_ISpecifyPropertyPages, ISpecifyPropertyPages>, E<IID_IQuickActivate, IQuickActivate>,
      E<IID_IPersistStorage, IPersistStorage>, E<IID_IDataObject, IDataObject>,
      E<IID_IProvideClassInfo, IProvideClassInfo2>, E<IID_IProvideClassInfo2, IProvideClassInfo2>,
      E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVAudioOutputCtrlEvents<JKVAudioOutputCtrl>,
                                                       IPropertyNotifySinkCP<JKVAudioOutputCtrl>>;

  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap() {
    static constexpr kvcom::PropertyMapEntry map[] = {kvcom::extentWidthProperty<JKVAudioOutputCtrl>(),
                                                      kvcom::extentHeightProperty<JKVAudioOutputCtrl>(),
                                                      kvcom::dispatchProperty(u"Server", 1),
                                                      kvcom::dispatchProperty(u"Port", 2),
                                                      kvcom::dispatchProperty(u"TimeOut", 4),
                                                      kvcom::dispatchProperty(u"Blocking", 3)};
    return map;
  }

  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  // Windowed only, auto-sized, 25 x 25 pixels; creates the group with this control as its notify,
  // deleting controllers while this thread's messages are retrieved (runRetrievingMessages).
  JKVAudioOutputCtrl();
  // Deletes the group while this thread's messages are retrieved (events in flight end).
  ~JKVAudioOutputCtrl() override;

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }
  HRESULT OnDraw(ATL_DRAWINFO& info);

  void linkUp(const char* name) override;
  void linkDown(const char* name, JError* error) override;

  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE Rehash(BSTR Name, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) override;
  HRESULT STDMETHODCALLTYPE SetFileSource(BSTR FileSource) override;
  HRESULT STDMETHODCALLTYPE SetHardSource(LONG CardNumber, BSTR Connector, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE SetParams(BSTR Params) override;
  HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR Parameter, BSTR Params, LONG* Value) override;
  HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR Parameter, BSTR Params, LONG* Value) override;
  HRESULT STDMETHODCALLTYPE SetNetSource(BSTR Proto, BSTR Host, LONG Port, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE OpenLocalAAM(LONG Port, BSTR Connector, LONG Board, LONG TargetRate, BSTR Id,
                                         LONG* Result) override;
  HRESULT STDMETHODCALLTYPE CloseLocalAAM() override;
  HRESULT STDMETHODCALLTYPE get_LocalAAMPort(LONG* LocalPort) override;
  HRESULT STDMETHODCALLTYPE get_LocalAAMBoard(LONG* LocalBoard) override;
  HRESULT STDMETHODCALLTYPE AddToGroupAndConnect(LONG* Result) override;
  HRESULT STDMETHODCALLTYPE DeleteFromGroup(BSTR Name, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE GetStatusOf(BSTR Name, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE RehashGroup() override;
  HRESULT STDMETHODCALLTYPE ResetGroup() override;
  HRESULT STDMETHODCALLTYPE GetParamsOf(BSTR Name, BSTR* Params) override;
  HRESULT STDMETHODCALLTYPE SetParamsOf(BSTR Name, BSTR Params, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE ResetSource() override;
  HRESULT STDMETHODCALLTYPE SetLocalAAM_UdpConfig(LONG Available, LONG OfInterface, LONG Precedence, LONG SourcePort,
                                                  LONG MTU, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE SetLocalAAM_AtmConfig(LONG Available, LONG Multicast, BSTR QOS, LONG OfInterface,
                                                  LONG Chunk, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE SetLocalAAM_IpmConfig(LONG Available, LONG OfInterface, LONG Precedence, BSTR Addr,
                                                  LONG Port, LONG TTL, LONG MTU, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE StreamFiles(BSTR Files, LONG Looping, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE StreamMic(LONG* Result) override;
  HRESULT STDMETHODCALLTYPE GetStatOf(BSTR bstrName, BSTR* Params) override;
  HRESULT STDMETHODCALLTYPE FlushGroup() override;
  HRESULT STDMETHODCALLTYPE ExtractString(BSTR Parameter, BSTR Params, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR Parameter, BSTR Params, double* Value) override;

 private:
  std::unique_ptr<AudioOutputControllerGroup> group;
};
