// JKVMonitorManagerCtrl2.h - the control class of KVMonitorManagerCtrl2: a windowed control that
// drives one monitor-wall output through its MonitorController2.
//
// The control draws nothing; its window is a visible child of 25 by 25 pixels that sizes itself.
// Every member returns S_OK and forwards to the controller; results travel in the out arguments
// (-1 not set up or failed, -2 link not up, -3 remote error or no status). Texts cross to the
// controller as UTF-8 (a null BSTR is empty), except the UTF-16 texts of AddSourceOSD3,
// SetOSDFormat and AddSourceOSDAtIndex. The members of the version-1 interface keep their names
// and dispids; most only log that they are deprecated (JKVMonitorManagerCtrl2Compat.cpp).
// A member that calls another member calls it through the interface directly, so the inner call
// is not logged by the dispatch.
//
// Link events: a link coming up fires LinkUp then Connect, a link going down LinkDown then
// TimedOut, on the controller's queue thread (RPCControlLinkSink.h). The event-logging sink is
// advised as the last step of the final construction and unadvised at the final release.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces. The events are fired from the
// controller's queue thread through the global interface table.
#pragma once

#include <memory>

#include "common/IKVControlEventsLog.h"
#include "common/IKVDispatchImpl.h"
#include "common/RPCControlLinkSink.h"
#include "controls/MonitorManagerCtrl/internal/MonitorController2.h"
#include "kvactivexctrl/kvmonitorcontroller/CProxy__IKVMonitorManagerCtrl2Events.h"
#include "kvactivexctrl/kvmonitorcontroller/IKVMonitorManagerCtrl2.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

