// CKVActiveXComponent_Settings.cpp - the display settings (DecoderSize, VideoZoom, VideoMode,
// DecoderMode, DecoderColorMode, BackColor, DecoderParity), the decoder choice, the picture's
// placement in the window and on the screen, and Zoom, CenterZoom and MoveZoom.
#include <cmath>
#include <cstdio>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/presentation/FieldParity.h"
#include "kvactivexctrl/pictor/internal/presentation/PictureModes.h"
#include "kvactivexctrl/pictor/internal/presentation/ZoomGeometry.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvcodec/FloatsDecoder.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/TemporalDecoder.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/com/olecolor.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/debugout.h"
#include "platform/user/paint.h"

namespace {

constexpr char kSourceFile[] = "kvactivexctrl/pictor/CKVActiveXComponent_Settings";

// These ids go through settingChanged to propertyChanged and must agree with the dispatch ids the
// properties have in the control's interface, or the wrong property is reported as changed.
constexpr DISPID kDispidDecoderSize = 1;
constexpr DISPID kDispidVideoZoom = 2;
constexpr DISPID kDispidVideoMode = 3;
constexpr DISPID kDispidDecoderMode = 4;
constexpr DISPID kDispidDecoderColorMode = 5;
constexpr DISPID kDispidBackColor = 9;
constexpr DISPID kDispidDecoderParity = 10;

// A TemporalDecoder made by the DecoderMode setter gets this bit beside the colour flags.
constexpr uint32_t kTemporalSetterFlag = 0x1000;
// The size the picture is laid out in while the control has no window.
constexpr int kWindowlessWidth = 360;
constexpr int kWindowlessHeight = 288;

// These two zoom settings can leave part of the window or screen uncovered by the picture, so
// callers use this to decide whether a border has to be painted.
bool isFitted(int zoom) { return zoom == KV_VZ_CENTERED || zoom == KV_VZ_BESTFITS; }

}  // namespace

// --- helpers ---

CVSource* CKVActiveXComponent::activeVideoPart() const {
  // Null stands both for no active entry and for an active entry without video; callers need only
  // one test.
  return activeEntry == nullptr ? nullptr : activeEntry->videoPart;
}

DWORD CKVActiveXComponent::translatedBackColor() const {
  COLORREF colour = 0;
  // An OLE_COLOR may name a system colour instead of holding RGB values, so it is resolved before
  // GDI sees it. If that fails, the result is 0, which is black.
  if (FAILED(OleTranslateColor(backColor, 0, &colour))) colour = 0;
  return colour;
}

void CKVActiveXComponent::settingChanged(DISPID dispid) {
  SetDirty(true);
  propertyChanged(dispid);
}

// In field display fewer rows are shown than are decoded, so layout and zoom use this height and
// not decodedHeight.
int CKVActiveXComponent::shownPictureHeight() const { return shownHeight(decodedHeight, decoderSize, decoderParity); }

void CKVActiveXComponent::showSourceRect(const RECT& rect) {
  widget->SetSourceRect(rect.left, rect.top, rect.right, rect.bottom);
}

void CKVActiveXComponent::showZoomWindow() {
  // In field display a zoom window may reach below the last shown row (its vertical bound is the
  // decoded height); the presentation only gets the part inside the shown picture.
  const LONG rows = shownPictureHeight();
  RECT shown = sourceRect;
  if (shown.bottom > rows) shown.bottom = rows;
  // Keeps at least one row visible. With 144 shown rows, a window from 150 to 250 becomes 143 to
  // 144. Only the copy is cut; sourceRect keeps the full window for the next Zoom or MoveZoom.
  if (shown.top >= shown.bottom) shown.top = shown.bottom > 0 ? shown.bottom - 1 : 0;
  showSourceRect(shown);
}

// Recomputes the rectangle that counts at the moment, window or full screen, and hands it to the
// widget. To be called after each change of size, zoom or parity that affects the picture's shape.
void CKVActiveXComponent::applyLayout() {
  if (widget->GetFullScreenState() == 0) {
    layoutWindow();
    widget->SetDestRect(displayRect.left, displayRect.top, displayRect.right, displayRect.bottom);
  } else {
    layoutFullScreen();
    widget->SetDestRect(fullScreenRect.left, fullScreenRect.top, fullScreenRect.right, fullScreenRect.bottom);
  }
}

