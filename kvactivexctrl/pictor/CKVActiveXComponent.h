// CKVActiveXComponent.h - the display control KVActiveXComponent: its COM bases, its state, its
// window's message map and every member of IKVActiveXComponent.
//
// The control shows the video of the active entry of its source list in its window. The host
// adds sources by address, activates one and starts it; worker threads (connects, link watches,
// the widget's threads) never fire events: they post private window messages to the control
// window (or to the hidden window while the control has none), or post errors to the mailbox
// (CKVError) whose thread turns them into window messages, and the control fires Connect, Error
// and Eof on the host's thread. Every member returns S_OK and reports its outcome in its out
// value, or in `lastError` when the out value is a measurement.
//
// The members are implemented one topic per file: CKVActiveXComponent.cpp (object, window,
// persistence), _Input.cpp (input events, dropped files), _Sources.cpp, _Run.cpp, _Playback.cpp,
// _Settings.cpp, _Info.cpp, _FullScreen.cpp, _Recording.cpp, _Board.cpp. Each topic's private
// helpers and fields go in its marked section below; the fields of the control's state table
// are shared by all topics.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; every member, handler and field runs there, except errorThreadRun (the mailbox thread,
// which touches no field but `errorWindow` and only posts messages) and the mailbox's post,
// which the link watch threads call.
#pragma once

#include <atomic>
#include <deque>

#include "common/IKVControlEventsLog.h"
#include "common/KVCStockPropImpl.h"
#include "kvactivexctrl/pictor/CProxy__IKVActiveXComponentEvents.h"
#include "kvactivexctrl/pictor/IKVActiveXComponent.h"
#include "kvactivexctrl/pictor/JInvisibleWindow.h"
#include "kvactivexctrl/pictor/internal/base/CKVError.h"
#include "kvapi/kvutils/jcontainers/JVector.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

class CAVSource;
class CASource;
class CAVSourceList;
class CSource;
class CVSource;
class CRecordingList;
class Decoder;
class JKorvaWidget;
class JPlayBack;
class JStream;
class KVBoardList;
class OsdWindow;
class SoftSucker;

// The picture painted while no video shows: the Picture property's bitmap (owned by the
// picture, never deleted by the control) or one the control loaded itself.
struct BackgroundBitmap {
  HBITMAP handle = 0;
  bool ownedByPicture = false;
  int height = 0;
  int width = 0;
};

// Private window messages of the control window and of its hidden window. wParam and lParam are
// (error number, source id) but for kConnectedMessage (part type, source id) and
// kEndOfFileMessage (0, the end-of-file flag of the part whose file ended).
inline constexpr UINT kIgnoredMessage = WM_USER + 2;
inline constexpr UINT kSourceErrorMessage = WM_USER + 3;
inline constexpr UINT kAudioErrorMessage = WM_USER + 4;
inline constexpr UINT kVideoErrorMessage = WM_USER + 5;
inline constexpr UINT kConnectedMessage = WM_USER + 6;
inline constexpr UINT kEndOfFileMessage = WM_USER + 8;
inline constexpr UINT kWatchTimeoutMessage = WM_USER + 9;
// Posted by the error thread for a lost network audio link (lParam the source id): the host's
// thread drops the part, which the error thread may not touch, then reports Error(218, id, 1).
inline constexpr UINT kAudioLostMessage = WM_USER + 10;
// Sent by the control to the full-screen window, lParam the control: attach and detach.
inline constexpr UINT kFullScreenAttachMessage = WM_USER + 1;
inline constexpr UINT kFullScreenDetachMessage = WM_USER + 7;

