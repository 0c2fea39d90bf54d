// CKVActiveXComponent_Info.cpp - what the host can ask about the sources, the control and the
// computer (GetInfo and the measurement members), the few per-source settings (quality, queue
// length, video standard), and loading and unloading the socket library.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/KVErrorCodes.h"
#include "common/KVErrorFromSystemCode.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/base/SystemQueries.h"
#include "kvactivexctrl/pictor/internal/playback/JPlayBack.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/core/CodePageText.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "platform/com/atlmodule.h"
#include "platform/gdi/dc.h"
#include "platform/kernel/base/lasterror.h"

namespace {

// Compares without regard to case. The loop stops at the end of the shorter text, and the last
// test then demands that both have ended, so "os" does not match "osx". The casts are needed
// because tolower is undefined for negative char values.
bool sameWord(const char* text, const char* word) {
  for (; *text != 0 && *word != 0; ++text, ++word)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*word)))
      return false;
  return *text == 0 && *word == 0;
}

// The number GetInfo "id" answers: the library's module handle, the same for every control of
// the library and fixed while it is loaded.
LONG libraryIdentity() {
  return kvcom::thisLibraryModule != nullptr ? static_cast<LONG>(kvcom::thisLibraryModule->GetModuleInstance()) : 0;
}

// The numbers SetLastError accepts, as 0 and three separate ranges: 23 and 102 pass, while 1, 24
// and 101 do not.
bool isKnownErrorNumber(LONG value) {
  return value == 0 || (value >= 2 && value <= 23) || (value >= 102 && value <= 112) || (value >= 202 && value <= 222);
}

}  // namespace

// --- control and computer ---

LONG CKVActiveXComponent::infoAnswer(const char* command) {
  // The prefixes are matched with case, unlike the words compared by sameWord. sizeof counts the
  // closing zero, hence the - 1; what follows the colon is handed to diskFreeSpace, so
  // "diskfreespacelow:c:" passes "c:".
  static constexpr char kLowPrefix[] = "diskfreespacelow:";
  static constexpr char kHighPrefix[] = "diskfreespacehigh:";
  if (sameWord(command, "os")) return operatingSystemCode();
  if (sameWord(command, "cpuspeed")) return processorSpeed();
  // Asking may make the playback ready as a side effect; any answer other than 1 counts as no
  // sound.
  if (sameWord(command, "soundcapabilities")) return playback != nullptr && playback->ensureReady() == 1 ? 1 : 0;
  if (std::strncmp(command, kLowPrefix, sizeof kLowPrefix - 1) == 0)
    return diskFreeSpace(command + sizeof kLowPrefix - 1, false);
  if (std::strncmp(command, kHighPrefix, sizeof kHighPrefix - 1) == 0)
    return diskFreeSpace(command + sizeof kHighPrefix - 1, true);
  // Compared with case, so "ID" falls through and ends as 0.
  if (std::strcmp(command, "id") == 0) return libraryIdentity();
  if (widget == nullptr) return 0;  // the display's questions need the widget
  if (sameWord(command, "actualdisplaymode")) {
    // Stays -1 unless the widget fills it in.
    int32_t mode = -1;
    widget->GetCurrentDisplayMode(&mode);
    return mode;
  }
  if (sameWord(command, "displaymodes")) {
    // The list is refreshed first. Each mode then reaches the host as an event during this call,
    // and the number of modes is the answer.
    widget->EnumDisplayModes();
    JModeList& modes = widget->displayModes();
    const int32_t count = modes.size();
    for (int32_t index = 0; index < count; ++index) Fire_DisplayModes(static_cast<LONG>(displayModeAt(modes, index)));
    return count;
  }
  if (sameWord(command, "videomode")) {
    // One bit for each supported mode, counted from mode 1: mode 3 sets 1 << 2, which is 4, and
    // modes 1 and 3 together give 5.
    LONG mask = 0;
    for (int mode = KV_VM_GDI; mode <= KV_VM_OVERLAY_YUY2; ++mode)
      if (widget->IsModeSupported(mode)) mask |= 1 << (mode - 1);
    return mask;
  }
  if (sameWord(command, "minoverlaystretchfactor") || sameWord(command, "maxoverlaystretchfactor")) {
    // One call yields both factors, and the word decides which is returned; both are 0 if the
    // widget leaves them unset.
    DWORD minimum = 0;
    DWORD maximum = 0;
    widget->GetOverlayStretch(&minimum, &maximum);
    return static_cast<LONG>(sameWord(command, "minoverlaystretchfactor") ? minimum : maximum);
  }
  return 0;
}