// A running overlay is shown anew at once. Otherwise the need is only noted, and startVideoDisplay
// acts on it when the display next starts.
void CKVActiveXComponent::updateOverlay() {
  if (widget->isRunning() && isOverlayMode(widget->GetVideoMode()))
    widget->reshowOverlay();
  else
    widget->setRelayoutPending(true);
}

// Buffer and type stay as they are; only the pitch is fetched anew, since the widget's picture may
// have changed its row length.
void CKVActiveXComponent::refreshDecoderOutput() {
  if (decoder == nullptr) return;
  decoder->setOutput(decoder->getOutputBuffer(), widget->GetPicturePitch(), decoder->getFrameBufferType());
}

// A decoder gets its frame buffer type when it is built, so a change of mode family needs a new
// one, while a change within the family only needs the current pitch.
void CKVActiveXComponent::followFamily(int formerMode) {
  if (isFamilyChange(formerMode, videoMode))
    applyDecoderMode(decoderMode);
  else
    refreshDecoderOutput();
}

void CKVActiveXComponent::remakePictureBuffer(CVSource* part) {
  // The buffer width is rounded up to a multiple of 64: 352 gives 415 / 64 = 6, so 384, while 384
  // stays 384.
  part->preparePictureBuffer((decodedWidth + 63) / 64 * 64, decodedHeight, decoderSize, videoMode,
                             translatedBackColor());
}

// In GDI mode the decoder is pointed at the part's buffer and draws into it directly; in the other
// modes the buffer's content is written to the widget's picture.
void CKVActiveXComponent::showPictureBuffer(CVSource* part) {
  if (videoMode == KV_VM_GDI) {
    if (decoder != nullptr) decoder->setOutputBuffer(part->getPictureBuffer());
  } else {
    widget->WritePicture(part->getPictureBuffer());
  }
}

// The decoder is settled first and the buffer second. applyDecoderMode gives a new decoder the
// part's present buffer, so showPictureBuffer has to run after remakePictureBuffer to replace that
// pointer with the new one.
void CKVActiveXComponent::followPictureFamily(int formerMode) {
  followFamily(formerMode);
  if (CVSource* part = activeVideoPart()) {
    if (isFamilyChange(formerMode, videoMode))
      remakePictureBuffer(part);
    else
      part->setPictureVideoMode(videoMode);
    showPictureBuffer(part);
  }
  widget->relayout();
}

void CKVActiveXComponent::dropDecoder() {
  // The widget must give up the decoder before it is deleted, or it would be left with a dangling
  // pointer.
  widget->setDecoder(nullptr, false);
  delete decoder;
  decoder = nullptr;
}

// A temporal level other than 0 overrides mode and gives a TemporalDecoder; otherwise KV_DM_FLOATS
// gives a FloatsDecoder and each other mode an MMXDecoder_zest. The caller owns the result. A
// constructor that throws JError leads to null, so decoder may be null after each rebuild.
Decoder* CKVActiveXComponent::makeDecoder(int mode, int level, uint8_t* output, uint32_t flags) {
  const uint32_t type = frameBufferTypeFor(widget->GetVideoMode());
  const int32_t pitch = widget->GetPicturePitch();
  FrameProvider* const provider = displaySucker;
  try {
    if (level != 0)
      return new TemporalDecoder(level, lastVideoWidth, lastVideoHeight, decoderSize, type, output, pitch, provider,
                                 flags, nullptr, nullptr);
    if (mode == KV_DM_FLOATS)
      return new FloatsDecoder(lastVideoWidth, lastVideoHeight, decoderSize, type, output, pitch, provider, flags,
                               nullptr, nullptr);
    return new MMXDecoder_zest(lastVideoWidth, lastVideoHeight, decoderSize, type, output, pitch, provider, flags,
                               nullptr, nullptr);
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
    return nullptr;
  }
}

// Has to follow each makeDecoder, since a fresh decoder does not know the parity yet. The widget
// is told to expect interlaced pictures only at full size with interlaced parity. A null decoder
// is skipped.
void CKVActiveXComponent::handDecoderToWidget() {
  if (decoder == nullptr) return;
  decoder->setParity(decoderParity);
  widget->setDecoder(decoder, decoderSize == KV_DS_FULL && decoderParity == KV_DP_INTERLACED);
}

