// CKVActiveXComponent_Sources.cpp - the source list and source addresses: adding, listing,
// enumerating, activating and removing the control's source entries.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/HostText.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoardList.h"
#include "kvactivexctrl/pictor/internal/playback/JPlayBack.h"
#include "kvactivexctrl/pictor/internal/presentation/PictureModes.h"
#include "kvactivexctrl/pictor/internal/recording/CRecordingList.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSourceList.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/sources/SourceAddressOpener.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvcodec/Decoder.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"

namespace {

// The part address before the first ':' at or after the seventh character (scheme and host),
// that ':' included; the whole address when there is none.
std::string schemeAndHost(const std::string& url) {
  const size_t colon = url.find(':', 6);
  return colon == std::string::npos ? url : url.substr(0, colon + 1);
}

// Decodes into a temporary malloc-style buffer and copies that into a new BSTR, which the caller
// then owns. If decoding leaves no buffer, the result is an empty BSTR.
BSTR bstrFromUtf8(const std::string& text) {
  WCHAR* wide = nullptr;
  JUTF8Codec::decodeAlloc(text.c_str(), &wide);
  BSTR result = SysAllocString(wide ? wide : u"");
  std::free(wide);
  return result;
}

// Builds the one address text that stands for the entry. A part that is absent counts as an empty
// address.
std::string entryUrl(const CAVSource* entry) {
  std::string audio = entry->audioPart ? entry->audioPart->getUrl() : "";
  std::string video = entry->videoPart ? entry->videoPart->getUrl() : "";
  if (entry->type == KV_ST_AUDIO) return audio;
  if (entry->type == KV_ST_VIDEO) return video;
  // For a file the video address already stands for both parts, so no audio address is appended.
  if (entry->videoPart && entry->videoPart->getCategory() == KV_SC_FILE) return video;
  const std::string head = schemeAndHost(video);
  if (head == schemeAndHost(audio)) return video + "," + audio.substr(head.size());
  return video + "," + audio;
}

}  // namespace

// --- Members --------------------------------------------------------------------------------

HRESULT CKVActiveXComponent::AddSource(BSTR bstrURL, LONG* plSourceId) {
  if (plSourceId == nullptr) return E_POINTER;
  *plSourceId = addSource(hostTextUtf8(bstrURL).c_str());
  return S_OK;
}

// The id -1 removes all entries. The outcome goes to plError, while the HRESULT only reports a
// null output pointer.
HRESULT CKVActiveXComponent::RemoveSourceId(LONG lSourceId, LONG* plError) {
  if (plError == nullptr) return E_POINTER;
  *plError = lSourceId == -1 ? removeAllEntries() : removeEntry(lSourceId);
  return S_OK;
}

HRESULT CKVActiveXComponent::GetActiveSourceId(LONG* plSourceId) {
  if (plSourceId == nullptr) return E_POINTER;
  *plSourceId = activeSourceId;
  return S_OK;
}

// An unknown id reaches setActiveEntry as null and comes back in plError as KVERR_SOURCENOTFOUND,
// with the current source left active.
HRESULT CKVActiveXComponent::SetActiveSourceId(LONG newVal, LONG* plError) {
  if (plError == nullptr) return E_POINTER;
  *plError = setActiveEntry(findEntry(newVal));
  return S_OK;
}

HRESULT CKVActiveXComponent::NextSource(LONG* plSourceId) {
  if (plSourceId == nullptr) return E_POINTER;
  *plSourceId = activateNeighbour(true);
  return S_OK;
}

HRESULT CKVActiveXComponent::PreviousSource(LONG* plSourceId) {
  if (plSourceId == nullptr) return E_POINTER;
  *plSourceId = activateNeighbour(false);
  return S_OK;
}

// An unknown id still returns S_OK: the caller recognises it by the type -1 and by lastError.
HRESULT CKVActiveXComponent::GetSourceType(LONG lSourceId, SHORT* psType) {
  if (psType == nullptr) return E_POINTER;
  const CAVSource* entry = findEntry(lSourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    *psType = -1;
    return S_OK;
  }
  *psType = static_cast<SHORT>(entry->type);
  return S_OK;
}

