// CKVActiveXComponent_Board.cpp - board outputs, board on-screen text, the OSD source of an entry
// and the text windows over the picture.
#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/HostText.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoardList.h"
#include "kvactivexctrl/pictor/internal/presentation/OsdWindow.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "platform/com/olecolor.h"

namespace {

// Sends an entry's audio and video streams to output boards, draws text on those boards, links one
// entry's video to another as an overlay, and manages text windows over the picture. Entries are
// looked up by source id, while board work goes through the shared boardList, which may be null
// and is tested before use. Every HRESULT method here returns S_OK, so a failure shows only in an
// out parameter or in lastError, and some calls with no board to act on do nothing silently. The
// component's own address is passed as the owner when an output is started, stopped or queried, so
// these calls must agree on it.
constexpr int32_t kSecondGeneration = 4;

// Resolves system colour indexes as well as plain RGB values. If the translation fails, rgb keeps
// its initial 0, which is black.
COLORREF translated(OLE_COLOR colour) {
  COLORREF rgb = 0;
  OleTranslateColor(colour, 0, &rgb);
  return rgb;
}

// The background with the opacity in its top byte.
uint32_t withAlpha(OLE_COLOR colour, SHORT alpha) {
  // The cast to uint16_t stops a negative alpha from being sign-extended, and the unsigned
  // multiplication keeps just its low eight bits. Alpha 128 with colour 0x0000FF gives 0x800000FF,
  // while alpha 256 wraps to 0.
  return static_cast<uint32_t>(static_cast<uint16_t>(alpha)) * 0x1000000u + translated(colour);
}

}  // namespace

// --- Board outputs ---

HRESULT CKVActiveXComponent::GetKVBoards(SHORT* psNumber) {
  *psNumber = static_cast<SHORT>(boardList ? boardList->count() : 0);
  return S_OK;
}

// Shared by both output-on methods. It returns an error code and never touches lastError. The
// checks run in order: a board, the entry, then the parts its type needs.
LONG CKVActiveXComponent::startBoardOutput(LONG lSourceId, SHORT sNumber, LONG videoFormat) {
  if (boardList == nullptr || boardList->count() == 0) return KVERR_NOKVPCIBOARD;
  CAVSource* const entry = findEntry(lSourceId);
  if (entry == nullptr) return KVERR_SOURCENOTFOUND;
  CASource* const audio = entry->audioPart;
  CVSource* const video = entry->videoPart;
  const bool audioReady = audio != nullptr && audio->isConnected();
  const bool videoReady = video != nullptr && video->isConnected();
  // Audio is handed over only when the list is of this kind. An audio-only entry is refused
  // otherwise, but a combined entry can still send its video.
  const bool audioBoard = boardList->kind() == kSecondGeneration;
  JStream* audioStream = nullptr;
  JStream* videoStream = nullptr;
  switch (entry->type) {
    case 1:
      if (!audioReady) return KVERR_SOURCENOTCONNECTED;
      if (!audioBoard) return KVERR_UNCOMPATIBLESOURCE;
      audioStream = audio->getStream();
      break;
    case 2:
      if (!videoReady) return KVERR_SOURCENOTCONNECTED;
      videoStream = video->getStream();
      break;
    case 3:
      // A combined entry tolerates a missing half: a part that is not ready leaves its stream null
      // and the other still goes out.
      if (audioReady && audioBoard) audioStream = audio->getStream();
      if (videoReady) videoStream = video->getStream();
      break;
    default: return KVERR_UNCOMPATIBLESOURCE;
  }
  // The temporal level is read only if a video stream is really being sent; audio-only output uses
  // 0.
  const int32_t level = video != nullptr && videoStream != nullptr ? video->getTemporalLevel() : 0;
  const intptr_t owner = reinterpret_cast<intptr_t>(this);
  // -1 means no explicit format. Because a SHORT of -1 widens to a LONG of -1, OutputToKVBoardOnEx
  // called with -1 takes this same path.
  if (videoFormat == -1) return boardList->outputOn(audioStream, videoStream, lSourceId, owner, sNumber, level, 1);
  return boardList->outputOnEx(audioStream, videoStream, videoFormat, lSourceId, owner, sNumber, level, 1);
}

HRESULT CKVActiveXComponent::OutputToKVBoardOn(LONG lSourceId, SHORT sNumber, LONG* plError) {
  *plError = startBoardOutput(lSourceId, sNumber, -1);
  return S_OK;
}