void CKVActiveXComponent::showOneFieldPerPicture() {
  // Halves the height and keeps the top: 0 to 576 becomes 0 to 288, and 100 to 300 becomes 100 to
  // 200. The added 1 rounds odd sums up.
  sourceRect.bottom = (sourceRect.top + sourceRect.bottom + 1) / 2;
  showSourceRect(sourceRect);
  // A negative height marks a bitmap whose first row is the top one; 576 decoded rows give -288.
  widget->setDibHeight(-((decodedHeight + 1) / 2));
}

// --- properties ---

HRESULT CKVActiveXComponent::get_DecoderSize(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  // The stored size is passed through the part's decoderSizeAt with 1, where the setter uses 0, so
  // the value read can differ from the decoderSize member.
  const CVSource* part = activeVideoPart();
  *pVal = part != nullptr && decoderSize >= 0 && decoderSize <= 4 ? part->decoderSizeAt(1, decoderSize) : decoderSize;
  return S_OK;
}

HRESULT CKVActiveXComponent::put_DecoderSize(LONG newVal) {
  // In design mode there is no picture to adapt: a valid value is just stored and an invalid one
  // is ignored without an error. The other setters here also branch this way.
  if (!isUserMode()) {
    if (newVal >= 0 && newVal <= 4) decoderSize = newVal;
    return S_OK;
  }
  if (widget == nullptr) return S_OK;  // the window and its widget are gone
  if (newVal < 0 || newVal > 4) {
    // A bad value is reported through lastError, while the property call still returns S_OK.
    lastError = KVERR_INVALIDPARAMS;
    return S_OK;
  }
  int value = newVal;
  CVSource* part = activeVideoPart();
  if (!decoderPending && part != nullptr) {
    // The part may map the requested size to another one, so the comparison with the current size
    // comes after the mapping. While the decoder is still pending the value is taken as it is.
    value = part->decoderSizeAt(0, value);
    if (value == decoderSize) return S_OK;
  }
  // applyDecoderMode takes this lock again further down, so it must be one that the same thread
  // can enter twice, and each lock needs its own unlock.
  widget->lock();
  const int formerMode = videoMode;
  // A result of 1 means the size was refused and the old one is back in force. The widget may have
  // moved to another video mode meanwhile, so decoder and buffer follow that mode instead.
  if (resizePicture(value) == 1) {
    followPictureFamily(formerMode);
  } else {
    decoderSize = value;
    settingChanged(kDispidDecoderSize);
    if (!decoderPending) {
      if (part != nullptr) {
        // The buffer must exist in the new size before applyDecoderMode runs, because the new
        // decoder is given this buffer in GDI mode.
        remakePictureBuffer(part);
        showPictureBuffer(part);
      }
      applyDecoderMode(decoderMode);
      applyLayout();
      if (isFitted(videoZoom)) widget->fillBackground();
    }
  }
  widget->refreshOverlaySource();
  widget->unlock();
  return S_OK;
}

HRESULT CKVActiveXComponent::get_VideoZoom(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = videoZoom;
  return S_OK;
}

HRESULT CKVActiveXComponent::put_VideoZoom(LONG newVal) {
  if (!isUserMode()) {
    if (newVal >= 0 && newVal <= 3) videoZoom = newVal;
    return S_OK;
  }
  if (widget == nullptr) return S_OK;  // the window and its widget are gone
  applyVideoZoom(newVal);
  return S_OK;
}

// Stores the zoom setting and lays the picture out again. The layout also runs when the value is
// unchanged, which applyDecoderSize relies on after a change of size.
void CKVActiveXComponent::applyVideoZoom(LONG value) {
  if (widget == nullptr) return;
  if (value < 0 || value > 3) {
    lastError = KVERR_INVALIDPARAMS;
    return;
  }
  widget->lock();
  if (value != videoZoom) {
    if (videoZoom == KV_VZ_WIDESCREEN) {
      // Widescreen layout may crop sourceRect, so leaving it brings back the rectangle saved on
      // entry.
      sourceRect = fullSourceRect;
      showSourceRect(sourceRect);
    }
    // Must be saved before applyLayout below, which may overwrite sourceRect with the cropped
    // part.
    if (value == KV_VZ_WIDESCREEN) fullSourceRect = sourceRect;
    videoZoom = value;
    settingChanged(kDispidVideoZoom);
  }
  if (widget->GetFullScreenState() != 0) savedZoom = videoZoom;
  applyLayout();
  if (!decoderPending) Refresh();
  widget->unlock();
}

