// JKVMonitorManagerCtrl.h - the control class of KVMonitorManagerCtrl: the version-1 monitor
// manager control, which drives a monitor wall over the version-1 text protocol
// (MonitorController.h).
//
// The host sets Server and Port and calls Connect: with Blocking set the connect runs in the
// caller's thread; otherwise on a connect worker (JConnectThread.h) whose outcome reaches the
// control's hidden window, so that Connect and TimedOut(1) fire on the thread that created the
// control. While connected, a keep-alive worker (JTimerThread.h) pings every 20 seconds unless
// the host made more than 4 requests meanwhile, and reports the link lost after two unanswered
// pings in a row. Every member returns S_OK; outcomes are the result values and the last error
// (KVErrorCodes.h). A socket failure inside a request tears the link down (TimedOut(2)); there is
// no automatic reconnection. Requests refused for their arguments or the link state send nothing.
// Texts are converted to the system's 8-bit code page; a text holding '$' (and a name or server
// holding ':', ',' or '|') is refused, as is a Server longer than 255 characters.
// The control is always windowed, keeps its natural size of 25 by 25 pixels against the
// container, and paints its picture (MosaicPicture.h) stretched over its rectangle.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it, which also runs the hidden window's messages. controlLock (re-entrant) serialises the
// members, the window messages and the keep-alive ping, and guards every use of the client;
// events are fired with the lock released.
#pragma once

#include <span>
#include <string>

#include "common/IKVControlEventsLog.h"
#include "common/IKVDispatchImpl.h"
#include "kvactivexctrl/kvmonitorcontroller/CProxy__IKVMonitorManagerCtrlEvents.h"
#include "kvactivexctrl/kvmonitorcontroller/IKVMonitorManagerCtrl.h"
#include "kvactivexctrl/kvmonitorcontroller/JConnectThread.h"
#include "kvactivexctrl/kvmonitorcontroller/JTimerThread.h"
#include "kvactivexctrl/pictor/JInvisibleWindow.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jcontainers/JVector.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

class JError;