HRESULT CKVActiveXComponent::OutputToKVBoardOnEx(LONG lSourceId, SHORT sNumber, SHORT nVideoFormat, LONG* plError) {
  *plError = startBoardOutput(lSourceId, sNumber, nVideoFormat);
  return S_OK;
}

HRESULT CKVActiveXComponent::OutputToKVBoardOff(SHORT sNumber, LONG* plSourceId) {
  *plSourceId = -1;
  if (boardList == nullptr || boardList->count() == 0) {
    lastError = KVERR_NOKVPCIBOARD;
    return S_OK;
  }
  // The source id comes back through a local int32_t because LONG is a distinct type. It starts at
  // -1, so the caller sees -1 unless outputOff writes an id.
  int32_t stopped = -1;
  lastError = boardList->outputOff(3, &stopped, reinterpret_cast<intptr_t>(this), sNumber);
  *plSourceId = stopped;
  return S_OK;
}

// Unlike the off call, this tests only for a null list, so an empty list is still asked and its
// result goes to lastError.
HRESULT CKVActiveXComponent::IsPlayingKVBoard(SHORT sNumber, LONG* plSourceId) {
  int32_t playing = -1;
  lastError =
      boardList ? boardList->isPlaying(&playing, reinterpret_cast<intptr_t>(this), sNumber) : KVERR_NOKVPCIBOARD;
  *plSourceId = playing;
  return S_OK;
}

HRESULT CKVActiveXComponent::HasSync(SHORT nNumber, SHORT* pnHasSync) {
  *pnHasSync = -1;
  if (boardList == nullptr || boardList->count() == 0) {
    lastError = KVERR_NOKVPCIBOARD;
    return S_OK;
  }
  // The lock is held from the lookup until hasSync has returned, because the channel pointer
  // belongs to the list. Any early return added between must unlock first.
  boardList->lock();
  KorvaneChannel* const channel = boardList->getBoard(nNumber);
  if (channel == nullptr)
    lastError = KVERR_NOKVPCIBOARD;
  else
    *pnHasSync = channel->hasSync() ? 1 : 0;
  boardList->unlock();
  return S_OK;
}

// --- Board on-screen text ---

HRESULT CKVActiveXComponent::DisplayOsd(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR TextClr, OLE_COLOR BackClr,
                                        SHORT sAlpha, SHORT sNumber, LONG* plOsdId) {
  *plOsdId = -1;
  // The id was preset to -1, so that is what the caller gets when there is no board to draw on.
  if (boardList == nullptr || boardList->count() == 0) {
    lastError = KVERR_NOKVPCIBOARD;
    return S_OK;
  }
  *plOsdId = boardList->displayOsd(hostTextUtf8(bstrText).c_str(), lX, lY, translated(TextClr),
                                   withAlpha(BackClr, sAlpha), sNumber);
  return S_OK;
}

HRESULT CKVActiveXComponent::UpdateOsd(LONG lOsdId, BSTR bstrText, OLE_COLOR TextClr, OLE_COLOR BackClr, SHORT sAlpha) {
  if (boardList != nullptr && boardList->count() != 0)
    boardList->updateOsd(lOsdId, hostTextUtf8(bstrText).c_str(), translated(TextClr), withAlpha(BackClr, sAlpha));
  return S_OK;
}

HRESULT CKVActiveXComponent::RemoveOsd(LONG lOsdId) {
  if (boardList != nullptr && boardList->count() != 0) boardList->removeOsd(lOsdId);
  return S_OK;
}

HRESULT CKVActiveXComponent::ClearOsd(SHORT sNumber) {
  if (boardList != nullptr && boardList->count() != 0) boardList->clearOsd(sNumber);
  return S_OK;
}

// --- The OSD source of an entry ---

