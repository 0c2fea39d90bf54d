// CKVActiveXComponent_Playback.cpp - the file playback members: length, position, seeking, loop
// and rate of the active entry's file part, the one-time still picture and the end of a file.
#include <cstdlib>
#include <memory>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/recording/CRecordingList.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvcodec/Decoder.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/com/olecolor.h"

namespace {

// Seeking and the still picture use this to decide whether a pending relayout needs the overlay
// shown again.
bool isOverlayMode(int mode) { return mode == KV_VM_OVERLAY_RGB || mode == KV_VM_OVERLAY_YUY2; }

// The duration of one frame of the part's stream in milliseconds; 0 without a stream.
double frameDurationMs(CVSource* video) {
  JStream* stream = video->getStream();
  if (stream == nullptr) return 0.0;
  // The stream info is handed over as a malloc block, so the unique_ptr releases it with std::free
  // on return.
  const std::unique_ptr<StreamInfo, decltype(&std::free)> info(stream->getStreamInfo(), &std::free);
  return info ? StreamInfo::frameDurationMs(info.get()) : 0.0;
}

// Drops the frames queued for the display reader, at most `limit` (kAllFrames: every one).
constexpr int kAllFrames = -1;
// The limit is an upper bound: an empty queue ends the loop early, and a limit of 0 drops nothing.
// Each frame obtained is released before the next is requested.
void dropQueuedFrames(SoftSucker* reader, int limit) {
  for (int dropped = 0; limit == kAllFrames || dropped < limit; ++dropped) {
    int32_t sequence = -1;
    if (reader->getFrame(nullptr, &sequence, 0) == nullptr) return;
    reader->releaseFrame();
  }
}

}  // namespace

// --- The getters' checks ----------------------------------------------------------------------

CVSource* CKVActiveXComponent::connectedFilePart(CAVSource* entry, LONG missingEntryError) {
  // Returns the video part only for a connected file source. Otherwise it returns null and leaves
  // the reason in lastError, so callers just keep their preset -1. The code for a missing entry
  // comes from the caller, because "nothing selected" and "unknown id" are reported differently.
  if (entry == nullptr) {
    lastError = missingEntryError;
    return nullptr;
  }
  switch (entry->videoCategory()) {
    case KV_SC_FILE:
      if (entry->videoPart->isConnected()) return entry->videoPart;
      lastError = KVERR_SOURCENOTCONNECTED;
      return nullptr;
    // Category 0 stands for an entry without video.
    case 0: lastError = KVERR_NOTVIDEOSOURCE; return nullptr;
    default: lastError = KVERR_UNCOMPATIBLESOURCE; return nullptr;
  }
}

// Works back from the part's read position to the frame on screen by subtracting the temporal
// delay, the frames still queued for display, and one because the position is already past the
// last frame read. With 100 frames, position 50, delay 2 and lag 3 the result is (50 - 2 - 3 - 1 +
// 100) % 100 = 44. Adding the total lets a looping file wrap: position 0 without delay or lag
// gives 99.
int CKVActiveXComponent::displayedFrame(CVSource* video) {
  const int total = video->getTotalFrames();
  // Also keeps the modulo below from dividing by zero.
  if (total <= 0) return -1;
  // An unknown lag counts as an empty display queue.
  const int lag = displaySucker->lag() < 0 ? 0 : displaySucker->lag();
  const int temporalDelay = video->getTemporalLevel() != 0 ? 2 : 0;
  return (video->getFrame() - temporalDelay - lag - 1 + total) % total;
}

HRESULT CKVActiveXComponent::GetTotalFrames(LONG* plFrames) {
  *plFrames = -1;
  // Failures don't show in the HRESULT: the caller sees S_OK with -1, and the cause is in
  // lastError.
  if (CVSource* video = connectedFilePart(activeEntry, KVERR_NOSOURCESELECTED)) *plFrames = video->getTotalFrames();
  return S_OK;
}

HRESULT CKVActiveXComponent::GetTotalFramesEx(LONG lSourceId, LONG* plFrames) {
  *plFrames = -1;
  if (CVSource* video = connectedFilePart(findEntry(lSourceId), KVERR_SOURCENOTFOUND))
    *plFrames = video->getTotalFrames();
  return S_OK;
}