HRESULT CKVActiveXComponent::get_VideoMode(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = videoMode;
  return S_OK;
}

HRESULT CKVActiveXComponent::put_VideoMode(LONG newVal) {
  if (!isUserMode()) {
    if (newVal >= 0 && newVal <= 5) {
      videoMode = newVal;
      logDebugf("VideoMode changed in design mode.\n");
    }
    return S_OK;
  }
  if (widget == nullptr) return S_OK;  // the window and its widget are gone
  // While the decoder is still pending, setting the current mode again is not a repeat and goes
  // through the whole switch.
  const bool unchanged = newVal == videoMode && !decoderPending;
  if (newVal < 0 || newVal > 5) {
    lastError = KVERR_INVALIDPARAMS;
    return S_OK;
  }
  if (!widget->IsModeSupported(newVal)) {
    lastError = KVERR_VMNOTSUPPORT;
    return S_OK;
  }
  if (unchanged) return S_OK;

  CVSource* part = activeVideoPart();
  bool wasRunning = false;
  widget->setRelayoutPending(false);
  if (part != nullptr) {
    if (widget->isRunning()) {
      // Rendering is stopped before the mode changes under it; wasRunning makes the end of the
      // method start it again.
      widget->stop();
      part->pause();
      wasRunning = true;
    } else if (isOverlayMode(widget->GetVideoMode())) {
      widget->setPolling(false);
    }
  }
  const int formerMode = widget->GetVideoMode();
  // Stays set for the whole switch and is cleared at the end. A return added in between would
  // leave it set.
  reconfiguring = true;
  widget->SetVideoMode(newVal);
  if (widget->GetVideoMode() != formerMode) {
    // The widget has the last word on the mode and may settle on another one than newVal, so the
    // setting is read back from it.
    videoMode = widget->GetVideoMode();
    settingChanged(kDispidVideoMode);
    if (!decoderPending) {
      followFamily(formerMode);
      if (part != nullptr) {
        if (isFamilyChange(formerMode, videoMode))
          remakePictureBuffer(part);
        else
          part->setPictureVideoMode(videoMode);
        // followFamily may have given the decoder the buffer that was current before the remake,
        // so it is pointed at the present one here.
        if (videoMode == KV_VM_GDI && decoder != nullptr) decoder->setOutputBuffer(part->getPictureBuffer());
      }
      if (widget->GetFullScreenState() != 0) {
        layoutFullScreen();
        widget->SetDestRect(fullScreenRect.left, fullScreenRect.top, fullScreenRect.right, fullScreenRect.bottom);
      }
    }
  } else {
    // The widget kept its mode. That is an error only if a definite mode was asked for and a
    // decoder is in use; for KV_VM_AUTO keeping the mode is a valid outcome.
    lastError = newVal != KV_VM_AUTO && !decoderPending ? widget->lastErrorNumber() : KVERR_NOERROR;
  }

  if (wasRunning) {
    // The overlay has to be shown again in the new mode before rendering restarts.
    if (isOverlayMode(videoMode)) widget->reshowOverlay();
    restartDisplay();
  } else if (part != nullptr) {
    // Nothing is running, so no new frame will come; the last picture is written to the widget
    // again to keep it visible in the new mode.
    if (videoMode != KV_VM_GDI) widget->WritePicture(part->getPictureBuffer());
    widget->relayout();
    if (widget->GetFullScreenState() == 0 && isOverlayMode(videoMode)) widget->setPolling(true);
  } else {
    widget->PaintBitmap(backgroundBitmap.handle, backgroundBitmap.width, backgroundBitmap.height);
  }
  reconfiguring = false;
  return S_OK;
}

HRESULT CKVActiveXComponent::get_DecoderMode(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = decoderMode;
  return S_OK;
}