// On failure the caller receives the text "Error" together with S_OK, and lastError holds the
// reason. A successful call leaves lastError as it was.
HRESULT CKVActiveXComponent::GetSourceURL(LONG lSourceId, BSTR* pbstrURL) {
  if (pbstrURL == nullptr) return E_POINTER;
  const CAVSource* entry = findEntry(lSourceId);
  std::string url = "Error";
  if (entry == nullptr)
    lastError = KVERR_SOURCENOTFOUND;
  else if (entry->type < KV_ST_AUDIO || entry->type > KV_ST_AUDIOVIDEO)
    lastError = KVERR_UNKNOWNERROR;
  else
    url = entryUrl(entry);
  *pbstrURL = bstrFromUtf8(url);
  return S_OK;
}

// Asks the list directly and leaves lastError alone, so a caller can probe an id without
// disturbing an earlier error.
HRESULT CKVActiveXComponent::IsValidId(LONG lSourceId, LONG* plValid) {
  if (plValid == nullptr) return E_POINTER;
  *plValid = sourceList != nullptr && sourceList->find(lSourceId) != nullptr ? 1 : 0;
  return S_OK;
}

// Takes a snapshot of the ids, which EnumSourcesIdsNext then hands out one by one. Sources added
// or removed later don't change it, so an id may have gone by the time it is delivered. The
// control has a single queue, so a second call restarts the enumeration for every user of it.
HRESULT CKVActiveXComponent::EnumSourcesIdsBegin(LONG* plCount) {
  if (plCount == nullptr) return E_POINTER;
  enumerationQueue.clear();
  std::vector<LONG> ids;
  if (sourceList != nullptr) sourceList->collectIds(ids);
  enumerationQueue.assign(ids.begin(), ids.end());
  *plCount = static_cast<LONG>(ids.size());
  return S_OK;
}

// Yields -1 once the queue is empty, and also when no enumeration was begun.
HRESULT CKVActiveXComponent::EnumSourcesIdsNext(LONG* plSourceId) {
  if (plSourceId == nullptr) return E_POINTER;
  *plSourceId = -1;
  if (!enumerationQueue.empty()) {
    *plSourceId = enumerationQueue.front();
    enumerationQueue.pop_front();
  }
  return S_OK;
}

HRESULT CKVActiveXComponent::EnumSourcesIdsEnd() {
  enumerationQueue.clear();
  return S_OK;
}

// --- Lookup and the entry's address ---------------------------------------------------------

CAVSource* CKVActiveXComponent::findEntry(LONG sourceId) {
  // The active entry is answered without a list search. The test for -1 is needed because
  // activeSourceId is -1 while nothing is active.
  if (sourceId != -1 && sourceId == activeSourceId) return activeEntry;
  return sourceList != nullptr ? sourceList->find(sourceId) : nullptr;
}

// --- Adding ---------------------------------------------------------------------------------

LONG CKVActiveXComponent::addSource(const char* address) {
  if (sourceList == nullptr) {
    lastError = KVERR_UNKNOWNERROR;
    return -1;
  }
  // openUrl passes the address of lastError along, so the reason for a failure is recorded there
  // and only -1 needs returning here.
  CAVSource* entry = openUrl(address);
  if (entry == nullptr) return -1;
  return sourceList->push(entry)->id;
}

CAVSource* CKVActiveXComponent::openUrl(const char* address) {
  const SourceContext context{sourceList, playback, boardList};
  return openSourceAddress(address, context, &lastError);
}

// --- Removing -------------------------------------------------------------------------------

void CKVActiveXComponent::paintBackgroundPicture() {
  if (widget != nullptr) widget->PaintBitmap(backgroundBitmap.handle, backgroundBitmap.width, backgroundBitmap.height);
}

void CKVActiveXComponent::stopOverlayPolling() {
  // Outside the overlay modes there is neither polling nor an overlay to take down.
  if (widget == nullptr || !isOverlayMode(widget->GetVideoMode())) return;
  widget->setPolling(false);
  widget->HideOverlay();
}

void CKVActiveXComponent::takeReportedDecoderSize() {
  // Starts from the current size, so decoderSize keeps its value if get_DecoderSize writes
  // nothing.
  LONG reported = decoderSize;
  get_DecoderSize(&reported);
  decoderSize = reported;
}