HRESULT CKVActiveXComponent::AttachSourceOsdId(LONG lVideoSourceId, LONG lOsdSourceId, LONG* plError) {
  *plError = KVERR_NOERROR;
  CAVSource* const videoEntry = findEntry(lVideoSourceId);
  CAVSource* const osdEntry = findEntry(lOsdSourceId);
  if (videoEntry == nullptr || osdEntry == nullptr) {
    *plError = KVERR_SOURCENOTFOUND;
    return S_OK;
  }
  if (videoEntry->videoPart == nullptr || osdEntry->videoPart == nullptr) {
    *plError = KVERR_UNCOMPATIBLESOURCE;
    return S_OK;
  }
  // The link is stored both ways: the video entry holds the overlay part, and each entry points to
  // the other as partner. Detaching relies on these fields.
  videoEntry->osdAttached = 1;
  videoEntry->osdPart = osdEntry->videoPart;
  videoEntry->partner = osdEntry;
  osdEntry->partner = videoEntry;
  // The widget shows only the active entry, so for any other entry just the link is recorded.
  if (videoEntry == activeEntry && widget != nullptr) widget->setOverlaySource(osdEntry->videoPart);
  return S_OK;
}

HRESULT CKVActiveXComponent::DetachSourceOsdId(LONG lSourceId, LONG* plError) {
  *plError = KVERR_NOERROR;
  CAVSource* const entry = findEntry(lSourceId);
  if (entry == nullptr) {
    *plError = KVERR_SOURCENOTFOUND;
    return S_OK;
  }
  // Detaching an entry with no overlay counts as success. The entry that supplies the overlay does
  // not get this flag from attaching, so detach must be called with the video entry's id.
  if (entry->osdAttached == 0) return S_OK;
  if (entry == activeEntry && widget != nullptr) {
    // This must come before osdPart is cleared, since the widget needs the pointer to know which
    // overlay to drop.
    widget->removeOverlaySource(entry->osdPart);
    // A widget that is not running is refreshed explicitly, so that the removed overlay does not
    // linger in the picture.
    if (!widget->isRunning()) Refresh();
  }
  entry->osdPart = nullptr;
  entry->osdAttached = 0;
  if (entry->partner != nullptr) entry->partner->partner = nullptr;
  entry->partner = nullptr;
  return S_OK;
}

// --- Text windows ---

LONG CKVActiveXComponent::addTextWindow(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR BackClr, OLE_COLOR TextClr,
                                        BSTR bstrFontName, LONG lPointSize, bool bold, bool italic, bool underline,
                                        bool strikeOut) {
  // The parent is chosen when the window is created: the full-screen window if the widget is in
  // that state, otherwise the control's own.
  const HWND parent = widget != nullptr && widget->GetFullScreenState() != 0 ? fullScreenWindow : controlWindow;
  auto* const text = new OsdWindow(parent, bstrText, lX, lY, translated(BackClr), translated(TextClr),
                                   hostTextUtf8(bstrFontName).c_str(), lPointSize, bold, italic, underline, strikeOut);
  textWindows.at(textWindows.size()) = text;
  return static_cast<LONG>(text->id());
}

// Uses the defaults of addTextWindow: no font name, size 0, and bold as the only style.
HRESULT CKVActiveXComponent::TextOut(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR BackClr, OLE_COLOR TextClr,
                                     LONG* plTextId) {
  *plTextId = addTextWindow(bstrText, lX, lY, BackClr, TextClr, nullptr, 0, true, false, false, false);
  return S_OK;
}

HRESULT CKVActiveXComponent::TextOutEx(BSTR bstrText, LONG lX, LONG lY, OLE_COLOR BackClr, OLE_COLOR TextClr,
                                       BSTR bstrFontName, LONG lPointSize, LONG bBold, LONG bItalic, LONG bUnderline,
                                       LONG bStrikeOut, LONG* plTextId) {
  *plTextId = addTextWindow(bstrText, lX, lY, BackClr, TextClr, bstrFontName, lPointSize, bBold != 0, bItalic != 0,
                            bUnderline != 0, bStrikeOut != 0);
  return S_OK;
}

// An id of -1 deletes all text windows; another id deletes the first match, and an unknown one
// changes nothing. With ids 5, 6 and 7, removing 6 skips index 0, deletes at index 1 and stops.
HRESULT CKVActiveXComponent::RemoveText(LONG lTextId) {
  for (int32_t i = 0; i < textWindows.size();) {
    OsdWindow* const text = textWindows.at(i);
    if (lTextId != -1 && static_cast<LONG>(text->id()) != lTextId) {
      ++i;
      continue;
    }
    // The array holds raw owning pointers, so the window is deleted before its slot is removed.
    // The index stays put because the next element moves into that slot.
    delete text;
    textWindows.removeAt(i);
    if (lTextId != -1) break;
  }
  return S_OK;
}