class JKVMonitorManagerCtrl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVMonitorManagerCtrl, IKVMonitorManagerCtrl, &IID_IKVMonitorManagerCtrl,
                             &LIBID_MOSAICLib>,
      public IKVControlEventsLog<JKVMonitorManagerCtrl, &DIID__IKVMonitorManagerCtrlEvents, &LIBID_MOSAICLib>,
      public CComCoClass<JKVMonitorManagerCtrl, &CLSID_KVMonitorManagerCtrl>,
      public CComControl<JKVMonitorManagerCtrl>,
      public IPersistStreamInitImpl<JKVMonitorManagerCtrl>,
      public IOleControlImpl<JKVMonitorManagerCtrl>,
      public IOleObjectImpl<JKVMonitorManagerCtrl>,
      public IOleInPlaceActiveObjectImpl<JKVMonitorManagerCtrl>,
      public IViewObjectExImpl<JKVMonitorManagerCtrl>,
      public IOleInPlaceObjectWindowlessImpl<JKVMonitorManagerCtrl>,
      public ISupportErrorInfoImpl<&IID_IKVMonitorManagerCtrl>,
      public IConnectionPointContainerImpl<JKVMonitorManagerCtrl>,
      public IPersistStorageImpl<JKVMonitorManagerCtrl>,
      public ISpecifyPropertyPagesImpl<JKVMonitorManagerCtrl>,
      public IQuickActivateImpl<JKVMonitorManagerCtrl>,
      public IDataObjectImpl<JKVMonitorManagerCtrl>,
      public IProvideClassInfo2Impl<&CLSID_KVMonitorManagerCtrl, &DIID__IKVMonitorManagerCtrlEvents, &LIBID_MOSAICLib>,
      public IPropertyNotifySinkCP<JKVMonitorManagerCtrl>,
      public IPersistPropertyBagImpl<JKVMonitorManagerCtrl>,
      public IObjectSafetyImpl<JKVMonitorManagerCtrl,
                               INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public CProxy__IKVMonitorManagerCtrlEvents<JKVMonitorManagerCtrl>,
      public JInvisibleWindow,
      private JTimerThread::Owner {
 public:
  template <const IID& iid, class I>
  using E = kvcom::ComEntry<iid, I>;
  using ComMap = kvcom::ComMap<
      E<IID_IKVMonitorManagerCtrl, IKVMonitorManagerCtrl>, E<IID_IDispatch, IKVMonitorManagerCtrl>,
      E<IID_IViewObjectEx, IViewObjectEx>, E<IID_IViewObject2, IViewObjectEx>, E<IID_IViewObject, IViewObjectEx>,
      E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>, E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
      E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
      E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>, E<IID_IPersist, IPersistStreamInit>,
      E<IID_ISupportErrorInfo, ISupportErrorInfo>, E<IID_IConnectionPointContainer, IConnectionPointContainer>,
      E<IID_ISpecifyPropertyPages, ISpecifyPropertyPages>, E<IID_IQuickActivate, IQuickActivate>,
      E<IID_IPersistStorage, IPersistStorage>, E<IID_IDataObject, IDataObject>,
      E<IID_IProvideClassInfo, IProvideClassInfo2>, E<IID_IProvideClassInfo2, IProvideClassInfo2>,
      E<IID_IPersistPropertyBag, IPersistPropertyBag>, E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVMonitorManagerCtrlEvents<JKVMonitorManagerCtrl>,
                                                       IPropertyNotifySinkCP<JKVMonitorManagerCtrl>>;

  static constexpr LONG kMinimumTimeOutMs = 2000;

  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap();
  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);
  // The network error number (202 to 218) of a socket failure code (0x40000000 | error).
  static int32_t mapSocketError(uint32_t code);

  // Sets the defaults, starts Windows Sockets and creates the hidden window in this thread.
  JKVMonitorManagerCtrl();
  // Destroys the hidden window, disconnects, and waits for every connect still running.
  ~JKVMonitorManagerCtrl() override;

  HRESULT FinalConstruct();
  void FinalRelease();
  // Paints the control's picture (MosaicPicture.h) stretched over the whole of its bounds.
  HRESULT OnDraw(ATL_DRAWINFO& di);

  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE Connect(SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE AddSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                      LONG lPort, SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE SetSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                      LONG lPort, SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE ResetCard(SHORT nCard, SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE GetCardsCount(SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE GetSourcesList(SHORT nCard, SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE SaveConfig(BSTR bstrName, SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE LoadConfig(BSTR bstrName, SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE GetConfigsList(BSTR* pResult) override;
  HRESULT STDMETHODCALLTYPE GetLastError(LONG* pResult) override;
  HRESULT STDMETHODCALLTYPE SetLastError(LONG lLastError) override;
  HRESULT STDMETHODCALLTYPE GetOSD(SHORT nCard, BSTR* pResult) override;
  HRESULT STDMETHODCALLTYPE SetOSD(SHORT nCard, LONG lXPos, LONG lYPos, SHORT lfR, SHORT lfG, SHORT lfB, SHORT lbR,
                                   SHORT lbG, SHORT lbB, BSTR bstrText, LONG* pResult) override;
  HRESULT STDMETHODCALLTYPE SetSourceEx(SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrVideoProto,
                                        BSTR bstrVideoServer, LONG lVideoPort, BSTR bstrAudioProto,
                                        BSTR bstrAudioServer, LONG lAudioPort, SHORT* pResult) override;
  HRESULT STDMETHODCALLTYPE ResetCardAndSetOSD(SHORT nCard, BSTR bstrText, LONG* pResult) override;

  // The hidden window's messages: WM_USER+1 and +2 (a connect worker's outcome, taken from the
  // worker itself), WM_USER+3 (the link is lost). Returns 1 for these, 0 for any other message.
  BOOL onConnectResult(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  BOOL messageHook(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // How a request's client failure reaches the link.
  enum class LossReport { Synchronous, ByMessage };

  // Status check of a request under the lock: 0 when connected, else the refusal's error code.
  int32_t refusalForStatus() const;
  // True when `card` lies in 1..cardsCount.
  bool cardInRange(int card) const;
  // Handles a JError thrown by the client inside a request (the lock held): logs and deletes it
  // and returns the mapped code. A text error "invalid params" keeps the link and gives
  // KVERR_INVALIDPARAMS; any other failure treats the link as lost: synchronously (the link is
  // torn down and *lost set, so that the member fires TimedOut(2) after releasing the lock) or
  // by posting WM_USER+3.
  int32_t requestFailed(JError* error, LossReport report, bool* lost, bool keepsLastError);
  // Tear-down of the link, the lock held: keep-alive deleted, client cleared, workers pruned,
  // status 0. The caller fires TimedOut(2) after releasing the lock.
  void tearDownLink();
  void startBackgroundConnect(const std::string& host);
  // Creates the keep-alive worker; a failure to start it is logged and leaves none.
  void startKeepAlive();
  void pruneConnectThreads(bool force);
  bool isConnectWorker(const JConnectThread* worker);

  bool tryLockControl() override;
  void unlockControl() override;
  int32_t requestsMade() override;
  void pingServer() override;
  void keepAliveFailed() override;

  int32_t lastError = 0;
  int32_t timeOut = 5000;
  int32_t cardsCount = -1;
  int32_t port = -1;
  BSTR server = nullptr;
  int32_t blocking = 0;
  int32_t status = 0;
  JMutex controlLock;
  int32_t requestCount = 0;
  JTimerThread* keepAlive = nullptr;
  MonitorController* client = nullptr;
  JVector<JConnectThread> connectWorkers;
  bool winsockStarted = false;
};