HRESULT CKVActiveXComponent::GetTotalTime(float* pfTime) {
  *pfTime = -1.0f;
  if (CVSource* video = connectedFilePart(activeEntry, KVERR_NOSOURCESELECTED))
    *pfTime = static_cast<float>(video->getTotalTime());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetTotalTimeEx(LONG lSourceId, float* pfTime) {
  *pfTime = -1.0f;
  if (CVSource* video = connectedFilePart(findEntry(lSourceId), KVERR_SOURCENOTFOUND))
    *pfTime = static_cast<float>(video->getTotalTime());
  return S_OK;
}

HRESULT CKVActiveXComponent::GetFrame(LONG* plFrame) {
  *plFrame = -1;
  if (activeEntry == nullptr) {
    lastError = KVERR_NOSOURCESELECTED;
    return S_OK;
  }
  const int32_t category = activeEntry->videoCategory();
  // A video source that isn't a file has no position, so the number of frames recorded from it is
  // returned instead. Category 0 goes on to connectedFilePart, which sets the error.
  if (category != KV_SC_FILE && category != 0) {
    *plFrame = static_cast<LONG>(recordingList->recordedFrames(activeEntry->id));
    return S_OK;
  }
  if (CVSource* video = connectedFilePart(activeEntry, KVERR_NOSOURCESELECTED)) *plFrame = displayedFrame(video);
  return S_OK;
}

HRESULT CKVActiveXComponent::GetTime(float* pfTime) {
  *pfTime = -1.0f;
  LONG frame = -1;
  // GetFrame does the checking and sets lastError, so a frame of -1 simply leaves the time at -1.
  GetFrame(&frame);
  if (frame != -1 && activeEntry != nullptr && activeEntry->videoPart != nullptr)
    *pfTime = static_cast<float>(frame * frameDurationMs(activeEntry->videoPart) * 0.001);
  return S_OK;
}

// --- Seeking ----------------------------------------------------------------------------------

HRESULT CKVActiveXComponent::SeekFrame(LONG lFrame, LONG* plError) {
  *plError = seekFrame(lFrame);
  return S_OK;
}

// Moves the active file to a frame, preferring frames already queued for display over a real seek
// in the file. The result is an error code and doesn't touch lastError.
LONG CKVActiveXComponent::seekFrame(LONG frame) {
  if (activeEntry == nullptr) return KVERR_NOSOURCESELECTED;
  CVSource* video = activeEntry->videoPart;
  switch (activeEntry->videoCategory()) {
    case KV_SC_FILE: break;
    case 0: return KVERR_NOTVIDEOSOURCE;
    // Sources other than files can't be positioned; they only accept the request for the newest
    // picture.
    default: return showNewestPicture(frame);
  }
  if (!video->isConnected()) return KVERR_SOURCENOTCONNECTED;
  const int total = video->getTotalFrames();
  // A file without frames has no position to seek to.
  if (total <= 0) return KVERR_INVALIDPARAMS;
  const int lag = displaySucker->lag() < 0 ? 0 : displaySucker->lag();
  const int temporalDelay = video->getTemporalLevel() != 0 ? 2 : 0;
  const int shown = displayedFrame(video);
  // Counts forward from the shown frame, wrapping at the end. With 100 frames and frame 44 shown,
  // frame 46 is 2 away, while frame 40 is 96 away.
  const int distance = (total - shown + frame) % total;
  if (distance == 0) return KVERR_NOERROR;
  LONG result = KVERR_NOERROR;
  // Parity is set to 0 while seeking and put back to decoderParity at the end, so a new return
  // between the two must restore it as well.
  if (decoder != nullptr) decoder->setParity(0);
  // A distance beyond the queue makes the queued frames useless: all are dropped and the file
  // itself is positioned. A frame of -1 becomes the last one, since (-1 + 100) % 100 = 99.
  if (distance + temporalDelay > lag) {
    dropQueuedFrames(displaySucker, kAllFrames);
    result = video->seekFrame(static_cast<int>((frame + total) % total));
    video->getFrame();
  } else {
    // The wanted frame is already queued, so only those before it go. With lag 5, no delay and
    // distance 2, one frame is dropped and the wanted one is next.
    dropQueuedFrames(displaySucker, distance - 1);
  }
  // A running widget goes on displaying by itself; a stopped one needs this single decode to show
  // the new position.
  if (result == KVERR_NOERROR && !widget->isRunning()) {
    if (widget->relayoutPending() && isOverlayMode(widget->GetVideoMode())) widget->reshowOverlay();
    widget->decodeOneFrame(video);
  }
  if (decoder != nullptr) decoder->setParity(decoderParity);
  return result;
}

LONG CKVActiveXComponent::showNewestPicture(LONG frame) {
  // Reached only from seekFrame, which has already made sure that there is an active entry with
  // video. Here -1 means the newest picture, and other frame numbers are refused.
  if (frame != -1) return KVERR_INVALIDPARAMS;
  CVSource* video = activeEntry->videoPart;
  if (!video->isConnected()) return KVERR_SOURCENOTCONNECTED;
  widget->decodeOneFrame(video);
  if (widget->GetVideoMode() != KV_VM_GDI && video->getPictureBuffer() != nullptr)
    widget->ReadPicture(video->getPictureBuffer());
  return KVERR_NOERROR;
}

HRESULT CKVActiveXComponent::SeekTime(float fTime, LONG* plError) {
  *plError = KVERR_NOERROR;
  if (activeEntry == nullptr) {
    *plError = KVERR_NOSOURCESELECTED;
  } else if (activeEntry->videoCategory() != KV_SC_FILE) {
    *plError = activeEntry->videoPart != nullptr ? KVERR_UNCOMPATIBLESOURCE : KVERR_NOTVIDEOSOURCE;
  } else if (!activeEntry->videoPart->isConnected()) {
    *plError = KVERR_SOURCENOTCONNECTED;
  } else {
    // Converts seconds to the nearest frame: 1.99 s at 40 ms is 49.75, plus 0.5 makes 50.25, which
    // truncates to 50. Without a known frame duration the request is refused, which also avoids a
    // division by zero.
    const double duration = frameDurationMs(activeEntry->videoPart);
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): a negative time truncates as before
    *plError = duration <= 0.0 ? KVERR_INVALIDPARAMS : seekFrame(static_cast<LONG>(fTime * 1000.0 / duration + 0.5));
  }
  return S_OK;
}

