// JKVTimeLine.h - the time-line control KVTimeLine: the archived time spans of several sources
// on one time line, a selection between two markers, zoom and scroll, and synchronised playback
// of the selection through the archive server group.
//
// The control owns its group (created with the control, the control as its notifier), its
// views and the mouse machine. Members hand their work to the group and report its result codes
// (CHRONOS_ERRORS) in their out value; every member returns S_OK. A new control has GUI off
// (25 x 25 pixels, the toolbox picture in design mode, nothing in user mode); with GUI on the
// time line is drawn. Repaints are posted to the control's window as WM_PAINT.
//
// The sink that logs every event is advised as the last step of the final construction and
// unadvised at the final release.
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it. The group calls leftMarkerReached / rightMarkerReached on its own thread, which clears
// two single-byte flags and fires the event through the multithreaded connection point.
#pragma once

#include <memory>
#include <string>

#include "common/IKVControlEventsLog.h"
#include "common/IKVDispatchImpl.h"
#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroup.h"
#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroupNotifier.h"
#include "controls/ArchiveServerCtrl/internal/ZoneFileSearch.h"
#include "kvactivexctrl/chronos/CProxy__IKVTimeLineEvents.h"
#include "kvactivexctrl/chronos/GUIPropertyBag.h"
#include "kvactivexctrl/chronos/IKVTimeLine.h"
#include "kvactivexctrl/chronos/TimeLineInteraction.h"
#include "kvactivexctrl/chronos/TimeLineViews.h"
#include "platform/com/atlclassinfo.h"
#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlctl.h"
#include "platform/com/atlole.h"
#include "platform/com/atlpersist.h"
#include "platform/com/atlsafety.h"