void CKVActiveXComponent::unpair(CAVSource* entry) {
  // Precondition: entry has a partner. removeEntry calls this before it disconnects the entry's
  // own parts, because the partner may still be using them.
  CAVSource* partner = entry->partner;
  if (partner->sharedPart && partner->audioPart != nullptr && partner->audioPart == entry->audioPart) {
    // The partner plays or records the audio part that is about to go: both stop first.
    if (partner == activeEntry && playback != nullptr && playback->playingSourceId() == partner->id) {
      playback->stop();
      partner->audioPlayCount = 0;
    }
    if (recordingList != nullptr) recordingList->stop(partner->id);
    partner->audioPart = nullptr;
    partner->sharedPart = 0;
  }
  // The partner may show this entry's video part as its overlay. The widget has to let go of it
  // before the part disappears, and it only holds it while the partner is active.
  if (partner->osdPart != nullptr && partner->osdPart == entry->videoPart) {
    if (partner == activeEntry && widget != nullptr) widget->removeOverlaySource(partner->osdPart);
    partner->osdPart = nullptr;
    partner->osdAttached = 0;
  }
  // Both directions are cleared, so the surviving entry keeps no pointer to the one being deleted.
  partner->partner = nullptr;
  entry->partner = nullptr;
}

// The order matters: the partner is released first, then the parts are disconnected, then the
// active state is cleared, and the entry is deleted last. No other source is activated in its
// place.
LONG CKVActiveXComponent::removeEntry(LONG sourceId) {
  if (sourceId == activeSourceId) takeReportedDecoderSize();
  CAVSource* entry = findEntry(sourceId);
  if (entry == nullptr) return KVERR_SOURCENOTFOUND;
  if (entry->partner != nullptr) unpair(entry);
  if (entry->audioPart != nullptr) disconnectAudio(entry);
  if (entry->videoPart != nullptr) disconnectVideo(entry);
  if (entry == activeEntry) {
    activeEntry = nullptr;
    activeSourceId = -1;
    // In GDI mode attachVideoPart pointed the decoder at this entry's picture buffer, so the
    // decoder must drop it before the entry is deleted.
    if (decoder != nullptr) decoder->setOutputBuffer(nullptr);
    stopOverlayPolling();
    paintBackgroundPicture();
  }
  // The entry leaves the list before it is deleted, so the list never holds a dangling pointer.
  sourceList->remove(entry->id);
  delete entry;
  return KVERR_NOERROR;
}

// Everything that draws on the entries (boards, playback, display, sucker, recorders) is stopped
// or detached before the list is cleared at the end. An empty or absent list counts as success.
LONG CKVActiveXComponent::removeAllEntries() {
  if (sourceList == nullptr || sourceList->count() == 0) return KVERR_NOERROR;
  takeReportedDecoderSize();
  if (boardList != nullptr) boardList->stopSource(reinterpret_cast<intptr_t>(this));
  if (playback != nullptr) playback->stop();
  if (widget != nullptr && widget->isRunning()) stopDisplay();
  stopOverlayPolling();
  if (activeEntry != nullptr) paintBackgroundPicture();
  if (displaySucker != nullptr && displaySucker->getStream() != nullptr) displaySucker->watchOne(nullptr);
  // The recorders read the entries' streams: they go first.
  delete recordingList;
  // A fresh, empty list takes its place at once, so recordingList doesn't point to the deleted
  // one.
  recordingList = new CRecordingList;
  activeEntry = nullptr;
  activeSourceId = -1;
  sourceList->clear();
  return KVERR_NOERROR;
}

// --- Activation -----------------------------------------------------------------------------

LONG CKVActiveXComponent::activateNeighbour(bool next) {
  // A neighbour is defined relative to the active source, so without one there is nowhere to step
  // from.
  if (activeEntry == nullptr || sourceList == nullptr) {
    lastError = KVERR_NOSOURCESELECTED;
    return -1;
  }
  CAVSource* neighbour = nullptr;
  const bool found = next ? sourceList->neighbourBefore(activeSourceId, &neighbour)
                          : sourceList->neighbourAfter(activeSourceId, &neighbour);
  const LONG result = found ? setActiveEntry(neighbour) : KVERR_SOURCENOTFOUND;
  // Both a missing neighbour and a failed activation end here: the code goes to lastError and the
  // caller gets -1.
  if (result != KVERR_NOERROR) {
    lastError = result;
    return -1;
  }
  return activeSourceId;
}

