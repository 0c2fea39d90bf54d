// CKVActiveXComponent_Run.cpp - connecting, disconnecting, pairing, starting and pausing the
// parts of the control's sources, and the end of a background connect.
#include <cstdint>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoardList.h"
#include "kvactivexctrl/pictor/internal/playback/JPlayBack.h"
#include "kvactivexctrl/pictor/internal/recording/CRecordingList.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvcodec/Decoder.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JFlag.h"

namespace {

// The side tells KVBoardList::stopSourceFormat which half of an entry's output to end;
// stopBoardOutputs passes it on with the entry's id, so the other half can go on running.
constexpr int32_t kBoardVideoSide = 1;
constexpr int32_t kBoardAudioSide = 2;

// A missing part gives category 0 instead of a null dereference, so the predicates below may be
// called on an entry that lacks its audio or video part.
int32_t categoryOf(CSource* part) { return part == nullptr ? 0 : part->getCategory(); }
bool isFilePart(CSource* part) { return categoryOf(part) == KV_SC_FILE; }
bool isNetworkPart(CSource* part) { return categoryOf(part) == KV_SC_NETWORK; }
// File and board parts need no socket library and always connect at once.
bool isLocalPart(CSource* part) {
  const int32_t category = categoryOf(part);
  return category == KV_SC_FILE || category == KV_SC_HARDWARE;
}
bool isConnected(CSource* part) { return part != nullptr && part->isConnected(); }
bool isOverlayMode(int mode) { return mode == KV_VM_OVERLAY_RGB || mode == KV_VM_OVERLAY_YUY2; }

}  // namespace

// Notifications need a target window even while the control has none of its own, so a windowless
// control falls back to the window of JInvisibleWindow.
HWND CKVActiveXComponent::eventWindow() const { return controlWindow != 0 ? controlWindow : JInvisibleWindow::hwnd(); }

// --- Connecting -----------------------------------------------------------------------------

HRESULT CKVActiveXComponent::ConnectId(LONG lSourceId, SHORT sType, LONG bBlocking, LONG lTimeOut, LONG* plError) {
  *plError = connectEntry(lSourceId, sType, bBlocking, lTimeOut);
  // The COM call itself succeeds whatever happened; the outcome travels only through plError,
  // which must point to valid storage.
  return S_OK;
}

// Resolves the id, checks that the wanted part may connect without the socket library, then leaves
// the work to connectAudio and connectVideo. For KV_ST_AUDIOVIDEO the audio goes first. There the
// return value 1 means the audio half failed and 2 means the video half failed, with the real
// error code kept in lastError.
LONG CKVActiveXComponent::connectEntry(LONG sourceId, SHORT sType, LONG blocking, LONG timeOut) {
  CAVSource* entry = findEntry(sourceId);
  if (entry == nullptr) return KVERR_SOURCENOTFOUND;
  CASource* audio = entry->audioPart;
  CVSource* video = entry->videoPart;
  // When both parts are files, one connection serves sound and picture. It is made through the
  // video part, even if the caller asked for audio only.
  const bool sharedFile = isFilePart(audio) && isFilePart(video);
  switch (sType) {
    case KV_ST_AUDIO:
      // A null part is not local either, so it ends up here too while the socket library is absent
      // and gets the "not an audio source" code. With the library loaded the same code comes from
      // connectPart.
      if (!networkLoaded && !isLocalPart(audio))
        return audio != nullptr ? LONG{KVERR_WINSOCKNOTLOADED} : KVERR_NOTAUDIOSOURCE;
      return sharedFile ? connectVideo(entry, blocking, timeOut) : connectAudio(entry, blocking, timeOut);
    case KV_ST_VIDEO:
      if (!networkLoaded && !isLocalPart(video))
        return video != nullptr ? LONG{KVERR_WINSOCKNOTLOADED} : KVERR_NOTVIDEOSOURCE;
      return connectVideo(entry, blocking, timeOut);
    case KV_ST_AUDIOVIDEO: break;
    default: return KVERR_INVALIDPARAMS;
  }
  if (sharedFile) return connectVideo(entry, blocking, timeOut);
  LONG result = KVERR_NOERROR;
  if (networkLoaded || isLocalPart(audio)) {
    // The entry's own type decides here, not sType: a video-only entry skips the audio half,
    // result stays KVERR_NOERROR and control goes on to the video.
    if (entry->type == KV_ST_AUDIO || entry->type == KV_ST_AUDIOVIDEO) result = connectAudio(entry, blocking, timeOut);
  } else if (audio != nullptr) {
    result = KVERR_WINSOCKNOTLOADED;
  }
  // A half that is already connected counts as success, so a second call can still connect the
  // other half.
  if (result != KVERR_NOERROR && result != KVERR_SOURCEALREADYCONNECTED) {
    lastError = result;
    return 1;
  }
  // Without the socket library an entry that has no video part ends here with the result of its
  // audio half.
  if (!networkLoaded && !isLocalPart(video)) return video != nullptr ? KVERR_WINSOCKNOTLOADED : result;
  if (entry->type == KV_ST_VIDEO || entry->type == KV_ST_AUDIOVIDEO) {
    result = connectVideo(entry, blocking, timeOut);
    if (result != KVERR_NOERROR && result != KVERR_SOURCEALREADYCONNECTED) {
      lastError = result;
      // Takes back the first half, so far as disconnectAudio's own rules for file and shared parts
      // allow, so that a failed pair is not left half connected.
      disconnectAudio(entry);
      return 2;
    }
  }
  return result;
}