// A null command and an unknown one both answer 0, so the host cannot tell them from a real answer
// of 0.
HRESULT CKVActiveXComponent::GetInfo(BSTR bstrCommand, LONG* psInfo) {
  LONG answer = 0;
  if (bstrCommand != nullptr) {
    const std::string command = narrowString(std::u16string(bstrCommand), 0);
    answer = infoAnswer(command.c_str());
  }
  if (psInfo != nullptr) *psInfo = answer;
  return S_OK;
}

// A failed start arrives as a JError pointer, which is deleted here. The host still gets S_OK;
// networkLoaded is set only after initWinsock has returned, so a failure leaves it as it was.
HRESULT CKVActiveXComponent::LoadWinSock2() {
  try {
    initWinsock();
    networkLoaded = true;
  } catch (JError* error) {
    delete error;
  }
  return S_OK;
}

HRESULT CKVActiveXComponent::UnloadWinSock2() {
  cleanupWinsock();
  networkLoaded = false;
  return S_OK;
}

// Answers -1 when there is no widget or no device context. The host has to give the context back
// through ReleaseDC.
HRESULT CKVActiveXComponent::GetDC(LONG* plDC) {
  if (widget == nullptr) {
    if (plDC != nullptr) *plDC = -1;
    return S_OK;
  }
  // The leading :: picks the Windows function; without it the name would find this member. The
  // same holds for GetLastError below.
  const HDC hdc = ::GetDC(widget->GetWindow());
  LONG answer = static_cast<LONG>(hdc);
  if (hdc == 0) {
    answer = -1;
    lastError = KVErrorFromSystemCode(::GetLastError());
  }
  if (plDC != nullptr) *plDC = answer;
  return S_OK;
}

// Takes the number GetDC answered. Windows returns 1 for a context it released, and anything else
// is reported as KVERR_UNKNOWNERROR.
HRESULT CKVActiveXComponent::ReleaseDC(LONG lDC, LONG* plError) {
  if (widget == nullptr) {
    if (plError != nullptr) *plError = KVERR_UNKNOWNERROR;
    return S_OK;
  }
  const int released = ::ReleaseDC(widget->GetWindow(), static_cast<HDC>(lDC));
  if (plError != nullptr) *plError = released == 1 ? KVERR_NOERROR : KVERR_UNKNOWNERROR;
  return S_OK;
}

// Reading does not clear the number; the host does that with SetLastError and 0.
HRESULT CKVActiveXComponent::GetLastError(LONG* plLastError) {
  if (plLastError != nullptr) *plLastError = lastError;
  return S_OK;
}

// A number outside the known ranges is ignored without notice, and the former one stays.
HRESULT CKVActiveXComponent::SetLastError(LONG lLastError) {
  if (isKnownErrorNumber(lLastError)) lastError = lLastError;
  return S_OK;
}