class CKVActiveXComponent
    : public CComObjectRootEx<CComSingleThreadModel>,
      public KVCStockPropImpl<CKVActiveXComponent, IKVActiveXComponent, &IID_IKVActiveXComponent, &LIBID_PICTORLib>,
      public IKVControlEventsLog<CKVActiveXComponent, &DIID__IKVActiveXComponentEvents, &LIBID_PICTORLib>,
      public CComCoClass<CKVActiveXComponent, &CLSID_KVActiveXComponent>,
      public CComControl<CKVActiveXComponent>,
      public IPersistStreamInitImpl<CKVActiveXComponent>,
      public IOleControlImpl<CKVActiveXComponent>,
      public IOleObjectImpl<CKVActiveXComponent>,
      public IOleInPlaceActiveObjectImpl<CKVActiveXComponent>,
      public IViewObjectExImpl<CKVActiveXComponent>,
      public IOleInPlaceObjectWindowlessImpl<CKVActiveXComponent>,
      public IPersistStorageImpl<CKVActiveXComponent>,
      public ISpecifyPropertyPagesImpl<CKVActiveXComponent>,
      public IQuickActivateImpl<CKVActiveXComponent>,
      public IDataObjectImpl<CKVActiveXComponent>,
      public IProvideClassInfo2Impl<&CLSID_KVActiveXComponent, &DIID__IKVActiveXComponentEvents, &LIBID_PICTORLib>,
      public CProxy__IKVActiveXComponentEvents<CKVActiveXComponent>,
      public IConnectionPointContainerImpl<CKVActiveXComponent>,
      public IPropertyNotifySinkCP<CKVActiveXComponent>,
      public IPersistPropertyBagImpl<CKVActiveXComponent>,
      public IObjectSafetyImpl<CKVActiveXComponent,
                               INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public CKVError,
      public JInvisibleWindow {
 public:
  template <const IID& iid, class I>
  using E = kvcom::ComEntry<iid, I>;
  using ComMap =
      kvcom::ComMap<E<IID_IKVActiveXComponent, IKVActiveXComponent>, E<IID_IDispatch, IKVActiveXComponent>,
                    E<IID_IViewObjectEx, IViewObjectEx>, E<IID_IViewObject2, IViewObjectEx>,
                    E<IID_IViewObject, IViewObjectEx>, E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
                    E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>,
                    E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
                    E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
                    E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>,
                    E<IID_IPersist, IPersistStreamInit>, E<IID_IConnectionPointContainer, IConnectionPointContainer>,
                    E<IID_ISpecifyPropertyPages, ISpecifyPropertyPages>, E<IID_IQuickActivate, IQuickActivate>,
                    E<IID_IPersistStorage, IPersistStorage>, E<IID_IPersistPropertyBag, IPersistPropertyBag>,
                    E<IID_IDataObject, IDataObject>, E<IID_IProvideClassInfo, IProvideClassInfo2>,
                    E<IID_IProvideClassInfo2, IProvideClassInfo2>, E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy__IKVActiveXComponentEvents<CKVActiveXComponent>,
                                                       IPropertyNotifySinkCP<CKVActiveXComponent>>;

  // _cx, _cy, AutoSize, Picture, DecoderSize, BackColor, VideoMode, VideoZoom, DecoderParity,
  // DecoderColorMode, DecoderMode: loading puts DecoderMode last, after the settings it uses.
  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap();
  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  CKVActiveXComponent();
  ~CKVActiveXComponent() override;

  // Always S_OK; a failed start of the error thread is logged and the control lives on without it.
  HRESULT FinalConstruct();
  void FinalRelease();

  // The message map (CKVActiveXComponent.cpp); every handler marks its message handled, result 0.
  BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD map);
  HRESULT OnDraw(ATL_DRAWINFO& info);

  // IPersistStreamInit and IPersistPropertyBag: in run mode re-applies DecoderSize, VideoZoom
  // and DecoderMode through their setters.
  HRESULT STDMETHODCALLTYPE InitNew() override;
  using IPersistStorageImpl<CKVActiveXComponent>::InitNew;
  // Writes the current DecoderMode into a bag that lacks it, then loads the property map.
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  using IPersistStreamInitImpl<CKVActiveXComponent>::Load;
  using IPersistStorageImpl<CKVActiveXComponent>::Load;
  // IOleControl: the member FreezeEvents.
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

  // The container's ambient UserMode; false without a client site or an answer.
  bool isUserMode();

  // --- IKVActiveXComponent, by topic file ---
  // CKVActiveXComponent.cpp, CKVActiveXComponent_Input.cpp (ctl); AutoSize comes from KVCStockPropImpl
  HRESULT STDMETHODCALLTYPE Refresh() override;
  HRESULT STDMETHODCALLTYPE FreezeEvents(LONG bFreeze, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE ShowCursor(LONG bShow) override;
  HRESULT STDMETHODCALLTYPE DragAcceptFiles(LONG bAccept, LONG* pWasAccepted) override;
  HRESULT STDMETHODCALLTYPE GetErrorText(LONG lErrorCode, BSTR* pbstrText) override;
  // CKVActiveXComponent_Sources.cpp (sources)
  HRESULT STDMETHODCALLTYPE AddSource(BSTR bstrURL, LONG* plSourceId) override;
  HRESULT STDMETHODCALLTYPE RemoveSourceId(LONG lSourceId, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE NextSource(LONG* plSourceId) override;
  HRESULT STDMETHODCALLTYPE PreviousSource(LONG* plSourceId) override;
  HRESULT STDMETHODCALLTYPE GetSourceType(LONG lSourceId, SHORT* psType) override;
  HRESULT STDMETHODCALLTYPE GetActiveSourceId(LONG* plSourceId) override;
  HRESULT STDMETHODCALLTYPE SetActiveSourceId(LONG newVal, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE GetSourceURL(LONG lSourceId, BSTR* pbstrURL) override;
  HRESULT STDMETHODCALLTYPE IsValidId(LONG lSourceId, LONG* plValid) override;
  HRESULT STDMETHODCALLTYPE EnumSourcesIdsBegin(LONG* plCount) override;
  HRESULT STDMETHODCALLTYPE EnumSourcesIdsNext(LONG* plSourceId) override;
  HRESULT STDMETHODCALLTYPE EnumSourcesIdsEnd() override;
  // CKVActiveXComponent_Run.cpp (net)
  HRESULT STDMETHODCALLTYPE AttachSoundSourceId(LONG lVideoSourceId, LONG lSoundSourceId, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE DetachSoundSourceId(LONG lVideoSourceId, LONG lSoundSourceId, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE ConnectId(LONG lSourceId, SHORT sType, LONG bBlocking, LONG lTimeOut,
                                      LONG* plError) override;
  HRESULT STDMETHODCALLTYPE DisconnectId(LONG lSourceId, SHORT sType, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE Resume(SHORT sType, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE Pause(SHORT sType, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE Start(SHORT sType, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE Stop(SHORT sType, LONG* plError) override;
  // CKVActiveXComponent_Playback.cpp (net)
  HRESULT STDMETHODCALLTYPE GetTotalFrames(LONG* plFrames) override;
  HRESULT STDMETHODCALLTYPE GetTotalTime(float* pfTime) override;
  HRESULT STDMETHODCALLTYPE SeekFrame(LONG lFrame, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE SeekTime(float fTime, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE Loop(LONG bLoop) override;
  HRESULT STDMETHODCALLTYPE GetFrame(LONG* plFrame) override;
  HRESULT STDMETHODCALLTYPE GetTime(float* pfTime) override;
  HRESULT STDMETHODCALLTYPE SetRate(float fRate, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE Synchronize(LONG bSync, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE GetTotalFramesEx(LONG lSourceId, LONG* plFrames) override;
  HRESULT STDMETHODCALLTYPE GetTotalTimeEx(LONG lSourceId, float* pfTime) override;
  HRESULT STDMETHODCALLTYPE IsLooping(LONG* pbLooping) override;
  // CKVActiveXComponent_Settings.cpp (settings)
  HRESULT STDMETHODCALLTYPE get_DecoderSize(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_DecoderSize(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_VideoZoom(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_VideoZoom(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_VideoMode(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_VideoMode(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_DecoderMode(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_DecoderMode(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_DecoderColorMode(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_DecoderColorMode(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR newVal) override;
  HRESULT STDMETHODCALLTYPE get_DecoderParity(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_DecoderParity(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE Zoom(float fScale, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE CenterZoom(LONG* plError) override;
  HRESULT STDMETHODCALLTYPE MoveZoom(LONG lxPos, LONG lyPos, LONG* plError) override;
  // CKVActiveXComponent_Info.cpp (settings)
  HRESULT STDMETHODCALLTYPE get_Running(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_VideoWidth(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_VideoHeight(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE GetInfo(BSTR bstrCommand, LONG* psInfo) override;
  HRESULT STDMETHODCALLTYPE LoadWinSock2() override;
  HRESULT STDMETHODCALLTYPE UnloadWinSock2() override;
  HRESULT STDMETHODCALLTYPE GetDC(LONG* plDC) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(LONG lDC, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE GetFPS(LONG lSourceId, SHORT* psFPS) override;
  HRESULT STDMETHODCALLTYPE GetRealFPS(float* pfFPS) override;
  HRESULT STDMETHODCALLTYPE GetFramesLost(LONG* plFramesLost) override;
  HRESULT STDMETHODCALLTYPE GetLastError(LONG* plLastError) override;
  HRESULT STDMETHODCALLTYPE SetLastError(LONG lLastError) override;
  HRESULT STDMETHODCALLTYPE IsConnected(LONG lSourceId, SHORT* piConnected) override;
  HRESULT STDMETHODCALLTYPE IsFullScreen(SHORT* psFullScreen) override;
  HRESULT STDMETHODCALLTYPE IsAttached(LONG lSourceId, LONG* plAttached) override;
  HRESULT STDMETHODCALLTYPE GetRate(LONG* plRate) override;
  HRESULT STDMETHODCALLTYPE GetSourceCategory(SHORT sType, LONG lSourceId, SHORT* psCategory) override;
  HRESULT STDMETHODCALLTYPE GetSourceProtocol(SHORT sType, LONG lSourceId, SHORT* psProtocol) override;
  HRESULT STDMETHODCALLTYPE GetSource(LONG lSourceId, SHORT sSource, LONG* plSource) override;
  HRESULT STDMETHODCALLTYPE GetAttachedCount(LONG lSourceId, LONG* plCount) override;
  HRESULT STDMETHODCALLTYPE GetVideoInfo(LONG lSourceId, SHORT* psX, SHORT* psY, SHORT* psVideoFormat, SHORT* psFPS,
                                         SHORT* psFields, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE GetVidX(LONG lSourceId, SHORT* psVidX) override;
  HRESULT STDMETHODCALLTYPE GetVidY(LONG lSourceId, SHORT* psVidY) override;
  HRESULT STDMETHODCALLTYPE GetVideoFormat(LONG lSourceId, SHORT* psVideoFormat) override;
  HRESULT STDMETHODCALLTYPE GetFields(LONG lSourceId, SHORT* psFields) override;
  HRESULT STDMETHODCALLTYPE GetSoundInfo(LONG lSourceId, LONG* plSampleRate, SHORT* psChannels, SHORT* psBitsPerSample,
                                         SHORT* psChunk, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE GetSampleRate(LONG lSourceId, LONG* plSampleRate) override;
  HRESULT STDMETHODCALLTYPE GetChannels(LONG lSourceId, SHORT* psChannels) override;
  HRESULT STDMETHODCALLTYPE GetBitsPerSample(LONG lSourceId, SHORT* psBitsPerSample) override;
  HRESULT STDMETHODCALLTYPE GetChunk(LONG lSourceId, SHORT* psChunk) override;
  HRESULT STDMETHODCALLTYPE GetRateEx(LONG lSourceId, LONG* plRate) override;
  HRESULT STDMETHODCALLTYPE GetFramesLostEx(LONG lSourceId, LONG* plFramesLost) override;
  HRESULT STDMETHODCALLTYPE GetQuality(LONG lSourceId, SHORT* psQuality) override;
  HRESULT STDMETHODCALLTYPE GetFrameSize(LONG lSourceId, SHORT* psFrameSize) override;
  HRESULT STDMETHODCALLTYPE GetMaxFrameSize(LONG lSourceId, SHORT* psMaxFrameSize) override;
  HRESULT STDMETHODCALLTYPE GetSourceURLEx(SHORT sType, LONG lSourceId, BSTR* pBSTR) override;
  HRESULT STDMETHODCALLTYPE GetSourcePort(SHORT sType, LONG lSourceId, SHORT* psPort) override;
  HRESULT STDMETHODCALLTYPE SetQuality(LONG lSourceId, SHORT nQuality, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE GetMaxRate(LONG lSourceId, LONG* plMaxRate) override;
  HRESULT STDMETHODCALLTYPE GetWindow(LONG* plWindow) override;
  // The window-object members of the OLE bases keep their name beside the automation member.
  using IOleInPlaceActiveObjectImpl<CKVActiveXComponent>::GetWindow;
  using IOleInPlaceObjectWindowlessImpl<CKVActiveXComponent>::GetWindow;
  HRESULT STDMETHODCALLTYPE GetZoom(float* pfZoom) override;
  HRESULT STDMETHODCALLTYPE SetVideoFormat(LONG lSourceId, SHORT nVf, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE SetQueue(LONG lSourceId, SHORT sType, SHORT sQueue, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE GetTemporalLevel(LONG lSourceId, SHORT* psTemporalLevel) override;
  HRESULT STDMETHODCALLTYPE GetPropertyBag(LONG lSourceId, SHORT sType, BSTR* pbstrProperties) override;
  // CKVActiveXComponent_FullScreen.cpp (settings)
  HRESULT STDMETHODCALLTYPE FullScreenOn(SHORT sMode, LONG bSync, SHORT iWidth, SHORT iHeight, SHORT iFreq,
                                         LONG* plError) override;
  HRESULT STDMETHODCALLTYPE FullScreenOff(LONG* plError) override;
  // CKVActiveXComponent_Recording.cpp (record)
  HRESULT STDMETHODCALLTYPE get_Picture(IDispatch** ppPicture) override;
  HRESULT STDMETHODCALLTYPE put_Picture(IDispatch* pPicture) override;
  HRESULT STDMETHODCALLTYPE putref_Picture(IDispatch* pPicture) override;
  HRESULT STDMETHODCALLTYPE RecordOn(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName,
                                     LONG* plError) override;
  HRESULT STDMETHODCALLTYPE RecordOff(LONG lSourceId, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE IsRecording(LONG lSourceId, SHORT* piRecording) override;
  HRESULT STDMETHODCALLTYPE GetTotalBytes(LONG lSourceId, LONG* plBytes) override;
  HRESULT STDMETHODCALLTYPE CaptureScreen(BSTR bstrPath, BSTR bstrName, BSTR bstrFormat, SHORT sQuality,
                                          LONG* plError) override;
  HRESULT STDMETHODCALLTYPE GetSkippedFields(LONG lSourceId, LONG* plVFields, LONG* plAFields, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE RecordOnEx(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName, BSTR bstrFormat,
                                       LONG* plError) override;
  HRESULT STDMETHODCALLTYPE BufferingRecordOn(LONG lSourceId, SHORT sType, double RealFPS, BSTR bstrName,
                                              BSTR bstrFormat, LONG lNBuffers, LONG lBuffersSize,
                                              LONG* plError) override;
  HRESULT STDMETHODCALLTYPE PrintScreen(LONG lDisplaySetup, BSTR bstrDocName, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE LoadPicture(BSTR bstrURL, LONG* plError) override;
  // CKVActiveXComponent_Board.cpp (record)
  HRESULT STDMETHODCALLTYPE GetKVBoards(SHORT* psNumber) override;
  HRESULT STDMETHODCALLTYPE OutputToKVBoardOn(LONG lSourceId, SHORT sNumber, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE OutputToKVBoardOff(SHORT sNumber, LONG* plSourceId) override;
  HRESULT STDMETHODCALLTYPE IsPlayingKVBoard(SHORT sNumber, LONG* plSourceId) override;
  HRESULT STDMETHODCALLTYPE OutputToKVBoardOnEx(LONG lSourceId, SHORT sNumber, SHORT nVideoFormat,
                                                LONG* plError) override;
  HRESULT STDMETHODCALLTYPE TextOut(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR BackClr, OLE_COLOR TextClr,
                                    LONG* plTextId) override;
  HRESULT STDMETHODCALLTYPE RemoveText(LONG lTextId) override;
  HRESULT STDMETHODCALLTYPE HasSync(SHORT nNumber, SHORT* pnHasSync) override;
  HRESULT STDMETHODCALLTYPE AttachSourceOsdId(LONG lVideoSourceId, LONG lOsdSourceId, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE DetachSourceOsdId(LONG lSourceId, LONG* plError) override;
  HRESULT STDMETHODCALLTYPE DisplayOsd(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR TextClr, OLE_COLOR BackClr,
                                       SHORT sAlpha, SHORT sNumber, LONG* plOsdId) override;
  HRESULT STDMETHODCALLTYPE UpdateOsd(LONG lOsdId, BSTR bstrText, OLE_COLOR TextClr, OLE_COLOR BackClr,
                                      SHORT sAlpha) override;
  HRESULT STDMETHODCALLTYPE RemoveOsd(LONG lOsdId) override;
  HRESULT STDMETHODCALLTYPE ClearOsd(SHORT sNumber) override;
  HRESULT STDMETHODCALLTYPE TextOutEx(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR BackClr, OLE_COLOR TextClr,
                                      BSTR bstrFontName, LONG lPointSize, LONG bBold, LONG bItalic, LONG bUnderline,
                                      LONG bStrikeOut, LONG* plTextId) override;

  // --- Internal operations shared between topics ---
  // Sources (CKVActiveXComponent_Sources.cpp).
  // A new unlisted entry for the UTF-8 address, or null with lastError set.
  CAVSource* openUrl(const char* address);
  // openUrl, then pushes the entry on the list; its id, or -1.
  LONG addSource(const char* address);
  // Activates `entry`; an error number (0, 5).
  LONG setActiveEntry(CAVSource* entry);
  // The entry with `sourceId`: activeEntry when the id is activeSourceId, else a search of the
  // source list; null when none.
  CAVSource* findEntry(LONG sourceId);

  // Connecting and running (CKVActiveXComponent_Run.cpp). Results are error numbers.
  LONG connectAudio(CAVSource* entry, LONG blocking, LONG timeOut);
  LONG connectVideo(CAVSource* entry, LONG blocking, LONG timeOut);
  LONG disconnectAudio(CAVSource* entry);
  LONG disconnectVideo(CAVSource* entry);
  // Drops the part (sType 1 audio, 2 video) whose network link was lost; 1 when dropped, else 0.
  int dropLostPart(SHORT sType, CAVSource* entry);
  LONG startVideoDisplay();
  void stopDisplay();
  LONG startAudioPlayback(JStream* stream);
  // WM_USER+6: the end of a background connect; fires Connect.
  void OnConnected(WPARAM partType, LPARAM sourceId);

  // File playback (CKVActiveXComponent_Playback.cpp).
  // Decodes and shows the entry's current picture once.
  void showStill(CAVSource* entry);
  // WM_USER+8: the end of a played file; fires Eof.
  void OnEndOfFile(WPARAM wParam, LPARAM eofFlag);

  // Display settings (CKVActiveXComponent_Settings.cpp).
  int resizePicture(int scale);
  void applyDecoderSize(int value);
  void rebuildDecoder(int level);
  void updateDecoderLevel(int level);
  void layoutWindow();
  void layoutFullScreen();

  // Full screen (CKVActiveXComponent_FullScreen.cpp).
  HWND createFullScreenWindow();
  static LRESULT fullScreenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Recording and pictures (CKVActiveXComponent_Recording.cpp).
  // Loads backgroundBitmap: the Picture property's bitmap, else the built-in one (360 x 288).
  void loadBackgroundBitmap();
  // The control's change notification of a property put: for Picture (-523) with a picture set,
  // reloads the background bitmap and refreshes; then notifies the property-change sinks.
  void propertyChanged(DISPID dispid);

  // --- The control's state (constructor values in CKVActiveXComponent.cpp) ---
  int decoderMode;
  int decoderSize;
  int decoderColorMode;
  int decoderParity;
  int videoZoom;
  int videoMode;
  int savedZoom;
  LONG activeSourceId;
  OLE_COLOR backColor;
  LONG lastError;
  IDispatch* picture;  // the stock Picture (an IPictureDisp), referenced, or null
  HWND fullScreenWindow;
  BackgroundBitmap backgroundBitmap;
  RECT displayRect;
  RECT fullScreenRect;
  CAVSourceList* sourceList;  // made by the constructor, deleted at WM_DESTROY
  CAVSource* activeEntry;
  bool networkLoaded;
  bool decoderPending;
  bool zoomed;
  SoftSucker* displaySucker;  // display mode 1, made in FinalConstruct
  Decoder* decoder;
  bool hasFpu;
  bool hasMmx;
  int lastVideoWidth;
  int lastVideoHeight;
  int fullVideoWidth;
  int fullVideoHeight;
  int decodedWidth;
  int decodedHeight;
  int decoderLevel;
  float zoomFactor;
  RECT sourceRect;
  RECT fullSourceRect;
  JKorvaWidget* widget;
  CRecordingList* recordingList;
  JPlayBack* playback;
  bool dragAcceptFiles;
  bool reconfiguring;
  bool cursorShown;
  LONG osCode;
  KVBoardList* boardList;  // the process's, built by the library entry; not owned
  JVector<OsdWindow> textWindows;
  std::deque<LONG> enumerationQueue;

  // --- Section of sources: private helpers and fields of CKVActiveXComponent_Sources.cpp ---
  // RemoveSourceId of one listed entry, and of every entry (-1); error numbers.
  LONG removeEntry(LONG sourceId);
  LONG removeAllEntries();
  // Undoes the entry's pairing on both sides; a partner that uses the entry's audio part (sound
  // pairing) or video part (OSD pairing) loses it, its playback and recording of it stopped.
  void unpair(CAVSource* entry);
  // NextSource (`next`) and PreviousSource: the new active id, or -1 with lastError set.
  LONG activateNeighbour(bool next);
  // decoderSize takes the value the DecoderSize getter reports.
  void takeReportedDecoderSize();
  // The widget paints the background picture.
  void paintBackgroundPicture();
  // In an overlay mode: the widget's polling stops and its overlay hides.
  void stopOverlayPolling();
  // Activation's steps: the current entry's display and audio wind down; the new entry's video
  // part is prepared and attached to the display reader (an error number: 0, 5); it is shown.
  void windDownActiveEntry();
  LONG attachVideoPart(CAVSource* entry);
  void showActiveVideo(CAVSource* entry);
  // --- end of sources ---

  // --- Section of net: private helpers and fields of CKVActiveXComponent_Run.cpp, _Playback.cpp ---
  // The window that worker threads post to: the control window, else the hidden window.
  HWND eventWindow() const;
  // The bodies of ConnectId, DisconnectId, Resume and Pause; error numbers.
  LONG connectEntry(LONG sourceId, SHORT sType, LONG blocking, LONG timeOut);
  LONG disconnectEntry(LONG sourceId, SHORT sType);
  LONG resumeEntry(SHORT sType);
  LONG pauseEntry(SHORT sType);
  // Steps 1 to 6 of connecting one part (partType 1 audio, 2 video).
  LONG connectPart(CAVSource* entry, CSource* part, SHORT partType, LONG blocking, LONG timeOut);
  // The picture-size adaptation and the parity rule of a video part being shown (activation runs
  // them too); withMirror adds Resume's even-to-odd case.
  void adaptPictureSize(CVSource* part);
  void applyParityRule(CVSource* part, bool withMirror);
  // A connected video part of the active entry goes on display: the adaptation, the parity
  // rule, the display reader on its stream and, with the show-still flag, its picture once.
  // The reader's JError* passes.
  void showVideoPart(CAVSource* entry);
  // Board outputs playing `entry` stop `side` (1 video, 2 audio).
  void stopBoardOutputs(CAVSource* entry, int32_t side);
  // Audio playback of the entry's shared file part stops.
  void stopSharedFileAudio(CAVSource* entry);
  // The running display of the active entry stops, its file part pauses, a windowed overlay polls.
  void stopActiveDisplay(CVSource* video);
  // The halves of Resume and Pause on the active entry; `checked` / `alwaysPauseFile` give the
  // forms of sType 1 and 2 (true) or of sType 3.
  LONG resumeAudio(bool checked);
  LONG resumeVideo(bool checked);
  void pauseAudio(bool alwaysPauseFile);
  void pauseVideo(bool alwaysPauseFile);
  // The entry's video part when it is a connected file part; else lastError is set (
  // `missingEntryError` without an entry, 12, 15 or 11) and null is returned.
  CVSource* connectedFilePart(CAVSource* entry, LONG missingEntryError);
  // The frame being displayed of a connected file part; -1 for a file without frames.
  int displayedFrame(CVSource* video);
  // The body of SeekFrame; the newest picture of a live part (frame -1).
  LONG seekFrame(LONG frame);
  LONG showNewestPicture(LONG frame);
  // --- end of net ---

  // --- Section of settings: private helpers and fields of _Settings.cpp, _Info.cpp, _FullScreen.cpp ---
  // The video part of activeEntry, null when none.
  CVSource* activeVideoPart() const;
  // backColor as a 0x00BBGGRR colour (0 when it cannot be translated).
  DWORD translatedBackColor() const;
  // Marks the control dirty and runs the change notification of `dispid`.
  void settingChanged(DISPID dispid);
  // The decoded height, halved in field display.
  int shownPictureHeight() const;
  // `rect` to the presentation as its source rectangle.
  void showSourceRect(const RECT& rect);
  // sourceRect as a zoom left it, clipped to the shown rows, to the presentation.
  void showZoomWindow();
  // layoutWindow or layoutFullScreen, then the destination rectangle to the presentation.
  void applyLayout();
  // Shows the overlay again while running in an overlay mode, else marks a relayout pending.
  void updateOverlay();
  // Sets the decoder's output again with the current picture pitch.
  void refreshDecoderOutput();
  // After videoMode may have changed from `formerMode`: a new decoder on a family change, else
  // an output refresh.
  void followFamily(int formerMode);
  // followFamily, then the active video part's picture buffer remade or re-marked and shown, then
  // a relayout (a refused picture size).
  void followPictureFamily(int formerMode);
  // The part's picture buffer for the decoded size, DecoderSize, videoMode and background colour.
  void remakePictureBuffer(CVSource* part);
  // GDI: the picture buffer becomes the decoder's output; other modes: it is written into the picture.
  void showPictureBuffer(CVSource* part);
  // Forgets the widget's decoder and deletes it.
  void dropDecoder();
  // A decoder for `mode` at temporal `level`; null (logged) when it cannot be made.
  Decoder* makeDecoder(int mode, int level, uint8_t* output, uint32_t flags);
  // Stores decoderParity in the decoder and gives it to the widget (interleaved at full size and
  // interlaced parity).
  void handDecoderToWidget();
  // Halves sourceRect's height to one field and the GDI description with it.
  void showOneFieldPerPicture();
  // The run-mode bodies of the VideoZoom and DecoderMode puts.
  void applyVideoZoom(LONG value);
  void applyDecoderMode(LONG value);
  // Places the picture on `area` by videoZoom into `dest`, cropping or restoring sourceRect.
  void placePicture(const RECT& area, RECT& dest, bool* fill);
  // The active video part's playback resumes and the widget plays it; waits for the start flag.
  void restartDisplay();
  // FullScreenOn's work once its checks passed; the result number.
  LONG enterFullScreen(int mode, LONG flip, int width, int height, int refreshRate);
  // Every text window of textWindows becomes a child of `parent`.
  void moveTextWindows(HWND parent);
  // The control window `hwnd` is going: a full screen still on gives the display back and its
  // window goes, the text windows returning to `hwnd` first. The display is already stopped.
  void dropFullScreen(HWND hwnd);
  // GetInfo's answer for the command in the ANSI code page.
  LONG infoAnswer(const char* command);
  // The checked parts of the information members (CKVActiveXComponent_Info.cpp); null with
  // lastError set when a check fails.
  CVSource* connectedVideoPart(LONG sourceId, bool filePasses);
  CASource* connectedAudioPart(LONG sourceId);
  CVSource* videoPartOfCategory(CAVSource* entry, int wanted, bool connected);
  CSource* ratePart(CAVSource* entry);
  // --- end of settings ---

  // --- Section of record: private helpers and fields of _Recording.cpp, _Board.cpp ---
  // RecordOn, RecordOnEx and BufferingRecordOn: resolves the entry, checks its parts and starts
  // the recording of `format` (the writer follows its extension) in `bufferCount` buffers of
  // `bufferBytes`; `checkBuffers` refuses counts and sizes below 1 (4). An error number.
  LONG startRecording(LONG lSourceId, SHORT sType, double realFps, BSTR bstrName, const char* format, LONG bufferCount,
                      LONG bufferBytes, bool checkBuffers);
  // OutputToKVBoardOn and OutputToKVBoardOnEx (-1: the stream's own video format).
  LONG startBoardOutput(LONG lSourceId, SHORT sNumber, LONG videoFormat);
  // TextOut and TextOutEx: a new text window over the picture; its id.
  LONG addTextWindow(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR BackClr, OLE_COLOR TextClr, BSTR bstrFontName,
                     LONG lPointSize, bool bold, bool italic, bool underline, bool strikeOut);
  // --- end of record ---

 private:
  // CKVError: the error thread.
  void run() override { errorThreadRun(); }
  void errorThreadRun();
  // JInvisibleWindow: the hidden window's messages.
  BOOL messageHook(UINT message, WPARAM wParam, LPARAM lParam) override {
    return onInvisibleWindowMessage(message, wParam, lParam);
  }
  BOOL onInvisibleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // Message handlers (CKVActiveXComponent.cpp, CKVActiveXComponent_Input.cpp).
  void OnCreate();
  // `hwnd` is the window being destroyed (controlWindow may be cleared already).
  void OnDestroy(HWND hwnd);
  void OnSize();
  void OnEraseBkgnd();
  void OnSourceError(LONG code, LONG sourceId);
  void OnAudioError(LONG code, LONG sourceId);
  void OnVideoError(LONG code, LONG sourceId);
  void OnWatchTimeout(LONG code, LONG sourceId);
  void OnAudioLost(LONG sourceId);
  void OnKey(UINT message, WPARAM wParam);
  void OnSysKey(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnDropFiles(WPARAM drop);
  // Ends the background connect of the entry's part (KV_ST_AUDIO or KV_ST_VIDEO) when it is a
  // network part.
  void cancelNetworkConnect(CAVSource* entry, int partType);
  // The control window, else the hidden window: where the error thread posts.
  HWND messageTarget() const;
  // Fires Error with the freeze count lifted for the call.
  void fireErrorUnfrozen(LONG code, LONG sourceId, SHORT sType);
  // The last steps of WM_DESTROY, also run by the destructor when the window never was: detaches
  // the display reader and deletes the recordings, widget, decoder, reader, sources, background
  // bitmap and text windows. Idempotent.
  void deleteParts();
  // Paints the control window (WM_PAINT).
  void paintWindow();

  // controlWindow as the error thread may read it: set at WM_CREATE, cleared at WM_DESTROY.
  std::atomic<HWND> errorWindow{0};
};