LONG CKVActiveXComponent::connectAudio(CAVSource* entry, LONG blocking, LONG timeOut) {
  return connectPart(entry, entry->audioPart, KV_ST_AUDIO, blocking, timeOut);
}

// Connects the video part and, if the entry is the active one, prepares its display at once. After
// a background start the part is not connected yet at this point, so the display step is left to
// OnConnected.
LONG CKVActiveXComponent::connectVideo(CAVSource* entry, LONG blocking, LONG timeOut) {
  const LONG result = connectPart(entry, entry->videoPart, KV_ST_VIDEO, blocking, timeOut);
  if (result != KVERR_NOERROR || entry != activeEntry || !isConnected(entry->videoPart)) return result;
  try {
    showVideoPart(entry);
  } catch (JError* error) {
    // A failure to show the picture does not undo the connection, so result is returned unchanged.
    // JError is thrown by pointer and has to be deleted by whoever catches it.
    delete error;
  }
  return result;
}

// The order matters: picture size, decoder and parity are fitted to the new source before
// displaySucker is pointed at its stream, so that no data of the new size is fed to a decoder
// built for the former one.
void CKVActiveXComponent::showVideoPart(CAVSource* entry) {
  CVSource* video = entry->videoPart;
  adaptPictureSize(video);
  applyParityRule(video, false);
  displaySucker->watchOne(video->getStream());
  if (entry->showStill) showStill(entry);
}

// Common path for both part types. With blocking at 0 a part that is not local connects in the
// background, and KVERR_NOERROR then means only that the attempt has begun. A file or hardware
// part connects before the call returns, whatever blocking says.
LONG CKVActiveXComponent::connectPart(CAVSource* entry, CSource* part, SHORT partType, LONG blocking, LONG timeOut) {
  if (part == nullptr) return partType == KV_ST_AUDIO ? KVERR_NOTAUDIOSOURCE : KVERR_NOTVIDEOSOURCE;
  if (part->isConnected()) return KVERR_SOURCEALREADYCONNECTED;
  // A second attempt must not start while a background connect is under way; the caller has to
  // wait for OnConnected or disconnect first.
  if (part->isConnectPending()) return KVERR_OPINPROGRESS;
  part->setConnectTimeout(timeOut);
  if (blocking == 0 && !isLocalPart(part)) {
    // The entry is named by id and not by pointer, since it may be gone when the connect ends;
    // OnConnected looks it up again.
    part->connectAsync(eventWindow(), entry->id, partType);
    return KVERR_NOERROR;
  }
  const LONG result = part->connect();
  if (result != KVERR_NOERROR) return result;
  // Only network parts are watched. disconnectAudio and disconnectVideo end the watch with
  // stopWatchCount before they disconnect.
  if (isNetworkPart(part)) entry->startWatch(partType, this);
  return KVERR_NOERROR;
}