HRESULT CKVActiveXComponent::put_DecoderMode(LONG newVal) {
  if (!isUserMode()) {
    if (newVal >= 0 && newVal <= 3) {
      decoderMode = KV_DM_MMX;
      logDebugf("DecoderMode changed in designmode\n");
    }
    return S_OK;
  }
  if (widget == nullptr) return S_OK;  // the window and its widget are gone
  applyDecoderMode(newVal);
  return S_OK;
}

// Replaces the decoder by one for the requested mode. The first call, while none exists, also ends
// the pending state, after which the other setters begin to act on decoder and buffers.
void CKVActiveXComponent::applyDecoderMode(LONG value) {
  if (widget == nullptr) return;
  if (value < 0 || value > 3) {
    lastError = KVERR_INVALIDPARAMS;
    return;
  }
  widget->lock();
  // The mode stored is the one resolved against the processor's abilities, so the property may
  // read back differently from what was set.
  decoderMode = resolveDecoderMode(value, hasMmx, hasFpu);
  settingChanged(kDispidDecoderMode);
  CVSource* part = activeVideoPart();
  uint8_t* output = nullptr;
  if (decoder != nullptr) {
    // Only GDI mode decodes into the part's buffer; otherwise the output stays null.
    if (videoMode == KV_VM_GDI && part != nullptr) output = part->getPictureBuffer();
    dropDecoder();
  } else {
    decoderPending = false;
  }
  decoderLevel = part != nullptr ? part->getTemporalLevel() : 0;
  const uint32_t flags = static_cast<uint32_t>(decoderColorMode) | (decoderLevel != 0 ? kTemporalSetterFlag : 0);
  decoder = makeDecoder(decoderMode, decoderLevel, output, flags);
  handDecoderToWidget();
  widget->unlock();
}

HRESULT CKVActiveXComponent::get_DecoderColorMode(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = decoderColorMode;
  return S_OK;
}

HRESULT CKVActiveXComponent::put_DecoderColorMode(LONG newVal) {
  const bool valid = newVal >= 0 && newVal <= 3 && newVal != KV_DCM_RESERVED;
  if (!isUserMode()) {
    if (valid && newVal != decoderColorMode) {
      decoderColorMode = newVal;
      logDebugf("DecoderColorMode changed in design mode\n");
    }
    return S_OK;
  }
  if (widget == nullptr) return S_OK;  // the window and its widget are gone
  if (!valid) {
    lastError = KVERR_INVALIDPARAMS;
    return S_OK;
  }
  if (newVal == decoderColorMode) return S_OK;
  widget->lock();
  decoderColorMode = newVal;
  settingChanged(kDispidDecoderColorMode);
  if (decoder != nullptr) {
    // The decoder may be of either class, and each name addresses its own, so the new flags are
    // sent under both. This changes the colour mode without building a new decoder.
    for (const char* className : {"MMXDecoder_zest", "TemporalDecoder"}) {
      char parameter[64];
      std::snprintf(parameter, sizeof parameter, "%s.flags=%d", className, static_cast<int>(newVal));
      decoder->control(parameter, nullptr, 0);
    }
  }
  widget->unlock();
  return S_OK;
}

HRESULT CKVActiveXComponent::get_BackColor(OLE_COLOR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = backColor;
  return S_OK;
}

HRESULT CKVActiveXComponent::put_BackColor(OLE_COLOR newVal) {
  if (!isUserMode()) {
    backColor = newVal;
    return S_OK;
  }
  if (widget == nullptr) return S_OK;  // the window and its widget are gone
  if (newVal == backColor) return S_OK;
  widget->lock();
  backColor = newVal;
  settingChanged(kDispidBackColor);
  // The widget gets a resolved colour, while the property keeps the OLE value as it was set.
  widget->setBackgroundColor(translatedBackColor());
  Refresh();
  widget->unlock();
  return S_OK;
}

HRESULT CKVActiveXComponent::get_DecoderParity(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = decoderParity;
  return S_OK;
}