class JKVTimeLine
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IKVDispatchImpl<JKVTimeLine, IKVTimeLine, &IID_IKVTimeLine, &LIBID_CHRONOSLib>,
      public IKVControlEventsLog<JKVTimeLine, &DIID__IKVTimeLineEvents, &LIBID_CHRONOSLib>,
      public CComCoClass<JKVTimeLine, &CLSID_KVTimeLine>,
      public CComControl<JKVTimeLine>,
      public IOleObjectImpl<JKVTimeLine>,
      public IOleInPlaceObjectWindowlessImpl<JKVTimeLine>,
      public IOleInPlaceActiveObjectImpl<JKVTimeLine>,
      public IViewObjectExImpl<JKVTimeLine>,
      public IOleControlImpl<JKVTimeLine>,
      public IQuickActivateImpl<JKVTimeLine>,
      public IDataObjectImpl<JKVTimeLine>,
      public ISpecifyPropertyPagesImpl<JKVTimeLine>,
      public IPersistStreamInitImpl<JKVTimeLine>,
      public GUIPropertyBag<JKVTimeLine>,
      public IPersistStorageImpl<JKVTimeLine>,
      public IProvideClassInfo2Impl<&CLSID_KVTimeLine, &DIID__IKVTimeLineEvents, &LIBID_CHRONOSLib>,
      public IConnectionPointContainerImpl<JKVTimeLine>,
      public CProxy__IKVTimeLineEvents<JKVTimeLine>,
      public IPropertyNotifySinkCP<JKVTimeLine>,
      public IObjectSafetyImpl<JKVTimeLine, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA>,
      public ArchiveServerControllerGroupNotifier,
      public TimeLineInteractionHost {
 public:
  template <const IID& iid, class I>
  using E = kvcom::ComEntry<iid, I>;
  using ComMap =
      kvcom::ComMap<E<IID_IKVTimeLine, IKVTimeLine>, E<IID_IDispatch, IKVTimeLine>, E<IID_IViewObjectEx, IViewObjectEx>,
                    E<IID_IViewObject2, IViewObjectEx>, E<IID_IViewObject, IViewObjectEx>,
                    E<IID_IOleInPlaceObjectWindowless, IOleInPlaceObjectWindowless>,
                    E<IID_IOleInPlaceObject, IOleInPlaceObjectWindowless>,
                    E<IID_IOleWindow, IOleInPlaceObjectWindowless>,
                    E<IID_IOleInPlaceActiveObject, IOleInPlaceActiveObject>, E<IID_IOleControl, IOleControl>,
                    E<IID_IOleObject, IOleObject>, E<IID_IPersistStreamInit, IPersistStreamInit>,
                    E<IID_IPersist, IPersistStreamInit>, E<IID_IConnectionPointContainer, IConnectionPointContainer>,
                    E<IID_ISpecifyPropertyPages, ISpecifyPropertyPages>, E<IID_IQuickActivate, IQuickActivate>,
                    E<IID_IPersistStorage, IPersistStorage>, E<IID_IPersistPropertyBag, IPersistPropertyBag>,
                    E<IID_IDataObject, IDataObject>, E<IID_IProvideClassInfo, IProvideClassInfo2>,
                    E<IID_IProvideClassInfo2, IProvideClassInfo2>, E<IID_IObjectSafety, IObjectSafety>>;
  using ConnectionPointMap =
      kvcom::ConnectionPointMap<CProxy__IKVTimeLineEvents<JKVTimeLine>, IPropertyNotifySinkCP<JKVTimeLine>>;

  static std::span<const kvcom::PropertyMapEntry> GetPropertyMap();
  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  JKVTimeLine();
  ~JKVTimeLine() override;

  HRESULT FinalConstruct() {
    adviseSelf();
    return S_OK;
  }
  void FinalRelease() { unadviseSelf(); }

  HRESULT OnDraw(ATL_DRAWINFO& info);
  BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD map);

  // IKVTimeLine
  HRESULT STDMETHODCALLTYPE get_GUI(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_GUI(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE SetGUIParams(BSTR Parameters, LONG* Error) override;
  HRESULT STDMETHODCALLTYPE GetNumberOfSources(LONG* NumberOfSources) override;
  HRESULT STDMETHODCALLTYPE GetSourceId(LONG Source, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE AddQueryResults(BSTR Host, LONG Port, LONG QueryId, LONG* Error) override;
  HRESULT STDMETHODCALLTYPE AddQueryTimeSpan(BSTR Host, LONG Port, BSTR Name, LONG FPS, BSTR Start, BSTR End,
                                             LONG* Result) override;
  HRESULT STDMETHODCALLTYPE RemoveQueryTimeSpan(LONG SourceId, BSTR Start, BSTR End, LONG* Error) override;
  HRESULT STDMETHODCALLTYPE Play(LONG Resume, LONG* Error) override;
  HRESULT STDMETHODCALLTYPE Pause(LONG* Error) override;
  HRESULT STDMETHODCALLTYPE IsPaused(LONG* Paused) override;
  HRESULT STDMETHODCALLTYPE Step(LONG* Error) override;
  HRESULT STDMETHODCALLTYPE Seek(BSTR Position, LONG* Error) override;
  HRESULT STDMETHODCALLTYPE SetPlayRate(LONG Numerator, LONG Denominator, LONG* Error) override;
  HRESULT STDMETHODCALLTYPE SetLatency(LONG Latency, LONG* Error) override;
  HRESULT STDMETHODCALLTYPE GetStream(LONG SourceId, LONG* Stream) override;
  HRESULT STDMETHODCALLTYPE GetHost(LONG SourceId, BSTR* Host) override;
  HRESULT STDMETHODCALLTYPE GetPort(LONG SourceId, LONG* Port) override;
  HRESULT STDMETHODCALLTYPE GetName(LONG SourceId, BSTR* Name) override;
  HRESULT STDMETHODCALLTYPE GetType(LONG SourceId, LONG* Type) override;
  HRESULT STDMETHODCALLTYPE GetFPS(LONG SourceId, LONG* FPS) override;
  HRESULT STDMETHODCALLTYPE GetStart(LONG Id, BSTR* Start) override;
  HRESULT STDMETHODCALLTYPE GetEnd(LONG Id, BSTR* End) override;
  HRESULT STDMETHODCALLTYPE GetFirstTimeSpan(LONG SourceId, BSTR Start, BSTR End, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE IsProtected(LONG TimeSpanId, LONG* Protected) override;
  HRESULT STDMETHODCALLTYPE IsHighlighted(LONG TimeSpanId, LONG* Highlighted) override;
  HRESULT STDMETHODCALLTYPE GetNumberOfAlarms(LONG TimeSpanId, LONG* NumberOfAlarms) override;
  HRESULT STDMETHODCALLTYPE GetAlarmName(LONG TimeSpanId, LONG AlarmNumber, BSTR* AlarmName) override;
  HRESULT STDMETHODCALLTYPE GetNextTimeSpan(LONG TimeSpanId, LONG* Error) override;
  HRESULT STDMETHODCALLTYPE GetMinStart(BSTR* MinStart) override;
  HRESULT STDMETHODCALLTYPE GetMaxEnd(BSTR* MaxEnd) override;
  HRESULT STDMETHODCALLTYPE GetLeftMarker(BSTR* LeftMarker) override;
  HRESULT STDMETHODCALLTYPE SetLeftMarker(BSTR LeftMarker) override;
  HRESULT STDMETHODCALLTYPE GetRightMarker(BSTR* RightMarker) override;
  HRESULT STDMETHODCALLTYPE SetRightMarker(BSTR RightMarker) override;
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(BSTR* CurrentPosition) override;
  HRESULT STDMETHODCALLTYPE SetTimeOut(LONG TimeOut) override;
  HRESULT STDMETHODCALLTYPE Refresh() override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE GetVisibleRangeLeft(BSTR* VisibleRangeLeft) override;
  HRESULT STDMETHODCALLTYPE GetVisibleRangeRight(BSTR* VisibleRangeRight) override;
  HRESULT STDMETHODCALLTYPE SetVisibleRange(BSTR Start, BSTR End) override;
  HRESULT STDMETHODCALLTYPE get_SyncPlayback(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_SyncPlayback(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_LoopPlayback(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_LoopPlayback(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE Zoom(LONG ZoomFactor) override;
  HRESULT STDMETHODCALLTYPE GetTypeEx(LONG SourceId, LONG* Type) override;
  HRESULT STDMETHODCALLTYPE get_TimeZone(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_TimeZone(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE UtcToLocal(BSTR UtcTime, BSTR* LocalTime) override;
  HRESULT STDMETHODCALLTYPE LocalToUtc(BSTR LocalTime, BSTR* UtcTime) override;

  // ArchiveServerControllerGroupNotifier
  void leftMarkerReached(JTime time) override;
  void rightMarkerReached(JTime time) override;

 private:
  // TimeLineInteractionHost
  bool guiOn() const override { return gui; }
  void redraw() override;
  void setWindowTimer(int id, bool run) override;

  void switchGUI(bool on);
  void refresh();
  void paintWindow();
  void markerReached(JTime time, bool left);
  // The size the control shows now: the in-place site's rectangle, else its window's.
  SIZE currentSize() const;
  void applySize(SIZE pixels);

  std::unique_ptr<ArchiveServerControllerGroup> group;
  TimeLineViews views{nullptr};
  std::unique_ptr<TimeLineInteraction> interaction;
  ZoneFileSearch zones;
  bool gui = true;
  SIZE savedSize = {0, 0};
  int32_t timeOut = 2000;
  bool paintPending = false;
  POINT lastPointer = {0, 0};
};