// Quiets the outgoing source while activeEntry still refers to it. The play counts are left
// untouched, which lets setActiveEntry resume the source when it is chosen again. The widget must
// exist; setActiveEntry checks that.
void CKVActiveXComponent::windDownActiveEntry() {
  CVSource* video = activeEntry != nullptr ? activeEntry->videoPart : nullptr;
  const int mode = widget->GetVideoMode();
  if (widget->isRunning()) {
    stopDisplay();
    if (video != nullptr) {
      video->pause();
      uint8_t* picture = video->getPictureBuffer();
      // Saves the last picture so that showActiveVideo can put it back later. In GDI mode this
      // isn't needed, since the decoder writes straight into that buffer.
      if (mode != KV_VM_GDI && picture != nullptr) widget->ReadPicture(picture);
    }
  } else if (isOverlayMode(mode)) {
    widget->setPolling(false);
  }
  if (playback != nullptr && playback->playingSourceId() != -1) {
    playback->stop();
    if (activeEntry != nullptr && activeEntry->audioPart != nullptr) activeEntry->audioPart->pause();
  }
}

LONG CKVActiveXComponent::attachVideoPart(CAVSource* entry) {
  CVSource* video = entry->videoPart;
  adaptPictureSize(video);
  // The buffer is remade when it is missing, when it was made for another decoder size, or when
  // the video mode has moved between RGB and non-RGB. Otherwise the stored picture is kept.
  if (video->getPictureBuffer() == nullptr || video->getPictureDecoderSize() != decoderSize ||
      CVSource::isRgbMode(video->getPictureVideoMode()) != CVSource::isRgbMode(videoMode))
    remakePictureBuffer(video);
  const bool gdi = widget->GetVideoMode() == KV_VM_GDI;
  if (decoder != nullptr) decoder->setOutputBuffer(gdi ? video->getPictureBuffer() : nullptr);
  applyParityRule(video, false);
  // An unconnected part is no error: the sucker is detached from the previous stream and the entry
  // can still become active.
  if (!video->isConnected()) {
    if (displaySucker->getStream() != nullptr) displaySucker->watchOne(nullptr);
    return KVERR_NOERROR;
  }
  if (displaySucker->getStream() != video->getStream()) {
    try {
      displaySucker->watchOne(video->getStream());
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      // The old source has already been wound down, so after a failed watch the control is left
      // with no active source rather than a half-attached one.
      displaySucker->watchOne(nullptr);
      activeEntry = nullptr;
      activeSourceId = -1;
      return KVERR_OUTOFMEMORY;
    }
  }
  if (entry->showStill) showStill(entry);
  return KVERR_NOERROR;
}

void CKVActiveXComponent::showActiveVideo(CAVSource* entry) {
  CVSource* video = entry->videoPart;
  const bool windowed = widget->GetFullScreenState() == 0;
  const int mode = widget->GetVideoMode();
  // A positive count means the video is to run, so the live display starts. Otherwise only the
  // stored picture is shown.
  if (entry->videoPlayCount > 0) {
    if (windowed && (videoZoom == KV_VZ_CENTERED || videoZoom == KV_VZ_BESTFITS)) widget->fillBackground();
    if (isOverlayMode(mode)) widget->reshowOverlay();
    video->play();
    startVideoDisplay();
    return;
  }
  if (mode != KV_VM_GDI && video->getPictureBuffer() != nullptr) widget->WritePicture(video->getPictureBuffer());
  Refresh();
  // With no running display to refresh it, a windowed overlay relies on polling.
  // windDownActiveEntry switches that off again.
  if (windowed && isOverlayMode(mode)) widget->setPolling(true);
}

LONG CKVActiveXComponent::setActiveEntry(CAVSource* entry) {
  // The size is refreshed before attachVideoPart compares it with the size the picture buffer was
  // made for.
  takeReportedDecoderSize();
  if (entry == nullptr) return KVERR_SOURCENOTFOUND;
  if (entry == activeEntry) return KVERR_NOERROR;
  if (widget == nullptr || displaySucker == nullptr) return KVERR_UNKNOWNERROR;
  // Must run before activeEntry changes, because it pauses the parts of the old entry.
  windDownActiveEntry();
  if (entry->videoPart != nullptr) {
    const LONG result = attachVideoPart(entry);
    if (result != KVERR_NOERROR) return result;
  } else if (displaySucker->getStream() != nullptr) {
    // An audio-only entry has no video stream, so the sucker must stop watching the previous
    // source's.
    displaySucker->watchOne(nullptr);
  }
  activeEntry = entry;
  activeSourceId = entry->id;
  // Audio resumes only if it was playing when the entry was last active or was started since, as
  // the count shows.
  if (entry->audioPlayCount > 0 && entry->audioPart != nullptr) {
    entry->audioPart->play();
    startAudioPlayback(entry->audioPart->getStream());
  }
  if (entry->videoPart != nullptr)
    showActiveVideo(entry);
  else
    paintBackgroundPicture();
  return KVERR_NOERROR;
}