HRESULT CKVActiveXComponent::put_DecoderParity(LONG newVal) {
  if (!isUserMode()) {
    if (newVal >= 0 && newVal <= 3) {
      decoderParity = newVal;
      logDebugf("DecoderParity changed in design mode\n");
    }
    return S_OK;
  }
  if (widget == nullptr) return S_OK;  // the window and its widget are gone
  if (newVal < 0 || newVal > 3) {
    lastError = KVERR_INVALIDPARAMS;
    return S_OK;
  }
  if (newVal == decoderParity && !decoderPending) return S_OK;
  // Without a decoder the value is only kept; handDecoderToWidget applies it once a decoder is
  // made.
  if (decoder == nullptr) {
    decoderParity = newVal;
    return S_OK;
  }
  widget->lock();
  const CVSource* part = activeVideoPart();
  const bool reducedRate = part != nullptr && part->isConnected() && part->video.reducedRate == 2;
  // decideParity may settle on another parity than newVal, depending on size, temporal level and
  // reduced rate. It also says whether the number of shown rows halves, doubles or stays.
  const ParityChange change = decideParity(newVal, decoderParity, decoderSize, decoderLevel, reducedRate);
  if (change.rows == ParityChange::Rows::kHalve) {
    showOneFieldPerPicture();
  } else if (change.rows == ParityChange::Rows::kDouble) {
    // Undoes showOneFieldPerPicture: 0 to 288 becomes 0 to 576, and 100 to 200 becomes 100 to 300.
    sourceRect.bottom = 2 * sourceRect.bottom - sourceRect.top;
    showSourceRect(sourceRect);
    widget->setDibHeight(-decodedHeight);
  }
  // Must be set before the calls below, since both handDecoderToWidget and the layout read
  // decoderParity.
  decoderParity = change.parity;
  settingChanged(kDispidDecoderParity);
  handDecoderToWidget();
  if (change.rows != ParityChange::Rows::kKeep) {
    applyLayout();
    updateOverlay();
  }
  widget->unlock();
  return S_OK;
}

// --- decoder and picture size ---

int CKVActiveXComponent::resizePicture(int scale) {
  if (widget == nullptr) return 1;
  const int formerWidth = decodedWidth;
  const int formerHeight = decodedHeight;
  const PictureSize decoded = decodedPictureSize({lastVideoWidth, lastVideoHeight}, scale);
  // The new size is entered before the widget has agreed to it; if SetPictureSize refuses, the
  // former size is put back below and the method returns 1.
  decodedWidth = decoded.width;
  decodedHeight = decoded.height;
  const bool sized = widget->SetPictureSize(decodedWidth, decodedHeight) != 0;
  if (!sized) {
    // A refused size can go along with a change of the widget's video mode; the setting follows
    // it, and callers compare it with the former mode.
    if (widget->GetVideoMode() != videoMode) {
      videoMode = widget->GetVideoMode();
      settingChanged(kDispidVideoMode);
    }
    decodedWidth = formerWidth;
    decodedHeight = formerHeight;
    lastError = widget->lastErrorNumber();
  }
  const bool windowed = widget->GetFullScreenState() == 0;
  const int mode = widget->GetVideoMode();
  // The enlarged or changed picture surface has no content yet, so it is filled with the
  // background colour, or with black on the full screen.
  if (mode >= KV_VM_DDRAW_RGB && mode <= KV_VM_OVERLAY_YUY2) widget->FillPicture(windowed ? translatedBackColor() : 0);
  if (!windowed && !isOverlayMode(mode)) InvalidateRect(fullScreenWindow, nullptr, TRUE);
  if (!sized) return 1;

  // Uses scale and not decoderSize, because callers store the new size only after this method has
  // returned 0.
  const int rows = shownHeight(decodedHeight, scale, decoderParity);
  if (isFieldDisplay(scale, decoderParity)) widget->setDibHeight(-rows);
  // A new size ends any zoom: the whole shown picture becomes the source rectangle again.
  sourceRect = {0, 0, decodedWidth, rows};
  fullSourceRect = sourceRect;
  zoomFactor = 1.0f;
  zoomed = false;
  showSourceRect(sourceRect);
  return 0;
}

// Internal form of the DecoderSize setter, used when a source brings a new picture size. It does
// not build a decoder itself; adaptPictureSize calls rebuildDecoder right after it.
void CKVActiveXComponent::applyDecoderSize(int value) {
  if (widget == nullptr) return;
  if (value < 0 || value > 4 || value == decoderSize) return;
  widget->lock();
  const int formerMode = videoMode;
  if (resizePicture(value) == 1) {
    followPictureFamily(formerMode);
    widget->refreshOverlaySource();
  } else {
    decoderSize = value;
    widget->refreshOverlaySource();
    settingChanged(kDispidDecoderSize);
    applyVideoZoom(videoZoom);
  }
  widget->unlock();
}

