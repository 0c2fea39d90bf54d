// CAVSource.cpp - a source entry, its parts and their link watches.
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"

#include "kvactivexctrl/pictor/internal/base/CKVError.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/kernel/debugout.h"
#include "platform/kernel/pointerkeys.h"

namespace {

// Holds an entry's audio and video parts, settles which roles exist, and tears them down so that a
// file object filling both is deleted once. startWatch gives a part a thread that sleeps until the
// part's link wait returns, then checks the stop count, the play count and the connection before
// it posts to the mailbox. Raising a stop count ahead of a disconnect is how the control's thread
// keeps the resulting wake-up from being reported.
CSource* asSource(CASource* part) { return part; }
CSource* asSource(CVSource* part) { return part; }

// A started watch, or null (logged) when its thread cannot be had.
CAVSource::CWatchNetworkThread* newWatch(CAVSource* entry, int which) {
  try {
    return new CAVSource::CWatchNetworkThread(entry, which);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
}

}  // namespace

CAVSource::CAVSource(CASource* audio, CVSource* video) : audioPart(audio), videoPart(video) {
  if (audio == nullptr) {
    type = KV_ST_VIDEO;
  } else if (video == nullptr) {
    type = KV_ST_AUDIO;
  } else if (audio->getCategory() == KV_SC_FILE && video->getCategory() == KV_SC_FILE) {
    const bool withVideo = video->hasVideo();
    const bool withAudio = audio->hasAudio();
    if (withVideo && withAudio) {
      type = KV_ST_AUDIOVIDEO;
      sharedPart = 1;
    } else if (withAudio) {
      type = KV_ST_AUDIO;
      // Dropping the empty role leaves a single pointer to the file object, so the destructor
      // deletes it through the remaining role alone.
      videoPart = nullptr;
    } else if (withVideo) {
      type = KV_ST_VIDEO;
      audioPart = nullptr;
    } else {
      // The caller still owns the parts: nothing is taken over.
      audioPart = nullptr;
      videoPart = nullptr;
      throw new JTextError("Aucune trame Video ou Audio");
    }
  } else {
    type = KV_ST_AUDIOVIDEO;
  }
}

CAVSource::~CAVSource() {
  // Raised before any part is disconnected, so a watch that wakes during the teardown returns
  // without posting.
  ++audioStopCount;
  ++videoStopCount;
  switch (type) {
    case KV_ST_AUDIO: destroyAudio(); break;
    case KV_ST_VIDEO: destroyVideo(); break;
    case KV_ST_AUDIOVIDEO:
      if (partsShared()) {
        // The one file object goes with the video role; its audio watch goes first.
        delete audioWatch;
        audioWatch = nullptr;
        audioPart = nullptr;
        destroyVideo();
      } else {
        destroyAudio();
        destroyVideo();
      }
      break;
    default: logf(3, "CAVSource::~CAVSource - Constructor exception.\r\n"); break;
  }
  // Only the key that push made for this entry is ended.
  const DWORD key = static_cast<DWORD>(id);
  if (id != -1 && kvkernel::pointerFromKey(key) == this) kvkernel::revokePointerKey(key);
}

bool CAVSource::partsShared() const {
  return audioPart && videoPart && audioPart->getCategory() == KV_SC_FILE && videoPart->getCategory() == KV_SC_FILE;
}

void CAVSource::destroyAudio() {
  if (audioPart == nullptr) return;
  audioPart->cancelConnect();
  audioPart->disconnect();
  // The watch thread works on the part, so its delete, which joins, must come before the part's.
  delete audioWatch;
  audioWatch = nullptr;
  delete audioPart;
  audioPart = nullptr;
}

void CAVSource::destroyVideo() {
  if (videoPart == nullptr) return;
  videoPart->cancelConnect();
  videoPart->disconnect();
  delete videoWatch;
  videoWatch = nullptr;
  delete videoPart;
  videoPart = nullptr;
}

int32_t CAVSource::audioCategory() const { return audioPart ? audioPart->getCategory() : 0; }
int32_t CAVSource::videoCategory() const { return videoPart ? videoPart->getCategory() : 0; }
int32_t CAVSource::audioProtocol() const { return audioPart ? audioPart->getProtocol() : 0; }
int32_t CAVSource::videoProtocol() const { return videoPart ? videoPart->getProtocol() : 0; }

void CAVSource::startWatch(int which, CKVError* mailbox) {
  if (which & 1) {
    // The old watch is joined before the count is cleared, since a zero count would let it report
    // a loss already silenced. The new thread reads the mailbox and the count, so both are set
    // before it starts.
    delete audioWatch;
    audioWatch = nullptr;
    audioMailbox = mailbox;
    audioStopCount = 0;
    if (audioPart) audioWatch = newWatch(this, 1);
  }
  if (which & 2) {
    delete videoWatch;
    videoWatch = nullptr;
    videoMailbox = mailbox;
    videoStopCount = 0;
    if (videoPart) videoWatch = newWatch(this, 2);
  }
}

void CAVSource::stopWatchCount(int which) {
  // The count stays raised until startWatch sets it back to 0.
  if (which & 1) ++audioStopCount;
  if (which & 2) ++videoStopCount;
}

CAVSource::CWatchNetworkThread::CWatchNetworkThread(CAVSource* entry, int which) : entry(entry), which(which) {
  // The thread reads both members at once, so it starts after they are initialized.
  start();
}

CAVSource::CWatchNetworkThread::~CWatchNetworkThread() { join(); }

void CAVSource::CWatchNetworkThread::run() {
  const bool video = which == 2;
  CSource* part = video ? asSource(entry->videoPart) : asSource(entry->audioPart);
  if (part == nullptr) return;
  part->waitLinkLoss();
  if ((video ? entry->videoStopCount : entry->audioStopCount) != 0) return;
  const int32_t playCount = video ? entry->videoPlayCount : entry->audioPlayCount;
  // Silent only when both signs of use are gone: play count 0 and disconnected returns, while play
  // count 1 and disconnected, or 0 and still connected, is reported.
  if (playCount <= 0 && !part->isConnected()) return;
  OutputDebugStringA(video ? "CAVSource::CWatchNetworkThread::run - Network error\n"
                           : "CAVSource::CWatchNetworkThread::run - Network error.\n");
  CKVError* mailbox = video ? entry->videoMailbox : entry->audioMailbox;
  if (mailbox) mailbox->post(entry->id, video ? -3 : -4);
}