// End of a background connect. It closes the pending attempt, starts the watch that connectPart
// could not start yet, and does the display work connectVideo had to skip. The Connect event is
// fired in every case, also when the entry has been removed or the video did not connect.
void CKVActiveXComponent::OnConnected(WPARAM partType, LPARAM sourceId) {
  const auto id = static_cast<LONG>(sourceId);
  const auto type = static_cast<SHORT>(partType);
  CAVSource* entry = findEntry(id);
  if (entry != nullptr && type == KV_ST_AUDIO && isNetworkPart(entry->audioPart)) {
    entry->audioPart->cancelConnect();
    entry->startWatch(KV_ST_AUDIO, this);
  } else if (entry != nullptr && type == KV_ST_VIDEO && entry == activeEntry && isConnected(entry->videoPart)) {
    // The active entry's video is shown right away; the branch after this one handles video of an
    // entry that is not active.
    CVSource* video = entry->videoPart;
    if (isNetworkPart(video)) {
      video->cancelConnect();
      entry->startWatch(KV_ST_VIDEO, this);
    }
    try {
      showVideoPart(entry);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  } else if (entry != nullptr && type == KV_ST_VIDEO && isNetworkPart(entry->videoPart) &&
             entry->videoPart->isConnected()) {
    // This entry is not the active one, so its picture is not shown by itself. It may still be the
    // osdPart of the active entry, in which case the running widget is given it as overlay source.
    entry->videoPart->cancelConnect();
    entry->startWatch(KV_ST_VIDEO, this);
    if (activeEntry != nullptr && activeEntry->osdPart == entry->videoPart && widget->isRunning())
      widget->setOverlaySource(entry->videoPart);
  }
  Fire_Connect(id, type);
}

// Fits the decoder to the part's picture. A new size other than zero changes the decoder size and
// rebuilds the decoder; with the size unchanged, or not yet known and still 0, only a different
// temporal level causes a rebuild.
void CKVActiveXComponent::adaptPictureSize(CVSource* part) {
  const int width = part->video.width;
  const int height = part->video.height;
  if ((width != lastVideoWidth || height != lastVideoHeight) && width != 0 && height != 0) {
    // These must be stored before the calls below: resizePicture works out the decoded size from
    // them, and makeDecoder passes them to the decoder's constructor.
    lastVideoWidth = width;
    lastVideoHeight = height;
    fullVideoWidth = *part->getWidth();
    fullVideoHeight = *part->getHeight();
    applyDecoderSize(part->decoderSizeAt(0, decoderSize));
    rebuildDecoder(part->getTemporalLevel());
  } else if (decoderLevel != part->getTemporalLevel()) {
    rebuildDecoder(part->getTemporalLevel());
  }
}

// Fits the field choice to the source's reducedRate: odd becomes even at 2. Only resumeVideo
// passes withMirror, which also turns even back to odd at 1. So a source at 2 switches odd to
// even, and resuming a source at 1 later switches it back.
void CKVActiveXComponent::applyParityRule(CVSource* part, bool withMirror) {
  if (decoderParity == KV_DP_ODD && part->video.reducedRate == 2)
    put_DecoderParity(KV_DP_EVEN);
  else if (withMirror && decoderParity == KV_DP_EVEN && part->video.reducedRate == 1)
    put_DecoderParity(KV_DP_ODD);
}

// --- Disconnecting --------------------------------------------------------------------------

HRESULT CKVActiveXComponent::DisconnectId(LONG lSourceId, SHORT sType, LONG* plError) {
  *plError = disconnectEntry(lSourceId, sType);
  return S_OK;
}

// Checks that there is something to disconnect before calling disconnectAudio or disconnectVideo,
// so that the caller gets a precise code. For KV_ST_AUDIOVIDEO one connected part is enough for
// KVERR_NOERROR.
LONG CKVActiveXComponent::disconnectEntry(LONG sourceId, SHORT sType) {
  CAVSource* entry = findEntry(sourceId);
  if (entry == nullptr) return KVERR_SOURCENOTFOUND;
  switch (sType) {
    case KV_ST_AUDIO:
      if (entry->audioPart == nullptr) return KVERR_NOTAUDIOSOURCE;
      if (!entry->audioPart->isConnected()) return KVERR_SOURCENOTCONNECTED;
      return disconnectAudio(entry);
    case KV_ST_VIDEO:
      if (entry->videoPart == nullptr) return KVERR_NOTAUDIOSOURCE;
      if (!entry->videoPart->isConnected() && !entry->videoPart->isConnectPending()) return KVERR_SOURCENOTCONNECTED;
      return disconnectVideo(entry);
    case KV_ST_AUDIOVIDEO:
      if (isConnected(entry->audioPart)) {
        disconnectAudio(entry);
        // Tested after the audio is done. For a file that carries both, disconnectAudio only stops
        // the sound, and the file itself is closed by this call.
        if (isConnected(entry->videoPart)) disconnectVideo(entry);
        return KVERR_NOERROR;
      }
      if (!isConnected(entry->videoPart)) return KVERR_SOURCENOTCONNECTED;
      disconnectVideo(entry);
      return KVERR_NOERROR;
    default: return KVERR_INVALIDPARAMS;
  }
}

// The address of this control is part of the key, so outputs that another control started for the
// same source id are not matched by it.
void CKVActiveXComponent::stopBoardOutputs(CAVSource* entry, int32_t side) {
  if (boardList != nullptr) boardList->stopSourceFormat(side, entry->id, reinterpret_cast<intptr_t>(this));
}

// Stops the consumers of the sound first, board outputs and playback, and only then touches the
// connection. Depending on the kind of part it may return early with the connection still open.
LONG CKVActiveXComponent::disconnectAudio(CAVSource* entry) {
  CASource* audio = entry->audioPart;
  if (audio == nullptr) return KVERR_NOTAUDIOSOURCE;
  stopBoardOutputs(entry, kBoardAudioSide);
  if (entry == activeEntry && playback->playingSourceId() == entry->id) {
    playback->stop();
    // While the picture runs the part is left playing, since a file's audio part may share its
    // connection with the video.
    if (!widget->isRunning()) audio->pause();
  }
  entry->audioPlayCount = 0;
  // The sound of a file with video has no connection of its own to close; disconnectVideo does
  // that, so recording and connection are left alone here.
  if (isFilePart(audio) && entry->type != KV_ST_AUDIO) return KVERR_NOERROR;
  recordingList->stop(entry->id);
  audio->cancelConnect();
  if (!audio->isConnected()) return KVERR_SOURCENOTCONNECTED;
  // This part was borrowed through AttachSoundSourceId. Its connection belongs to the sound entry
  // and must survive the video entry letting go of it.
  if (entry->sharedPart) return KVERR_NOERROR;
  entry->stopWatchCount(KV_ST_AUDIO);
  return audio->disconnect();
}

// Closing a file's video also ends the data for its sound, so playback has to stop before the
// video part is disconnected or dropped.
void CKVActiveXComponent::stopSharedFileAudio(CAVSource* entry) {
  if (isFilePart(entry->audioPart) && playback->playingSourceId() == entry->id) {
    playback->stop();
    entry->audioPlayCount = 0;
  }
}

// Must only be called for the active entry, because activeEntry is used unchecked. The display
// stops before the source is paused. In a window with an overlay mode, polling, which resumeVideo
// turned off, is switched on again.
void CKVActiveXComponent::stopActiveDisplay(CVSource* video) {
  stopDisplay();
  activeEntry->videoPlayCount = 0;
  video->pause();
  if (widget->GetFullScreenState() == 0 && isOverlayMode(widget->GetVideoMode())) widget->setPolling(true);
}

// Stops everything fed by the video, recordings, board outputs, file sound and display, before the
// part is disconnected. The first three stop even if the part turns out to be missing or not
// connected.
LONG CKVActiveXComponent::disconnectVideo(CAVSource* entry) {
  recordingList->stop(entry->id);
  stopBoardOutputs(entry, kBoardVideoSide);
  stopSharedFileAudio(entry);
  CVSource* video = entry->videoPart;
  if (video == nullptr) return KVERR_NOTVIDEOSOURCE;
  video->cancelConnect();
  if (!video->isConnected()) return KVERR_SOURCENOTCONNECTED;
  entry->stopWatchCount(KV_ST_VIDEO);
  if (entry == activeEntry) {
    if (widget->isRunning()) stopActiveDisplay(video);
    // displaySucker must let go of the stream before disconnect, or it would go on watching a
    // stream whose source is closed.
    displaySucker->watchOne(nullptr);
  }
  entry->videoPlayCount = 0;
  const LONG result = video->disconnect();
  // Makes showVideoPart bring up the still picture again at the next connect.
  entry->showStill = 1;
  return result;
}

// Counterpart of the disconnect methods for a connection that was lost. It returns 1 for audio, 0
// if there was no connected video to drop, and otherwise the result of dropConnection.
int CKVActiveXComponent::dropLostPart(SHORT sType, CAVSource* entry) {
  if (sType == KV_ST_AUDIO) {
    stopBoardOutputs(entry, kBoardAudioSide);
    if (entry == activeEntry)
      pauseEntry(KV_ST_AUDIO);
    else
      entry->audioPlayCount = 0;
    disconnectAudio(entry);
    return 1;
  }
  recordingList->stop(entry->id);
  stopBoardOutputs(entry, kBoardVideoSide);
  stopSharedFileAudio(entry);
  CVSource* video = entry->videoPart;
  if (video == nullptr) return 0;
  video->cancelConnect();
  if (!video->isConnected()) return 0;
  entry->stopWatchCount(KV_ST_VIDEO);
  if (entry == activeEntry) {
    if (widget->isRunning())
      stopActiveDisplay(video);
    else if (entry->showStill)
      widget->stopRendering();
    displaySucker->watchOne(nullptr);
  } else {
    // The lost video may also serve as osdPart of the active entry; it is then taken off the
    // running widget before its connection is dropped.
    entry->videoPlayCount = 0;
    if (activeEntry != nullptr && activeEntry->osdPart == video && widget->isRunning())
      widget->removeOverlaySource(video);
  }
  const int result = video->dropConnection();
  entry->showStill = 1;
  return result;
}

// --- Pairing ----------------------------------------------------------------------------------

HRESULT CKVActiveXComponent::AttachSoundSourceId(LONG lVideoSourceId, LONG lSoundSourceId, LONG* plError) {
  CAVSource* videoEntry = findEntry(lVideoSourceId);
  CAVSource* soundEntry = findEntry(lSoundSourceId);
  if (videoEntry == nullptr || soundEntry == nullptr) {
    *plError = KVERR_SOURCENOTFOUND;
  } else if (soundEntry->audioPart == nullptr || videoEntry->type != KV_ST_VIDEO) {
    *plError = KVERR_UNCOMPATIBLESOURCE;
  } else {
    // Only parts that are not files are paired. With a file on either side nothing changes and the
    // call still reports KVERR_NOERROR.
    if (!isFilePart(soundEntry->audioPart) && !isFilePart(videoEntry->videoPart)) {
      // The audio part is lent and not handed over: sharedPart marks that, and disconnectAudio
      // then leaves the connection open. The entry's type stays KV_ST_VIDEO, so connectEntry does
      // not try to connect the borrowed audio for an audio-video request.
      videoEntry->audioPart = soundEntry->audioPart;
      videoEntry->sharedPart = 1;
      videoEntry->partner = soundEntry;
      soundEntry->partner = videoEntry;
    }
    *plError = KVERR_NOERROR;
  }
  return S_OK;
}

HRESULT CKVActiveXComponent::DetachSoundSourceId(LONG lVideoSourceId, LONG lSoundSourceId, LONG* plError) {
  *plError = KVERR_NOERROR;
  // The only sound id accepted is -1; the sound entry to release is found through the partner link
  // and not by id.
  if (lSoundSourceId != -1) {
    *plError = KVERR_SOURCENOTFOUND;
    return S_OK;
  }
  CAVSource* videoEntry = findEntry(lVideoSourceId);
  if (videoEntry == nullptr) {
    *plError = KVERR_INVALIDPARAMS;
    return S_OK;
  }
  // Acts only on a borrowed audio part, so an entry's own audio is never removed here. Without one
  // the call succeeds and changes nothing.
  if (videoEntry->sharedPart && videoEntry->audioPart != nullptr && !isFilePart(videoEntry->audioPart)) {
    if (videoEntry == activeEntry && playback->playingSourceId() != -1) {
      // Playback has to end while the entry still has its audio part; afterwards nothing here
      // links the sound to this entry.
      playback->stop();
      videoEntry->audioPlayCount = 0;
    }
    videoEntry->audioPart = nullptr;
    videoEntry->sharedPart = 0;
    // Both directions of the link are cleared, or the sound entry would keep pointing at an entry
    // it is no longer paired with.
    if (videoEntry->partner != nullptr) videoEntry->partner->partner = nullptr;
    videoEntry->partner = nullptr;
  }
  return S_OK;
}

// --- Running ----------------------------------------------------------------------------------

HRESULT CKVActiveXComponent::Resume(SHORT sType, LONG* plError) {
  *plError = resumeEntry(sType);
  return S_OK;
}

HRESULT CKVActiveXComponent::Pause(SHORT sType, LONG* plError) {
  *plError = pauseEntry(sType);
  return S_OK;
}

HRESULT CKVActiveXComponent::Start(SHORT sType, LONG* plError) {
  if (activeEntry == nullptr) {
    *plError = KVERR_NOSOURCESELECTED;
    return S_OK;
  }
  // Connects in blocking mode, because the resume that follows needs the connection in place. The
  // resume runs only after KVERR_NOERROR; any other code goes straight back to the caller.
  const LONG result = connectEntry(activeSourceId, sType, 1, -1);
  *plError = result == KVERR_NOERROR ? resumeEntry(sType) : result;
  return S_OK;
}

HRESULT CKVActiveXComponent::Stop(SHORT sType, LONG* plError) {
  *plError = activeEntry == nullptr ? KVERR_NOSOURCESELECTED : disconnectEntry(activeSourceId, sType);
  return S_OK;
}

// With checked set, as for a plain audio request, a missing part or sound already playing is an
// error. Without it, as part of an audio-video request, both count as nothing to do. A sound
// system that is not ready is reported either way.
LONG CKVActiveXComponent::resumeAudio(bool checked) {
  CASource* audio = activeEntry->audioPart;
  if (playback->ensureReady() == 0) return KVERR_NOSOUNDCAPABILITITES;
  if (checked && playback->playingSourceId() != -1) return KVERR_ALREADYPLAYING;
  if (checked && audio == nullptr) return KVERR_NOTAUDIOSOURCE;
  if (audio == nullptr || playback->playingSourceId() != -1) return KVERR_NOERROR;
  if (!audio->isConnected()) return KVERR_SOURCENOTCONNECTED;
  // pauseAudio lowers this count even when nothing plays, and each such pause has to be made up
  // before sound starts. Two pauses while idle take it from 0 to -2; the next two calls give -1
  // and 0 and return here, and the third gives 1 and plays.
  if (++activeEntry->audioPlayCount <= 0) return KVERR_NOERROR;
  audio->play();
  return startAudioPlayback(audio->getStream());
}

// Video counterpart of resumeAudio, with the same count rule. Without checked, a part that is not
// connected gives the plain value 2 instead of an error code.
LONG CKVActiveXComponent::resumeVideo(bool checked) {
  CVSource* video = activeEntry->videoPart;
  if (widget->isRunning()) return checked ? KVERR_ALREADYPLAYING : KVERR_NOERROR;
  if (video == nullptr) return checked ? KVERR_NOTVIDEOSOURCE : KVERR_NOERROR;
  if (!video->isConnected()) return checked ? KVERR_SOURCENOTCONNECTED : 2;
  if (++activeEntry->videoPlayCount <= 0) return KVERR_NOERROR;
  // Polling serves the idle overlay only; it goes off before the display starts, and pauseVideo or
  // stopActiveDisplay turns it on again.
  if (isOverlayMode(videoMode)) widget->setPolling(false);
  applyParityRule(video, true);
  video->play();
  startVideoDisplay();
  return KVERR_NOERROR;
}

LONG CKVActiveXComponent::resumeEntry(SHORT sType) {
  if (activeEntry == nullptr) return KVERR_NOSOURCESELECTED;
  switch (sType) {
    case KV_ST_AUDIO: return resumeAudio(true);
    case KV_ST_VIDEO: return resumeVideo(true);
    case KV_ST_AUDIOVIDEO: {
      const LONG audioResult = resumeAudio(false);
      // Failed sound does not hold back the picture. The audio part is paused and its count reset,
      // so the failed attempt is not counted by a later resume.
      if (audioResult != KVERR_NOERROR && activeEntry->audioPart != nullptr) {
        activeEntry->audioPart->pause();
        activeEntry->audioPlayCount = 0;
      }
      // The two results are added, so for KV_ST_AUDIOVIDEO the caller may get a sum and not one of
      // the KVERR codes.
      return audioResult + resumeVideo(false);
    }
    default: return KVERR_INVALIDPARAMS;
  }
}

// Lowers the play count by one whether or not sound is playing. If it is, playback stops first,
// and the part itself is paused only when the picture is not running or alwaysPauseFile is set.
void CKVActiveXComponent::pauseAudio(bool alwaysPauseFile) {
  CASource* audio = activeEntry->audioPart;
  if (playback->playingSourceId() != -1) {
    playback->stop();
    --activeEntry->audioPlayCount;
    if (alwaysPauseFile || !widget->isRunning()) audio->pause();
  } else {
    --activeEntry->audioPlayCount;
  }
}

// Mirror of pauseAudio: the source keeps running while sound still plays, unless alwaysPauseFile
// says that both halves are being paused.
void CKVActiveXComponent::pauseVideo(bool alwaysPauseFile) {
  CVSource* video = activeEntry->videoPart;
  if (!widget->isRunning()) {
    --activeEntry->videoPlayCount;
    return;
  }
  stopDisplay();
  --activeEntry->videoPlayCount;
  if (alwaysPauseFile || playback->playingSourceId() == -1) video->pause();
  // In GDI mode the decoder writes straight into the part's picture buffer, so a relayout is
  // enough to keep the last picture.
  if (widget->GetVideoMode() == KV_VM_GDI) {
    widget->relayout();
    return;
  }
  // In the other modes the decoder has no such buffer, so the last picture is fetched from the
  // widget into the part's buffer.
  if (video->getPictureBuffer() != nullptr) widget->ReadPicture(video->getPictureBuffer());
  if (widget->GetFullScreenState() == 0 && isOverlayMode(widget->GetVideoMode())) widget->setPolling(true);
}

// A request for one part insists that it exists and is connected. The audio-video request takes
// whichever parts exist, and passes true so that each running half also pauses its source.
LONG CKVActiveXComponent::pauseEntry(SHORT sType) {
  if (activeEntry == nullptr) return KVERR_NOSOURCESELECTED;
  CASource* audio = activeEntry->audioPart;
  CVSource* video = activeEntry->videoPart;
  switch (sType) {
    case KV_ST_AUDIO:
      if (audio == nullptr) return KVERR_NOTAUDIOSOURCE;
      if (!audio->isConnected()) return KVERR_SOURCENOTCONNECTED;
      pauseAudio(false);
      return KVERR_NOERROR;
    case KV_ST_VIDEO:
      if (video == nullptr) return KVERR_NOTVIDEOSOURCE;
      if (!video->isConnected()) return KVERR_SOURCENOTCONNECTED;
      pauseVideo(false);
      return KVERR_NOERROR;
    case KV_ST_AUDIOVIDEO:
      if (audio != nullptr) pauseAudio(true);
      if (video != nullptr) pauseVideo(true);
      return KVERR_NOERROR;
    default: return KVERR_INVALIDPARAMS;
  }
}

// Starts rendering the active entry's video and returns only when the rendering thread has taken
// over. Each case in which nothing can be shown also gives KVERR_NOERROR.
LONG CKVActiveXComponent::startVideoDisplay() {
  if (activeEntry == nullptr || activeEntry->videoPart == nullptr) return KVERR_NOERROR;
  CVSource* video = activeEntry->videoPart;
  const int mode = widget->GetVideoMode();
  if (widget->relayoutPending() && isOverlayMode(mode)) widget->reshowOverlay();
  // GDI mode draws from the part's buffer. Without one, the play count goes back to 0 and the
  // stream is released, as if the video had not been started.
  if (mode == KV_VM_GDI && video->getPictureBuffer() == nullptr) {
    activeEntry->videoPlayCount = 0;
    displaySucker->watchOne(nullptr);
    return KVERR_NOERROR;
  }
  if (displaySucker->getStream() == nullptr) return KVERR_NOERROR;
  // The flag lives on this stack frame, so the method must not return before the rendering thread
  // has set it; the wait at the end ensures that.
  JFlag started(false, false);
  if (decoder != nullptr) decoder->setOutputBuffer(mode == KV_VM_GDI ? video->getPictureBuffer() : nullptr);
  widget->play(eventWindow(), &started, activeEntry);
  if (isFilePart(video)) widget->watchEndOfFile(eventWindow(), video->getEofEvent());
  // The rendering thread sets the flag first thing; a widget that could not start it is idle.
  if (widget->isRunning()) started.wait();
  return KVERR_NOERROR;
}

// Stops rendering and then, for a file, withdraws the end-of-file watch set up by
// startVideoDisplay by passing window 0.
void CKVActiveXComponent::stopDisplay() {
  widget->stop();
  if (activeEntry != nullptr && isFilePart(activeEntry->videoPart))
    widget->watchEndOfFile(0, activeEntry->videoPart->getEofEvent());
}

// The id passed here is what playingSourceId is later compared with when an entry is disconnected;
// -1 there stands for no playback.
LONG CKVActiveXComponent::startAudioPlayback(JStream* stream) { return playback->play(activeSourceId, stream); }
