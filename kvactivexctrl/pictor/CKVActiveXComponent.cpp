// CKVActiveXComponent.cpp - the control's life (construction, final construction, teardown),
// its persistence, its window and message map, Refresh and FreezeEvents.
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"

#include "common/KVErrorText.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoardList.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoardListInstance.h"
#include "kvactivexctrl/pictor/internal/playback/JPlayBack.h"
#include "kvactivexctrl/pictor/internal/presentation/OsdWindow.h"
#include "kvactivexctrl/pictor/internal/recording/CRecordingList.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSourceList.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvcodec/Decoder.h"
#include "kvapi/kvcodec/ReadCpuId.h"
#include "kvapi/kvcodec/entropy/VlcTables.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/CodePageText.h"
#include "platform/gdi/dc.h"
#include "platform/kernel/debugout.h"
#include "platform/user/paint.h"
#include "platform/user/shellapi.h"

namespace {

// Builds the display control, routes its window messages and takes its parts down again. The
// constructor sets the state and makes the source list, playback and hidden window; FinalConstruct
// adds the display reader, widget and recording list and starts the error thread; OnCreate ties
// the widget to the real window. Painting goes through Refresh, which chooses between running
// video, a stopped entry and the background bitmap. OnDestroy stops activity before deleteParts
// frees the parts, and a null `widget` then tells later handlers that the control is already torn
// down.
constexpr CLSID kStockPicturePage = kvcom::guidOf("{7EBDAAE3-8120-11CF-899F-00AA00688B10}");
constexpr int kDefaultWidth = 360;
constexpr int kDefaultHeight = 288;
// Shared by the property map and Load, which must recognise the same entry.
constexpr DISPID kDecoderModeDispid = 4;

// A VT_I4 variant owns no memory, so callers need not clear the result.
VARIANT longValue(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

}  // namespace

std::span<const kvcom::PropertyMapEntry> CKVActiveXComponent::GetPropertyMap() {
  // Static storage keeps the returned span valid after the call.
  static constexpr kvcom::PropertyMapEntry map[] = {
      kvcom::extentWidthProperty<CKVActiveXComponent>(),
      kvcom::extentHeightProperty<CKVActiveXComponent>(),
      kvcom::dispatchProperty(u"AutoSize", DISPID_AUTOSIZE),
      kvcom::dispatchProperty(u"Picture", DISPID_PICTURE, &kStockPicturePage),
      kvcom::dispatchProperty(u"DecoderSize", 1),
      kvcom::dispatchProperty(u"BackColor", 9),
      kvcom::dispatchProperty(u"VideoMode", 3),
      kvcom::dispatchProperty(u"VideoZoom", 2),
      kvcom::dispatchProperty(u"DecoderParity", 10),
      kvcom::dispatchProperty(u"DecoderColorMode", 5),
      kvcom::dispatchProperty(u"DecoderMode", kDecoderModeDispid)};
  return map;
}

CKVActiveXComponent::CKVActiveXComponent()
    : decoderMode(KV_DM_AUTO),
      decoderSize(KV_DS_CIF),
      decoderColorMode(KV_DCM_NORMAL),
      decoderParity(KV_DP_NONINTERLACED),
      videoZoom(KV_VZ_MAX),
      videoMode(KV_VM_GDI),
      savedZoom(KV_VZ_MAX),
      activeSourceId(-1),
      backColor(0),
      lastError(0),
      picture(nullptr),
      fullScreenWindow(0),
      displayRect{0, 0, kDefaultWidth, kDefaultHeight},
      fullScreenRect{0, 0, 0, 0},
      sourceList(nullptr),
      activeEntry(nullptr),
      networkLoaded(false),
      decoderPending(true),
      zoomed(false),
      displaySucker(nullptr),
      decoder(nullptr),
      hasFpu(false),
      hasMmx(false),
      lastVideoWidth(720),
      lastVideoHeight(576),
      fullVideoWidth(720),
      fullVideoHeight(576),
      decodedWidth(kDefaultWidth),
      decodedHeight(kDefaultHeight),
      decoderLevel(0),
      zoomFactor(1.0f),
      sourceRect{0, 0, kDefaultWidth, kDefaultHeight},
      fullSourceRect{0, 0, kDefaultWidth, kDefaultHeight},
      widget(nullptr),
      recordingList(nullptr),
      playback(nullptr),
      dragAcceptFiles(false),
      reconfiguring(false),
      cursorShown(false),
      osCode(0),
      boardList(nullptr) {
  // The widget and the posted messages need a real window handle, so windowless activation is
  // ruled out.
  windowOnly = true;
  // OLE extents are in units of 0.01 mm: at 96 dpi, 360 x 288 pixels become 9525 x 7620.
  const SIZEL pixels = {kDefaultWidth, kDefaultHeight};
  AtlPixelToHiMetric(&pixels, &sizeExtent);
  sizeNatural = sizeExtent;

  // Room for the 12 characters of a CPUID vendor name and a terminator.
  char vendor[13];
  uint32_t signature = 0, features = 0;
  readCpuId(vendor, &signature, &features);
  hasFpu = (features & kCpuFeatureFpu) != 0;
  hasMmx = (features & kCpuFeatureMmx) != 0;

  // The answer is kept because OnCreate compares it with 95 and 98; the BSTR made for the question
  // is freed here.
  BSTR os = SysAllocString(u"os");
  GetInfo(os, &osCode);
  SysFreeString(os);

  sourceList = new CAVSourceList();
  playback = new JPlayBack();
  const HINSTANCE instance = kvcom::thisLibraryModule != nullptr ? kvcom::thisLibraryModule->GetModuleInstance() : 0;
  JInvisibleWindow::create(instance);
}

CKVActiveXComponent::~CKVActiveXComponent() {
  // The error loop runs this object's code: it ends before any member goes.
  if (CKVError::isRunning()) CKVError::stop();
  enumerationQueue.clear();
  deleteParts();
  // Playback is not among deleteParts' objects: WM_DESTROY only stops it, and it is deleted here.
  delete playback;
  playback = nullptr;
  // Released after deleteParts, which has by then dropped any background bitmap handle belonging
  // to this picture.
  if (picture != nullptr) picture->Release();
  picture = nullptr;
  JInvisibleWindow::destroy();
}

HRESULT CKVActiveXComponent::FinalConstruct() {
  boardList = processBoardList();
  initVlcTables();
  displaySucker = new SoftSucker();
  sourceRect = {0, 0, decodedWidth, decodedHeight};
  displayRect = {0, 0, kDefaultWidth, kDefaultHeight};
  // Made without a window; OnCreate supplies the handle later.
  widget = new JKorvaWidget(0);
  widget->SetPictureSize(kDefaultWidth, kDefaultHeight);
  widget->SetSourceRect(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom);
  widget->SetDestRect(displayRect.left, displayRect.top, displayRect.right, displayRect.bottom);
  recordingList = new CRecordingList();
  try {
    CKVError::start();
  } catch (JError* error) {
    OutputDebugStringA("\nODS-> JThread::create a lance une Jerror...");
    // The error is thrown as a pointer, so this handler has to delete it.
    delete error;
    // Without its thread nobody would take an error: posters would wait for the slot forever.
    CKVError::stop();
  }
  adviseSelf();
  return S_OK;
}

// Balances the adviseSelf call at the end of FinalConstruct.
void CKVActiveXComponent::FinalRelease() { unadviseSelf(); }

bool CKVActiveXComponent::isUserMode() {
  BOOL userMode = FALSE;
  if (FAILED(GetAmbientUserMode(userMode))) return false;
  return userMode != FALSE;
}

HRESULT CKVActiveXComponent::InitNew() {
  if (isUserMode()) {
    // Putting the current values back through the setters applies them; DecoderMode comes last, as
    // in the property map.
    put_DecoderSize(decoderSize);
    put_VideoZoom(videoZoom);
    put_DecoderMode(decoderMode);
  }
  // Cleared after the setters, so that applying defaults doesn't leave a new control marked as
  // changed.
  requiresSave = false;
  return S_OK;
}

HRESULT CKVActiveXComponent::Load(IPropertyBag* bag, IErrorLog* log) {
  if (bag == nullptr) return E_POINTER;
  for (const kvcom::PropertyMapEntry& entry : GetPropertyMap()) {
    VARIANT value;
    VariantInit(&value);
    // A probe for presence only: the value is discarded at once, and the base class's Load at the
    // end does the real reading.
    const HRESULT read = bag->Read(entry.name, &value, log);
    VariantClear(&value);
    // Only the dispatched DecoderMode entry is filled in. A failed write is logged and loading
    // goes on.
    if (FAILED(read) && entry.data == nullptr && entry.dispid == kDecoderModeDispid) {
      VARIANT current = longValue(decoderMode);
      if (FAILED(bag->Write(entry.name, &current))) logDebugf("Unknown error, check memory failed\n");
    }
  }
  return IPersistPropertyBagImpl<CKVActiveXComponent>::Load(bag, log);
}

HRESULT CKVActiveXComponent::FreezeEvents(BOOL freeze) {
  LONG ignored = 0;
  return FreezeEvents(freeze, &ignored);
}

HRESULT CKVActiveXComponent::FreezeEvents(LONG bFreeze, LONG* plError) {
  // Freezes nest: two freezes and one thaw leave the count at 1, and events stay held until it is
  // back at 0. Each freeze needs its own thaw.
  if (bFreeze != 0) {
    ++freezeEvents;
  } else {
    --freezeEvents;
  }
  if (plError != nullptr) *plError = 0;
  return S_OK;
}

HRESULT CKVActiveXComponent::GetErrorText(LONG lErrorCode, BSTR* pbstrText) {
  if (pbstrText == nullptr) return E_POINTER;
  const std::u16string text = widenString(kvErrorText(lErrorCode));
  *pbstrText = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

HRESULT CKVActiveXComponent::Refresh() {
  // Also covers calls before the window exists and after the parts are deleted.
  if (controlWindow == 0 || widget == nullptr) return S_OK;
  const bool windowed = widget->GetFullScreenState() == 0;
  // These two zooms can leave window area outside the picture, which is filled before or beside
  // it.
  const bool fitted = videoZoom == KV_VZ_CENTERED || videoZoom == KV_VZ_BESTFITS;
  if (widget->isRunning()) {
    const int mode = widget->GetVideoMode();
    if (windowed && fitted) {
      widget->fillBackground();
    } else if (!windowed && widget->GetFlip() != 0 && (mode == KV_VM_DDRAW_RGB || mode == KV_VM_DDRAW_YUY2)) {
      widget->clearBackBuffers();
    }
    if (mode == KV_VM_OVERLAY_RGB || mode == KV_VM_OVERLAY_YUY2) {
      // The overlay is shown again under the widget's lock because the widget has threads of its
      // own.
      widget->lock();
      widget->reshowOverlay();
      widget->unlock();
    }
  } else if (activeEntry != nullptr && activeEntry->videoPart != nullptr) {
    if (windowed && fitted) widget->fillBackground();
    widget->relayout();
  } else {
    // Reached when nothing runs and the active entry, if there is one, has no video part.
    widget->PaintBitmap(backgroundBitmap.handle, backgroundBitmap.width, backgroundBitmap.height);
  }
  return S_OK;
}

HRESULT CKVActiveXComponent::OnDraw(ATL_DRAWINFO&) {
  Refresh();
  return S_OK;
}

void CKVActiveXComponent::paintWindow() {
  Refresh();
  // Refresh paints without BeginPaint, so the update region must be validated by hand; otherwise
  // Windows would keep sending WM_PAINT.
  ValidateRect(controlWindow, nullptr);
}

void CKVActiveXComponent::OnCreate() {
  if (widget == nullptr) return;  // the window of a control already torn down once
  // In design mode the boards are closed; the list is the process's, so this reaches beyond this
  // control.
  if (!isUserMode() && boardList != nullptr) boardList->closeAll();
  widget->SetWindow(controlWindow);
  errorWindow = controlWindow;
  // Applies a drag-and-drop setting that was stored before there was a window to register.
  if (dragAcceptFiles) ::DragAcceptFiles(controlWindow, TRUE);
  loadBackgroundBitmap();
  if (osCode == 95 || osCode == 98) put_VideoZoom(videoZoom);
}

void CKVActiveXComponent::OnDestroy(HWND hwnd) {
  // Cleared first, so the error thread stops picking up a window that is going away.
  errorWindow = 0;
  if (widget != nullptr && widget->isRunning()) {
    // The display must stop while the widget and sources still exist, and before dropFullScreen,
    // which expects it stopped.
    stopDisplay();
    if (activeEntry != nullptr) activeEntry->videoPlayCount = 0;
  }
  dropFullScreen(hwnd);
  if (widget != nullptr) widget->setPolling(false);
  if (dragAcceptFiles) ::DragAcceptFiles(hwnd, FALSE);
  JInvisibleWindow::destroy();
  // The board list outlives this control and knows it by its address, so its output has to end
  // before the sources are deleted.
  if (boardList != nullptr) boardList->stopSource(reinterpret_cast<intptr_t>(this));
  if (playback != nullptr) playback->stop();
  // The error thread runs this object's code, so it ends before the parts are freed.
  CKVError::stop();
  deleteParts();
}

void CKVActiveXComponent::deleteParts() {
  // Detaches the reader from its stream while the source owning that stream is still alive.
  if (displaySucker != nullptr && displaySucker->getStream() != nullptr) displaySucker->watchOne(nullptr);
  // A recorder reads the parts' streams: it stops before the sources go.
  delete recordingList;
  recordingList = nullptr;
  delete widget;
  widget = nullptr;
  // Borrowed from the source list, so it is forgotten here and deleted with the list.
  activeEntry = nullptr;
  activeSourceId = -1;
  // Deleted after the widget, which may have been given this decoder.
  delete decoder;
  decoder = nullptr;
  delete displaySucker;
  displaySucker = nullptr;
  delete sourceList;  // each entry disconnects and deletes its parts
  sourceList = nullptr;
  // A bitmap that belongs to the Picture object is left for that object to free.
  if (backgroundBitmap.handle != 0 && !backgroundBitmap.ownedByPicture) DeleteObject(backgroundBitmap.handle);
  backgroundBitmap = {};
  for (int32_t i = 0; i < textWindows.size(); ++i) delete textWindows.at(i);
  // Emptying the list, like nulling the pointers above, keeps a second run from deleting anything
  // twice.
  textWindows.clear();
}

void CKVActiveXComponent::OnSize() {
  // Size changes during a reconfiguration or in full screen are ignored; otherwise, in run mode,
  // putting the same zoom again fits the picture to the new size.
  if (reconfiguring || widget == nullptr || widget->GetFullScreenState() != 0) return;
  if (isUserMode()) put_VideoZoom(videoZoom);
}

void CKVActiveXComponent::OnEraseBkgnd() {
  if (reconfiguring || widget == nullptr || widget->GetFullScreenState() != 0) return;
  Refresh();
  // A freeze holds back only the event; the repaint above still happens.
  if (freezeEvents == 0) Fire_EraseBkgnd();
}

BOOL CKVActiveXComponent::ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                               DWORD map) {
  // Zero also lets WM_CREATE succeed, where -1 would cancel the window.
  result = 0;
  // Narrowed for the error handlers, which take a number and a source id; OnConnected and
  // OnEndOfFile get the untouched parameters.
  const LONG first = static_cast<LONG>(wParam);
  const LONG second = static_cast<LONG>(lParam);
  switch (message) {
    case WM_PAINT: paintWindow(); return TRUE;
    case WM_CREATE: OnCreate(); return TRUE;
    case WM_DESTROY: OnDestroy(hwnd); return TRUE;
    case WM_SIZE: OnSize(); return TRUE;
    case WM_ERASEBKGND: OnEraseBkgnd(); return TRUE;
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_KEYUP: OnKey(message, wParam); return TRUE;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: OnSysKey(hwnd, message, wParam, lParam); return TRUE;
    case WM_DROPFILES: OnDropFiles(wParam); return TRUE;
    case kIgnoredMessage: return TRUE;
    case kSourceErrorMessage: OnSourceError(first, second); return TRUE;
    case kAudioErrorMessage: OnAudioError(first, second); return TRUE;
    case kVideoErrorMessage: OnVideoError(first, second); return TRUE;
    case kWatchTimeoutMessage: OnWatchTimeout(first, second); return TRUE;
    case kAudioLostMessage: OnAudioLost(second); return TRUE;
    case kConnectedMessage: OnConnected(wParam, lParam); return TRUE;
    case kEndOfFileMessage: OnEndOfFile(wParam, lParam); return TRUE;
    default: break;
  }
  // This range spans 0x200 to 0x20A, so one handler gets moves, button presses, releases, double
  // clicks and the wheel.
  if (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) {
    OnMouseMessage(message, wParam, lParam);
    return TRUE;
  }
  // Messages not claimed above go to the base class, which decides whether they count as handled.
  return CComControl<CKVActiveXComponent>::ProcessWindowMessage(hwnd, message, wParam, lParam, result, map);
}