// Builds a decoder for another temporal level but keeps mode and output buffer, unlike
// applyDecoderMode, which resolves the mode anew. Levels outside 0 to 2 are ignored.
void CKVActiveXComponent::rebuildDecoder(int level) {
  if (widget == nullptr) return;
  if (level < 0 || level > 2) return;
  widget->lock();
  uint8_t* output = nullptr;
  if (decoder != nullptr) {
    // The buffer pointer has to be read before dropDecoder deletes the object that holds it.
    output = decoder->getOutputBuffer();
    dropDecoder();
  }
  decoderLevel = level;
  if (decoderMode != KV_DM_AUTO)
    decoder = makeDecoder(decoderMode, level, output, static_cast<uint32_t>(decoderColorMode));
  // Worked out before the parity changes, since the test needs the old value. A temporal decoder
  // is not run interlaced, so a full-size interlaced picture goes from, say, 576 shown rows to 288
  // and needs a new layout.
  const bool fieldsNow = level != 0 && decoderParity == KV_DP_INTERLACED && decoderSize == KV_DS_FULL;
  if (fieldsNow) showOneFieldPerPicture();
  if (level != 0) decoderParity = KV_DP_NONINTERLACED;
  handDecoderToWidget();
  if (fieldsNow) {
    applyLayout();
    updateOverlay();
  }
  widget->unlock();
}

void CKVActiveXComponent::updateDecoderLevel(int level) {
  if (level != decoderLevel) rebuildDecoder(level);
}

// --- placement ---

void CKVActiveXComponent::placePicture(const RECT& area, RECT& dest, bool* fill) {
  const PictureLayout layout =
      layoutPicture(area.right, area.bottom, videoZoom, {decodedWidth, decodedHeight}, shownPictureHeight(),
                    decoderSize, isFieldDisplay(decoderSize, decoderParity));
  dest = layout.dest;
  // A cropped layout replaces sourceRect for good. For a full one only the presentation is told
  // and sourceRect stays; in the remaining case the current source rectangle is left alone.
  if (layout.source == PictureLayout::Source::kCropped) {
    sourceRect = layout.croppedSource;
    showSourceRect(sourceRect);
  } else if (layout.source == PictureLayout::Source::kFull) {
    showSourceRect(fullSourceRect);
  }
  if (fill != nullptr) *fill = layout.fill;
}

// Places the picture in the client area and keeps the region around it, the client area minus the
// picture, in the widget for painting the background.
void CKVActiveXComponent::layoutWindow() {
  if (widget == nullptr) return;
  RECT client{0, 0, kWindowlessWidth, kWindowlessHeight};
  if (controlWindow != 0) GetClientRect(controlWindow, &client);
  bool fill = false;
  placePicture(client, displayRect, &fill);
  widget->setBackgroundFill(fill);

  HRGN* background = widget->backgroundRegion();
  // CombineRgn needs an existing region as its target, so an empty one is made the first time and
  // reused afterwards.
  if (*background == 0) *background = CreateRectRgn(0, 0, 0, 0);
  const HRGN whole = CreateRectRgn(client.left, client.top, client.right, client.bottom);
  const HRGN picture = CreateRectRgn(displayRect.left, displayRect.top, displayRect.right, displayRect.bottom);
  if (CombineRgn(*background, whole, picture, RGN_DIFF) == ERROR) OutputDebugStringA("\nODS-> Error : CombineRgn");
  DeleteObject(whole);
  DeleteObject(picture);
}