// --- Loop, rate, synchronisation --------------------------------------------------------------

HRESULT CKVActiveXComponent::Loop(LONG bLoop) {
  // For entries without a file part the call does nothing and still returns S_OK, without setting
  // lastError.
  if (activeEntry != nullptr && activeEntry->videoCategory() == KV_SC_FILE) activeEntry->videoPart->setLoop(bLoop);
  return S_OK;
}

HRESULT CKVActiveXComponent::IsLooping(LONG* pbLooping) {
  *pbLooping = 0;
  if (activeEntry != nullptr && activeEntry->videoCategory() == KV_SC_FILE)
    *pbLooping = activeEntry->videoPart->isLooping();
  return S_OK;
}

HRESULT CKVActiveXComponent::SetRate(float fRate, LONG* plError) {
  *plError = KVERR_NOERROR;
  if (activeEntry == nullptr) {
    *plError = KVERR_NOSOURCESELECTED;
    return S_OK;
  }
  const int32_t category = activeEntry->videoCategory();
  // Rate applies to files and hardware sources alike, unlike seeking, which is for files.
  if (category == 0) {
    *plError = KVERR_NOTVIDEOSOURCE;
  } else if (category != KV_SC_FILE && category != KV_SC_HARDWARE) {
    *plError = KVERR_UNCOMPATIBLESOURCE;
  } else if (!activeEntry->videoPart->isConnected()) {
    *plError = KVERR_SOURCENOTCONNECTED;
  } else {
    // The exception is logged and turned into an error code here so that it can't cross the COM
    // boundary into the host.
    try {
      activeEntry->videoPart->setRate(fRate);
    } catch (JError* error) {
      logCatch(error, "kvactivexctrl/pictor/KVActiveXComponent", 5989);
      *plError = KVERR_UNKNOWNERROR;
    }
  }
  return S_OK;
}

HRESULT CKVActiveXComponent::Synchronize(LONG, LONG* plError) {
  *plError = KVERR_NOERROR;
  return S_OK;
}

// --- The still picture and the end of a file --------------------------------------------------

void CKVActiveXComponent::showStill(CAVSource* entry) {
  CVSource* video = entry->videoPart;
  if (video == nullptr) return;
  // The still is decoded as non-interlaced; the usual parity returns in the last step.
  if (decoder != nullptr) decoder->setParity(KV_DP_NONINTERLACED);
  video->step();
  int result = widget->decodeOneFrame(video);
  // A hardware source is decoded twice, and the second result is the one that counts below.
  if (entry->videoCategory() == KV_SC_HARDWARE) result = widget->decodeOneFrame(video);
  const int mode = widget->GetVideoMode();
  // With no picture to show, the area is filled with the control's background colour, or with
  // black (0) in full screen.
  if (result == -1 && mode != KV_VM_GDI) {
    COLORREF colour = 0;
    if (widget->GetFullScreenState() == 0) OleTranslateColor(backColor, 0, &colour);
    widget->FillPicture(colour);
  }
  if (mode != KV_VM_GDI && widget->relayoutPending() && isOverlayMode(mode)) widget->reshowOverlay();
  if (result != -1 && mode != KV_VM_GDI && video->getPictureBuffer() != nullptr)
    widget->ReadPicture(video->getPictureBuffer());
  // Clearing the flag is what makes the still a one-time picture.
  entry->showStill = 0;
  if (decoder != nullptr) decoder->setParity(decoderParity);
}

void CKVActiveXComponent::OnEndOfFile(WPARAM, LPARAM eofFlag) {
  if (activeEntry == nullptr) return;
  CSource* part = activeEntry->videoPart != nullptr ? static_cast<CSource*>(activeEntry->videoPart)
                                                    : static_cast<CSource*>(activeEntry->audioPart);
  // The message carries the event handle of the part that ended. A mismatch means it came from a
  // source that is no longer active, so the current entry must not be paused for it. The video
  // part is compared when there is one, otherwise the audio part.
  if (part != nullptr && reinterpret_cast<LPARAM>(part->getEofEvent()) != eofFlag) return;
  pauseEntry(static_cast<SHORT>(activeEntry->type));
  // The freeze is lifted just for this event, so the host learns of the end even while other
  // events are held back, and the earlier value is restored afterwards.
  const LONG frozen = freezeEvents;
  freezeEvents = 0;
  Fire_Eof();
  freezeEvents = frozen;
}