// Without a widget the host's variable is left untouched, as in GetWindow and IsFullScreen, so the
// host should set it beforehand.
HRESULT CKVActiveXComponent::GetRealFPS(float* pfFPS) {
  if (widget == nullptr) return S_OK;
  if (pfFPS != nullptr) *pfFPS = static_cast<float>(widget->realFrameRate());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetWindow(LONG* plWindow) {
  if (widget == nullptr) return S_OK;
  if (plWindow != nullptr) *plWindow = static_cast<LONG>(widget->GetWindow());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetZoom(float* pfZoom) {
  if (pfZoom != nullptr) *pfZoom = zoomFactor;
  return S_OK;
}

HRESULT CKVActiveXComponent::IsFullScreen(SHORT* psFullScreen) {
  if (widget == nullptr) return S_OK;
  if (psFullScreen != nullptr) *psFullScreen = static_cast<SHORT>(widget->GetFullScreenState());
  return S_OK;
}

HRESULT CKVActiveXComponent::IsAttached(LONG, LONG* plAttached) {
  if (plAttached != nullptr) *plAttached = -1;
  return S_OK;
}

HRESULT CKVActiveXComponent::GetSource(LONG, SHORT, LONG*) { return S_OK; }

HRESULT CKVActiveXComponent::GetAttachedCount(LONG, LONG*) { return S_OK; }

// --- sources ---

namespace {

// A missing part counts as category 0, which lets the checks below treat "no part" as one more
// category.
int categoryOf(CSource* part) { return part == nullptr ? 0 : part->getCategory(); }
bool isConnectedPart(CSource* part) { return part != nullptr && part->isConnected(); }
bool isFilePart(CSource* part) { return categoryOf(part) == KV_SC_FILE; }

// The entry's audio part for sType 1, its video part for 2; null otherwise or when absent.
CSource* partOfType(CAVSource* entry, SHORT sType) {
  if (sType == KV_ST_AUDIO && entry->audioPart != nullptr) return entry->audioPart;
  if (sType == KV_ST_VIDEO && entry->videoPart != nullptr) return entry->videoPart;
  return nullptr;
}

// A BSTR of the UTF-8 `text`; empty for a null or empty text.
BSTR utf8Text(const char* text) {
  // decodeAlloc hands over a buffer that is released with free; SysAllocString makes its own copy
  // first. The caller owns the BSTR.
  WCHAR* decoded = nullptr;
  JUTF8Codec::decodeAlloc(text, &decoded);
  BSTR made = SysAllocString(decoded != nullptr ? decoded : u"");
  std::free(decoded);
  return made;
}

// Writes `value` to `out` when it is not null.
template <class T, class V>
void answer(T* out, V value) {
  // Lets the members below accept null for the outputs the host does not want.
  if (out != nullptr) *out = static_cast<T>(value);
}

}  // namespace

// The checks of the members that read a video part of an entry: no entry 10, no video part 15,
// not connected 12 (a file part passes when `filePasses`). Null with lastError set on failure.
CVSource* CKVActiveXComponent::connectedVideoPart(LONG sourceId, bool filePasses) {
  // The checks run from the entry to its part to the connection, so the first thing missing
  // decides the number. On success lastError keeps its former value, since nothing here clears it.
  CAVSource* entry = findEntry(sourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    return nullptr;
  }
  CVSource* video = entry->videoPart;
  if (video == nullptr) {
    lastError = KVERR_NOTVIDEOSOURCE;
    return nullptr;
  }
  if (!isConnectedPart(video) && !(filePasses && isFilePart(video))) {
    lastError = KVERR_SOURCENOTCONNECTED;
    return nullptr;
  }
  return video;
}

// The audio counterpart of connectedVideoPart, except that a file part passes unconnected for
// every caller.
CASource* CKVActiveXComponent::connectedAudioPart(LONG sourceId) {
  CAVSource* entry = findEntry(sourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    return nullptr;
  }
  CASource* audio = entry->audioPart;
  if (audio == nullptr) {
    lastError = KVERR_NOTAUDIOSOURCE;
    return nullptr;
  }
  if (!isConnectedPart(audio) && !isFilePart(audio)) {
    lastError = KVERR_SOURCENOTCONNECTED;
    return nullptr;
  }
  return audio;
}

// The video part of the entry when its category is `wanted` (0: any but none): no entry 10, no
// part 15, another category 11, and when `connected`, not connected 12.
CVSource* CKVActiveXComponent::videoPartOfCategory(CAVSource* entry, int wanted, bool connected) {
  // Accepts null, so callers can pass the result of findEntry straight in.
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    return nullptr;
  }
  CVSource* video = entry->videoPart;
  // Also 0 when there is no video part, so this one test covers the null pointer before it is used
  // below.
  const int category = categoryOf(video);
  if (category == 0) {
    lastError = KVERR_NOTVIDEOSOURCE;
    return nullptr;
  }
  if (wanted != 0 && category != wanted) {
    lastError = KVERR_UNCOMPATIBLESOURCE;
    return nullptr;
  }
  if (connected && !isConnectedPart(video)) {
    lastError = KVERR_SOURCENOTCONNECTED;
    return nullptr;
  }
  return video;
}

// Bit 1 means the active source's sound is playing and bit 2 that the picture is running, so 3 is
// both. Without an active entry the answer is 0, whatever the widget does.
HRESULT CKVActiveXComponent::get_Running(SHORT* pVal) {
  SHORT running = 0;
  if (activeEntry != nullptr) {
    if (playback != nullptr && playback->playingSourceId() == activeSourceId) running |= 1;
    if (widget != nullptr && widget->isRunning()) running |= 2;
  }
  answer(pVal, running);
  return S_OK;
}

// Without an active video part the last known width is answered, so the host still gets a size;
// the height works the same way.
HRESULT CKVActiveXComponent::get_VideoWidth(SHORT* pVal) {
  CVSource* video = activeVideoPart();
  answer(pVal, video != nullptr ? *video->getWidth() : lastVideoWidth);
  return S_OK;
}

HRESULT CKVActiveXComponent::get_VideoHeight(SHORT* pVal) {
  CVSource* video = activeVideoPart();
  answer(pVal, video != nullptr ? *video->getHeight() : lastVideoHeight);
  return S_OK;
}

// The output is set to -1 before any check, so a failed call leaves -1 there and the reason in
// lastError. The getters that follow keep to the same pattern.
HRESULT CKVActiveXComponent::GetFPS(LONG lSourceId, SHORT* psFPS) {
  answer(psFPS, -1);
  if (CVSource* video = connectedVideoPart(lSourceId, false)) answer(psFPS, video->getFPS());
  return S_OK;
}

// The active entry is tested here first, so that having none gives KVERR_NOSOURCESELECTED and not
// the "not found" number of videoPartOfCategory. The part need not be connected.
HRESULT CKVActiveXComponent::GetFramesLost(LONG* plFramesLost) {
  answer(plFramesLost, -1);
  if (activeEntry == nullptr)
    lastError = KVERR_NOSOURCESELECTED;
  else if (CVSource* video = videoPartOfCategory(activeEntry, 0, false))
    answer(plFramesLost, video->getFramesLost());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetFramesLostEx(LONG lSourceId, LONG* plFramesLost) {
  answer(plFramesLost, -1);
  if (CVSource* video = videoPartOfCategory(findEntry(lSourceId), 0, false))
    answer(plFramesLost, video->getFramesLost());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetVidX(LONG lSourceId, SHORT* psVidX) {
  answer(psVidX, -1);
  if (CVSource* video = connectedVideoPart(lSourceId, false)) answer(psVidX, *video->getWidth());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetVidY(LONG lSourceId, SHORT* psVidY) {
  answer(psVidY, -1);
  if (CVSource* video = connectedVideoPart(lSourceId, false)) answer(psVidY, *video->getHeight());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetVideoFormat(LONG lSourceId, SHORT* psVideoFormat) {
  answer(psVideoFormat, -1);
  if (CVSource* video = connectedVideoPart(lSourceId, false)) answer(psVideoFormat, video->video.standard);
  return S_OK;
}

// Passes true, so a file part is read even while it is not connected, which the neighbouring video
// getters refuse.
HRESULT CKVActiveXComponent::GetFields(LONG lSourceId, SHORT* psFields) {
  answer(psFields, -1);
  if (CVSource* video = connectedVideoPart(lSourceId, true)) answer(psFields, video->video.reducedRate);
  return S_OK;
}

// Here and in the next three getters the values come from the part's audio description, which for
// a file part is read without a connection.
HRESULT CKVActiveXComponent::GetSampleRate(LONG lSourceId, LONG* plSampleRate) {
  answer(plSampleRate, -1);
  if (CASource* audio = connectedAudioPart(lSourceId)) answer(plSampleRate, audio->audio.sampleRate);
  return S_OK;
}

HRESULT CKVActiveXComponent::GetChannels(LONG lSourceId, SHORT* psChannels) {
  answer(psChannels, -1);
  if (CASource* audio = connectedAudioPart(lSourceId)) answer(psChannels, audio->audio.channels);
  return S_OK;
}

HRESULT CKVActiveXComponent::GetBitsPerSample(LONG lSourceId, SHORT* psBitsPerSample) {
  answer(psBitsPerSample, -1);
  if (CASource* audio = connectedAudioPart(lSourceId)) answer(psBitsPerSample, audio->audio.bitsPerSample);
  return S_OK;
}

HRESULT CKVActiveXComponent::GetChunk(LONG lSourceId, SHORT* psChunk) {
  answer(psChunk, -1);
  if (CASource* audio = connectedAudioPart(lSourceId)) answer(psChunk, audio->audio.chunk);
  return S_OK;
}

// Takes every video category but files, a rule videoPartOfCategory cannot express because it tests
// for one wanted category. The file test comes before the connection test, so a file part is
// reported as incompatible whether connected or not.
HRESULT CKVActiveXComponent::GetQuality(LONG lSourceId, SHORT* psQuality) {
  answer(psQuality, -1);
  CAVSource* entry = findEntry(lSourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
  } else if (const int category = categoryOf(entry->videoPart); category == 0) {
    lastError = KVERR_NOTVIDEOSOURCE;
  } else if (category == KV_SC_FILE) {
    lastError = KVERR_UNCOMPATIBLESOURCE;
  } else if (!isConnectedPart(entry->videoPart)) {
    lastError = KVERR_SOURCENOTCONNECTED;
  } else {
    answer(psQuality, entry->videoPart->getQuality());
  }
  return S_OK;
}

// The connection is not checked beforehand: getFrameSize itself answers -1 when there is none, and
// that is turned into lastError while -1 goes to the host.
HRESULT CKVActiveXComponent::GetFrameSize(LONG lSourceId, SHORT* psFrameSize) {
  answer(psFrameSize, -1);
  if (CVSource* video = videoPartOfCategory(findEntry(lSourceId), KV_SC_NETWORK, false)) {
    const int size = video->getFrameSize();
    if (size == -1) lastError = KVERR_SOURCENOTCONNECTED;
    answer(psFrameSize, size);
  }
  return S_OK;
}

// Unlike GetFrameSize, has the connection checked before the part is asked.
HRESULT CKVActiveXComponent::GetMaxFrameSize(LONG lSourceId, SHORT* psMaxFrameSize) {
  answer(psMaxFrameSize, -1);
  if (CVSource* video = videoPartOfCategory(findEntry(lSourceId), KV_SC_NETWORK, true))
    answer(psMaxFrameSize, video->getMaxFrameSize());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetTemporalLevel(LONG lSourceId, SHORT* psTemporalLevel) {
  answer(psTemporalLevel, -1);
  if (CVSource* video = videoPartOfCategory(findEntry(lSourceId), 0, true))
    answer(psTemporalLevel, video->getTemporalLevel());
  return S_OK;
}

// Needs a network part but no connection.
HRESULT CKVActiveXComponent::GetMaxRate(LONG lSourceId, LONG* plMaxRate) {
  answer(plMaxRate, -1);
  if (CVSource* video = videoPartOfCategory(findEntry(lSourceId), KV_SC_NETWORK, false))
    answer(plMaxRate, video->getMaxRate());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetSourcePort(SHORT sType, LONG lSourceId, SHORT* psPort) {
  answer(psPort, -1);
  CAVSource* entry = findEntry(lSourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    return S_OK;
  }
  // For any other type this is null, which is why the type is tested before the part: a wrong type
  // would otherwise be reported as a missing video part.
  CSource* part = partOfType(entry, sType);
  if (sType != KV_ST_AUDIO && sType != KV_ST_VIDEO)
    lastError = KVERR_INVALIDPARAMS;
  else if (categoryOf(part) == 0)
    lastError = sType == KV_ST_AUDIO ? KVERR_NOTAUDIOSOURCE : KVERR_NOTVIDEOSOURCE;
  else if (categoryOf(part) != KV_SC_NETWORK)
    lastError = KVERR_UNCOMPATIBLESOURCE;
  else
    answer(psPort, part->getPort());
  return S_OK;
}

// Only type 0 is accepted, and the video part's category goes before the audio part's. An entry
// with neither part leaves -1 and does not touch lastError.
HRESULT CKVActiveXComponent::GetSourceCategory(SHORT sType, LONG lSourceId, SHORT* psCategory) {
  answer(psCategory, -1);
  CAVSource* entry = findEntry(lSourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
  } else if (sType != 0) {
    lastError = KVERR_INVALIDPARAMS;
  } else if (entry->videoPart != nullptr) {
    answer(psCategory, categoryOf(entry->videoPart));
  } else if (entry->audioPart != nullptr) {
    answer(psCategory, categoryOf(entry->audioPart));
  }
  return S_OK;
}

// With a type of audio or video the named part answers. Any other type is accepted only for an
// entry with a file part, where the audio part is tried first.
HRESULT CKVActiveXComponent::GetSourceProtocol(SHORT sType, LONG lSourceId, SHORT* psProtocol) {
  answer(psProtocol, -1);
  CAVSource* entry = findEntry(lSourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    return S_OK;
  }
  CASource* audio = entry->audioPart;
  CVSource* video = entry->videoPart;
  if (sType == KV_ST_AUDIO) {
    if (audio == nullptr)
      lastError = KVERR_NOTAUDIOSOURCE;
    else
      answer(psProtocol, audio->getProtocol());
  } else if (sType == KV_ST_VIDEO) {
    if (video == nullptr)
      lastError = KVERR_NOTVIDEOSOURCE;
    else
      answer(psProtocol, video->getProtocol());
  } else if (isFilePart(audio)) {
    answer(psProtocol, audio->getProtocol());
  } else if (isFilePart(video)) {
    answer(psProtocol, video->getProtocol());
  } else {
    lastError = KVERR_INVALIDPARAMS;
  }
  return S_OK;
}

// Builds a mask: audio gives 1 when connected or 4 while connecting, video 2 or 8. Audio connected
// with video still connecting is 1 | 8 = 9. A part that is connected is not asked whether a
// connect is pending.
HRESULT CKVActiveXComponent::IsConnected(LONG lSourceId, SHORT* piConnected) {
  SHORT state = 0;
  if (CAVSource* entry = findEntry(lSourceId); entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
  } else {
    if (CSource* audio = entry->audioPart) state |= audio->isConnected() ? 1 : audio->isConnectPending() ? 4 : 0;
    if (CSource* video = entry->videoPart) state |= video->isConnected() ? 2 : video->isConnectPending() ? 8 : 0;
  }
  answer(piConnected, state);
  return S_OK;
}

// Collects in one call what the single getters answer, but reports through plError and leaves
// lastError alone. On failure all five outputs hold -1.
HRESULT CKVActiveXComponent::GetVideoInfo(LONG lSourceId, SHORT* psX, SHORT* psY, SHORT* psVideoFormat, SHORT* psFPS,
                                          SHORT* psFields, LONG* plError) {
  for (SHORT* out : {psX, psY, psVideoFormat, psFPS, psFields}) answer(out, -1);
  LONG result = KVERR_NOERROR;
  CAVSource* entry = findEntry(lSourceId);
  CVSource* video = entry != nullptr ? entry->videoPart : nullptr;
  if (entry == nullptr) {
    result = KVERR_SOURCENOTFOUND;
  } else if (video == nullptr) {
    result = KVERR_NOTVIDEOSOURCE;
  } else if (!isConnectedPart(video)) {
    result = KVERR_SOURCENOTCONNECTED;
  } else {
    answer(psX, *video->getWidth());
    answer(psY, *video->getHeight());
    answer(psVideoFormat, video->video.standard);
    answer(psFPS, video->getFPS());
    answer(psFields, video->video.reducedRate);
  }
  answer(plError, result);
  return S_OK;
}

// Reports like GetVideoInfo, through plError only. A file part is accepted without a connection,
// just as in connectedAudioPart.
HRESULT CKVActiveXComponent::GetSoundInfo(LONG lSourceId, LONG* plSampleRate, SHORT* psChannels, SHORT* psBitsPerSample,
                                          SHORT* psChunk, LONG* plError) {
  answer(plSampleRate, -1);
  for (SHORT* out : {psChannels, psBitsPerSample, psChunk}) answer(out, -1);
  LONG result = KVERR_NOERROR;
  CAVSource* entry = findEntry(lSourceId);
  CASource* audio = entry != nullptr ? entry->audioPart : nullptr;
  if (entry == nullptr) {
    result = KVERR_SOURCENOTFOUND;
  } else if (audio == nullptr) {
    result = KVERR_NOTAUDIOSOURCE;
  } else if (!isConnectedPart(audio) && !isFilePart(audio)) {
    result = KVERR_SOURCENOTCONNECTED;
  } else {
    answer(plSampleRate, audio->audio.sampleRate);
    answer(psChannels, audio->audio.channels);
    answer(psBitsPerSample, audio->audio.bitsPerSample);
    answer(psChunk, audio->audio.chunk);
  }
  answer(plError, result);
  return S_OK;
}

// The part whose data rate GetRate and GetRateEx read: the video part when it is a network or
// file part or the audio part is a file part; null (lastError 11) for other entries.
CSource* CKVActiveXComponent::ratePart(CAVSource* entry) {
  CVSource* video = entry->videoPart;
  CASource* audio = entry->audioPart;
  // The entry must not be null here; both callers check it first.
  const int videoCategory = categoryOf(video);
  if (videoCategory != KV_SC_NETWORK && videoCategory != KV_SC_FILE && !isFilePart(audio)) {
    lastError = KVERR_UNCOMPATIBLESOURCE;
    return nullptr;
  }
  // The video part wins whenever there is one, even if only a file audio part let the entry pass
  // the test above.
  if (video != nullptr) return video;
  return audio;
}

// Divides by 1024 and rounds up, so that a small rate does not show as 0: 1 gives 1, 1024 gives 1
// and 1025 gives 2.
HRESULT CKVActiveXComponent::GetRate(LONG* plRate) {
  answer(plRate, -1);
  if (activeEntry == nullptr) {
    lastError = KVERR_NOSOURCESELECTED;
  } else if (CSource* part = ratePart(activeEntry)) {
    if (!isConnectedPart(part))
      lastError = KVERR_SOURCENOTCONNECTED;
    else
      answer(plRate, (part->getRate() + 1023) / 1024);
  }
  return S_OK;
}

// The factor is 1/1024 and the added 0.5 rounds to the nearest whole number, so 1025 gives 1 where
// GetRate gives 2, and 100 gives 0. The connection is not tested here either.
HRESULT CKVActiveXComponent::GetRateEx(LONG lSourceId, LONG* plRate) {
  answer(plRate, -1);
  if (CAVSource* entry = findEntry(lSourceId); entry == nullptr)
    lastError = KVERR_SOURCENOTFOUND;
  else if (CSource* part = ratePart(entry))
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): the rate may be negative, truncation kept
    answer(plRate, static_cast<LONG>(part->getRate() * 0.0009765625 + 0.5));
  return S_OK;
}

// On failure the host receives the text "Error" along with lastError, not a null string. Types
// other than audio and video give the name of a file part, audio first; entries without one are
// left to GetSourceURL. The host frees the string.
HRESULT CKVActiveXComponent::GetSourceURLEx(SHORT sType, LONG lSourceId, BSTR* pBSTR) {
  if (pBSTR == nullptr) return E_POINTER;
  *pBSTR = nullptr;
  CAVSource* entry = findEntry(lSourceId);
  const auto nameOf = [](CSource* part) { return utf8Text(part->getName()); };
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    *pBSTR = SysAllocString(u"Error");
  } else if (sType == KV_ST_AUDIO || sType == KV_ST_VIDEO) {
    CSource* part = partOfType(entry, sType);
    if (part == nullptr) {
      lastError = sType == KV_ST_AUDIO ? KVERR_NOTAUDIOSOURCE : KVERR_NOTVIDEOSOURCE;
      *pBSTR = SysAllocString(u"Error");
    } else {
      *pBSTR = nameOf(part);
    }
  } else if (isFilePart(entry->audioPart)) {
    *pBSTR = nameOf(entry->audioPart);
  } else if (isFilePart(entry->videoPart)) {
    *pBSTR = nameOf(entry->videoPart);
  } else {
    return GetSourceURL(lSourceId, pBSTR);
  }
  return S_OK;
}

// videoPartOfCategory writes its reason into lastError, but this member reports through plError.
// The number is therefore moved to the result and the former lastError put back. Only a connected
// hardware video part is accepted.
HRESULT CKVActiveXComponent::SetQuality(LONG lSourceId, SHORT nQuality, LONG* plError) {
  const LONG before = lastError;
  CVSource* video = videoPartOfCategory(findEntry(lSourceId), KV_SC_HARDWARE, true);
  LONG result = KVERR_NOERROR;
  if (video == nullptr) {
    result = lastError;
    lastError = before;
  } else {
    video->setQuality(nQuality);
  }
  answer(plError, result);
  return S_OK;
}

// Checks the entry, then the type, then the length, which must lie between 1 and 29, and the
// connection last.
HRESULT CKVActiveXComponent::SetQueue(LONG lSourceId, SHORT sType, SHORT sQueue, LONG* plError) {
  LONG result = KVERR_NOERROR;
  CAVSource* entry = findEntry(lSourceId);
  if (entry == nullptr) {
    result = KVERR_SOURCENOTFOUND;
  } else if ((entry->type & sType) == 0) {
    result = (sType & KV_ST_VIDEO) != 0 ? KVERR_NOTVIDEOSOURCE : KVERR_NOTAUDIOSOURCE;
  } else if (sQueue < 1 || sQueue > 29) {
    result = KVERR_INVALIDPARAMS;
  } else {
    CASource* audio = entry->audioPart;
    CVSource* video = entry->videoPart;
    if (sType == KV_ST_AUDIO || sType == KV_ST_VIDEO) {
      CSource* part = partOfType(entry, sType);
      // A single named part has to be connected. As its type bit is set in the entry, the part is
      // looked up by that type.
      if (!isConnectedPart(part))
        result = KVERR_SOURCENOTCONNECTED;
      else if (sType == KV_ST_AUDIO)
        audio->setQueue(sQueue);
      else
        video->setQueue(sQueue);
    } else {
      // With both types asked for, a part that is absent or not connected is passed over and the
      // result stays KVERR_NOERROR.
      if (isConnectedPart(audio)) audio->setQueue(sQueue);
      if (isConnectedPart(video)) video->setQueue(sQueue);
    }
  }
  answer(plError, result);
  return S_OK;
}

// Changes the standard of a connected hardware source and, if the picture size changes with it,
// brings every setting that depends on the size up to date. As in SetQuality, the reason for a
// failure goes to plError and lastError is put back.
HRESULT CKVActiveXComponent::SetVideoFormat(LONG lSourceId, SHORT nVf, LONG* plError) {
  const LONG before = lastError;
  CVSource* video = videoPartOfCategory(findEntry(lSourceId), KV_SC_HARDWARE, true);
  LONG result = KVERR_NOERROR;
  if (video == nullptr || widget == nullptr) {
    result = video == nullptr ? lastError : KVERR_UNKNOWNERROR;
    lastError = before;
  } else {
    // Held until the picture buffer is remade, so that no other holder of the widget's lock meets
    // the new standard with the old sizes.
    widget->lock();
    video->setVideoFormat(nVf);
    const int width = *video->getWidth();
    const int height = *video->getHeight();
    // Nothing is rebuilt when the size is the same, or while either side is 0 and so not a usable
    // picture size.
    if ((width != lastVideoWidth || height != lastVideoHeight) && width != 0 && height != 0) {
      lastVideoWidth = fullVideoWidth = width;
      lastVideoHeight = fullVideoHeight = height;
      // The current size is set aside and -1 stored in its place, so that put_DecoderSize is given
      // a value that differs from the stored one. The new picture sizes are stored before the
      // setters are repeated, and the buffer is remade last.
      const int size = decoderSize;
      decoderSize = -1;
      put_DecoderSize(size);
      put_DecoderMode(decoderMode);
      put_VideoZoom(videoZoom);
      remakePictureBuffer(video);
    }
    widget->unlock();
  }
  answer(plError, result);
  return S_OK;
}

// Serves file parts only, and the type must be audio or video: any other type finds no part and
// ends as KVERR_UNCOMPATIBLESOURCE. After a failure the string is null, not the text "Error" that
// GetSourceURLEx gives, and the reason is in lastError.
HRESULT CKVActiveXComponent::GetPropertyBag(LONG lSourceId, SHORT sType, BSTR* pbstrProperties) {
  if (pbstrProperties == nullptr) return E_POINTER;
  *pbstrProperties = nullptr;
  CAVSource* entry = findEntry(lSourceId);
  if (entry == nullptr) {
    lastError = KVERR_SOURCENOTFOUND;
    return S_OK;
  }
  CSource* part = partOfType(entry, sType);
  if (!isFilePart(part)) {
    lastError = KVERR_UNCOMPATIBLESOURCE;
  } else if (!isConnectedPart(part)) {
    lastError = KVERR_SOURCENOTCONNECTED;
  } else {
    *pbstrProperties = utf8Text(part->getProperties(sType).c_str());
  }
  return S_OK;
}