class JKVMonitorManagerCtrl2
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVMonitorManagerCtrl2, IKVMonitorManagerCtrl2, &IID_IKVMonitorManagerCtrl2,
                             &LIBID_MOSAICLib>,
      public IKVControlEventsLog<JKVMonitorManagerCtrl2, &DIID__IKVMonitorManagerCtrl2Events, &LIBID_MOSAICLib>,
      public CComCoClass<JKVMonitorManagerCtrl2, &CLSID_KVMonitorManagerCtrl2>,
      public CComControl<JKVMonitorManagerCtrl2>,
      public IOleObjectImpl<JKVMonitorManagerCtrl2>,
      public IOleInPlaceObjectWindowlessImpl<JKVMonitorManagerCtrl2>,
      public IOleInPlaceActiveObjectImpl<JKVMonitorManagerCtrl2>,
      public IViewObjectExImpl<JKVMonitorManagerCtrl2>,
      public IOleControlImpl<JKVMonitorManagerCtrl2>,
      public IQuickActivateImpl<JKVMonitorManagerCtrl2>,
      public IDataObjectImpl<JKVMonitorManagerCtrl2>,
      public IPersistStreamInitImpl<JKVMonitorManagerCtrl2>,
      public IPersistPropertyBagImpl<JKVMonitorManagerCtrl2>,
      public IPersistStorageImpl<JKVMonitorManagerCtrl2>,
      public IProvideClassInfo2Impl<&CLSID_KVMonitorManagerCtrl2, &DIID__IKVMonitorManagerCtrl2Events,
                                    &LIBID_MOSAICLib>,
      public CProxy__IKVMonitorManagerCtrl2Events<JKVMonitorManagerCtrl2>,
      public IPropertyNotifySinkCP<JKVMonitorManagerCtrl2>,
      public IConnectionPointContainerImpl<JKVMonitorManagerCtrl2>,
      public IObjectSafetyImpl<JKVMonitorManagerCtrl2,
                               INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public RPCControlLinkSink<JKVMonitorManagerCtrl2> {
 public:
  template <const IID& iid, class I>
  using E = kvcom::ComEntry<iid, I>;
  using ComMap = kvcom::ComMap<
      E<IID_IKVMonitorManagerCtrl2, IKVMonitorManagerCtrl2>, E<IID_IDispatch, IKVMonitorManagerCtrl2>,
      E<IID_IViewObjectEx, IViewObjectEx>, E<IID_IViewObject2, IViewObjectEx>, E<IID_IViewObject, IViewObjectEx>,
      E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>, E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
      E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>, E<IID_IPersist, IPersistStreamInit>,
      E<IID_IPersistPropertyBag, IPersistPropertyBag>, E<IID_IPersistStorage, IPersistStorage>,
      E<IID_IQuickActivate, IQuickActivate>, E<IID_IDataObject, IDataObject>,
      E<IID_IConnectionPointContainer, IConnectionPointContainer>, E<IID_IProvideClassInfo, IProvideClassInfo2>,
      E<IID_IProvideClassInfo2, IProvideClassInfo2>, E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVMonitorManagerCtrl2Events<JKVMonitorManagerCtrl2>,
                                                       IPropertyNotifySinkCP<JKVMonitorManagerCtrl2>>;

  // The extent only: the control has no persistent property of its own.
  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap();
  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  // Creates the controller (host "localhost", port 31337, time-out 2500 ms) and starts Windows
  // Sockets; a failure of either is logged ("Exception CATCH") and construction goes on.
  JKVMonitorManagerCtrl2();
  // Deletes the controller while this thread keeps retrieving messages (RPCControlTeardown.h)
  // and ends the start of Windows Sockets.
  ~JKVMonitorManagerCtrl2() override;

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }

  // The link sink's reports (RPCControlLinkSink.h).
  void onLinkUp();
  void onLinkDown(BSTR text);

  // Shared connection members (RPCControlMembers.h).
  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE Connect(SHORT* pnResult) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE Rehash() override;
  HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR bstrParameter, BSTR bstrParams, LONG* plValue) override;
  HRESULT STDMETHODCALLTYPE ExtractString(BSTR bstrParameter, BSTR bstrParams, BSTR* pbstrValue) override;
  HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR bstrParameter, BSTR bstrParams, LONG* pbValue) override;
  HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR bstrParameter, BSTR bstrParams, float* pfValue) override;
  HRESULT STDMETHODCALLTYPE GetId(LONG* plId) override;

  // Version-1 members (JKVMonitorManagerCtrl2Compat.cpp).
  HRESULT STDMETHODCALLTYPE AddSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                      LONG lPort, SHORT* pnRet) override;
  HRESULT STDMETHODCALLTYPE SetSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                      LONG lPort, SHORT* pnRet) override;
  HRESULT STDMETHODCALLTYPE ResetCard(SHORT nCard, SHORT* pnRet) override;
  HRESULT STDMETHODCALLTYPE GetCardsCount(SHORT* pnCount) override;
  HRESULT STDMETHODCALLTYPE GetSourcesList(SHORT nCard, SHORT* pnRet) override;
  HRESULT STDMETHODCALLTYPE SaveConfig(BSTR bstrName, SHORT* pnRet) override;
  HRESULT STDMETHODCALLTYPE LoadConfig(BSTR bstrName, SHORT* pnRet) override;
  HRESULT STDMETHODCALLTYPE GetConfigsList(BSTR* pbstrCfgs) override;
  HRESULT STDMETHODCALLTYPE GetLastError(LONG* plLastError) override;
  HRESULT STDMETHODCALLTYPE SetLastError(LONG lLastError) override;
  HRESULT STDMETHODCALLTYPE GetOSD(SHORT nCard, BSTR* pbstrOSD) override;
  HRESULT STDMETHODCALLTYPE SetOSD(SHORT nCard, LONG lXPos, LONG lYPos, SHORT lfR, SHORT lfG, SHORT lfB, SHORT lbR,
                                   SHORT lbG, SHORT lbB, BSTR bstrText, LONG* plLastError) override;
  HRESULT STDMETHODCALLTYPE SetSourceEx(SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrVideoProto,
                                        BSTR bstrVideoServer, LONG lVideoPort, BSTR bstrAudioProto,
                                        BSTR bstrAudioServer, LONG lAudioPort, SHORT* pnRet) override;
  HRESULT STDMETHODCALLTYPE ResetCardAndSetOSD(SHORT nCard, BSTR bstrText, LONG* plError) override;

  // Cycle and output members (JKVMonitorManagerCtrl2Cycle.cpp).
  HRESULT STDMETHODCALLTYPE LoadCycle(BSTR bstrCycleName) override;
  HRESULT STDMETHODCALLTYPE BeginCustomCycle(BSTR bstrCycleMode, LONG lNoAutoSwitch) override;
  HRESULT STDMETHODCALLTYPE AddSourceId(LONG lId, LONG lTimeAlive, LONG lSwitchingTime) override;
  HRESULT STDMETHODCALLTYPE AddNetworkSource(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lTimeOut, LONG lTimeAlive,
                                             LONG lSwitchingTime) override;
  HRESULT STDMETHODCALLTYPE AddHardSource(LONG lCard, LONG lVideoFormat, LONG lTimeAlive, LONG lSwitchingTime) override;
  HRESULT STDMETHODCALLTYPE AddFileSource(BSTR bstrFileName, LONG lTimeAlive, LONG lSwitchingTime) override;
  HRESULT STDMETHODCALLTYPE SetBackupSourceId(LONG lId) override;
  HRESULT STDMETHODCALLTYPE SetNetworkBackupSource(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lTimeOut,
                                                   LONG lTimeAlive, LONG lSwitchingTime) override;
  HRESULT STDMETHODCALLTYPE SetHardBackupSource(LONG lCard, LONG lVideoFormat, LONG lTimeAlive,
                                                LONG lSwitchingTime) override;
  HRESULT STDMETHODCALLTYPE SetFileBackupSource(BSTR bstrFileName, LONG lTimeAlive, LONG lSwitchingTime) override;
  HRESULT STDMETHODCALLTYPE AddSourceOSD(BSTR bstrText, LONG bAlert) override;
  HRESULT STDMETHODCALLTYPE ClearSourceOSD() override;
  HRESULT STDMETHODCALLTYPE EndCustomCycle() override;
  HRESULT STDMETHODCALLTYPE LoadCustomCycle() override;
  HRESULT STDMETHODCALLTYPE SaveCycle(BSTR bstrCycleName, LONG lAsDefault) override;
  HRESULT STDMETHODCALLTYPE AddSourceOSDEx(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lTextFlags) override;
  HRESULT STDMETHODCALLTYPE AddSourceOSD2(BSTR bstrText, LONG bAlert, LONG lTextSize) override;
  HRESULT STDMETHODCALLTYPE AddSourceOSDEx2(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lTextFlags,
                                            LONG lTextSize) override;
  HRESULT STDMETHODCALLTYPE AddSourceOSD3(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lBackgroundColor,
                                          LONG lTextSize, LONG* plResult) override;
  HRESULT STDMETHODCALLTYPE AddHardSourceEx(LONG lCard, BSTR bstrVideoFormat, LONG lTimeAlive,
                                            LONG lSwitchingTime) override;
  HRESULT STDMETHODCALLTYPE SetDynamicOSD(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lPriorityThreshold,
                                          LONG lTimeOut, LONG lTimeAlive, LONG lSwitchingTime) override;

  // Output members (JKVMonitorManagerCtrl2Output.cpp).
  HRESULT STDMETHODCALLTYPE SetMonitorOSD(BSTR bstrOSD) override;
  HRESULT STDMETHODCALLTYPE ResetMonitor() override;
  HRESULT STDMETHODCALLTYPE GetStat(BSTR* pbstrStat) override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Resume() override;
  HRESULT STDMETHODCALLTYPE SetOSDFormat(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lBackgroundColor,
                                         LONG lTextSize, LONG* plResult) override;
  HRESULT STDMETHODCALLTYPE GetNumberOfCycleItems(LONG* plNumberOfCycleItems) override;
  HRESULT STDMETHODCALLTYPE SwitchToSource(LONG lSourceIndex, LONG bBlocking, LONG* plStatus) override;
  HRESULT STDMETHODCALLTYPE SwitchToPreviousSource(LONG bBlocking, LONG* plStatus) override;
  HRESULT STDMETHODCALLTYPE SwitchToNextSource(LONG bBlocking, LONG* plStatus) override;
  HRESULT STDMETHODCALLTYPE GetCycleItemInfo(LONG lSourceIndex, BSTR* pbstrCycleItem) override;
  HRESULT STDMETHODCALLTYPE ClearSourceOSDAtIndex(LONG lSourceIndex, LONG bMainSource, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE AddSourceOSDAtIndex(LONG lSourceIndex, LONG bMainSource, LONG lX, LONG lY, BSTR bstrText,
                                                LONG lTextColor, LONG lBackColor, LONG lBackTransparency,
                                                LONG lTextSize, LONG* plError) override;

 private:
  // The reset step of ResetCard and ResetMonitor: resetCard unless Status is 0.
  void resetOutput();
  // The places and colour choices a positioned text accepts: x 0-2, y 0-100, colours 0-2.
  static bool placementInRange(LONG x, LONG y, LONG textColor, LONG backColor);

  std::unique_ptr<MonitorController2> controller;  // null only when creating it failed
  bool winsockStarted = false;
};