void CKVActiveXComponent::layoutFullScreen() {
  if (widget == nullptr) return;
  const RECT screen{0, 0, widget->GetScreenWidth(), widget->GetScreenHeight()};
  placePicture(screen, fullScreenRect, nullptr);
  // An overlay picture or a zoom setting that is not fitted gets no border painted here.
  if (isOverlayMode(widget->GetVideoMode()) || !isFitted(videoZoom)) return;

  const HRGN border = CreateRectRgn(screen.left, screen.top, screen.right, screen.bottom);
  const HRGN picture =
      CreateRectRgn(fullScreenRect.left, fullScreenRect.top, fullScreenRect.right, fullScreenRect.bottom);
  // The screen region serves as source and target at once, which CombineRgn allows; what is left
  // is the border around the picture.
  if (CombineRgn(border, border, picture, RGN_DIFF) == ERROR) {
    OutputDebugStringA("\nODS-> Error : CombineRgn");
  } else if (const HDC hdc = ::GetDC(widget->GetWindow()); hdc != 0) {
    FillRgn(hdc, border, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ::ReleaseDC(widget->GetWindow(), hdc);
  }
  DeleteObject(border);
  DeleteObject(picture);
}

// --- zoom ---

HRESULT CKVActiveXComponent::Zoom(float fScale, LONG* plError) {
  // A scale that is refused changes nothing and still leaves KVERR_NOERROR here; only a missing
  // entry or video part is reported.
  LONG result = KVERR_NOERROR;
  CVSource* part = activeVideoPart();
  // A scale that is not a number is refused as a scale below 1.
  const bool enlarging = std::isfinite(fScale) && fScale >= 1.0f;
  if (activeEntry == nullptr || widget == nullptr) {
    result = KVERR_NOSOURCESELECTED;
  } else if (part == nullptr) {
    result = KVERR_NOTVIDEOSOURCE;
  } else if (enlarging) {
    widget->lock();
    // Zooming keeps the centre of what is visible now, so repeated calls do not jump back to the
    // middle of the picture.
    const double cx = (sourceRect.left + sourceRect.right) * 0.5;
    const double cy = (sourceRect.top + sourceRect.bottom) * 0.5;
    zoomFactor = fScale;
    zoomed = true;
    // The scale counts from the full picture and not from the present zoom: at scale 2 a 352 wide
    // picture gives a window 176 wide, also after an earlier zoom.
    sourceRect = zoomWindow(cx, cy, decodedWidth / static_cast<double>(fScale),
                            shownPictureHeight() / static_cast<double>(fScale), decodedWidth, decodedHeight);
    showZoomWindow();
    Refresh();
    // Scale 1 shows the whole picture, so the zoom counts as ended, and CenterZoom and MoveZoom
    // then do nothing.
    if (fScale == 1.0f) zoomed = false;
    widget->unlock();
  }
  if (plError != nullptr) *plError = result;
  return S_OK;
}

HRESULT CKVActiveXComponent::CenterZoom(LONG* plError) {
  if (zoomed && widget != nullptr) {
    widget->lock();
    // Back to the whole shown picture. fullSourceRect is reset as well, since widescreen layout
    // and the way out of it start from that rectangle.
    sourceRect = {0, 0, decodedWidth, shownPictureHeight()};
    fullSourceRect = sourceRect;
    showSourceRect(sourceRect);
    applyLayout();
    zoomFactor = 1.0f;
    zoomed = false;
    Refresh();
    widget->unlock();
  }
  if (plError != nullptr) *plError = KVERR_NOERROR;
  return S_OK;
}

HRESULT CKVActiveXComponent::MoveZoom(LONG lxPos, LONG lyPos, LONG* plError) {
  const LONG destWidth = displayRect.right - displayRect.left;
  const LONG destHeight = displayRect.bottom - displayRect.top;
  // An empty display rectangle is left out, because its width and height are divisors below.
  if (zoomed && widget != nullptr && destWidth > 0 && destHeight > 0) {
    widget->lock();
    const double zw = sourceRect.right - sourceRect.left;
    const double zh = sourceRect.bottom - sourceRect.top;
    // Turns a position in the displayed picture into one in the source. With a window 176 wide
    // starting at 88 and shown 352 wide, position 264 gives 264 * 176 / 352 + 88 = 220 as the new
    // centre.
    const double cx = lxPos * zw / destWidth + sourceRect.left;
    const double cy = lyPos * zh / destHeight + sourceRect.top;
    sourceRect = zoomWindow(cx, cy, zw, zh, decodedWidth, decodedHeight);
    showZoomWindow();
    Refresh();
    widget->unlock();
  }
  if (plError != nullptr) *plError = KVERR_NOERROR;
  return S_OK;
}
