// CKVActiveXComponent_Errors.cpp - the error thread of the mailbox, the error messages it and the
// connect threads post, and the hidden window's hook.
#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// errorThreadRun takes these two codes out of the error queue and gives them messages of their
// own; every other code goes on unchanged as a source error.
constexpr LONG kNetworkVideoLost = -3;
constexpr LONG kNetworkAudioLost = -4;

}  // namespace

// Loads errorWindow once, so the value tested is the value returned even if another thread changes
// it in between. Falls back to the hidden window while no error window is set.
HWND CKVActiveXComponent::messageTarget() const {
  const HWND window = errorWindow.load();
  return window != 0 ? window : JInvisibleWindow::hwnd();
}

// Runs beside the host's thread, so it only posts messages and calls no handler itself;
// PostMessageA does not wait, so a busy host cannot hold the thread up. The running state is
// tested again after the wait, so an error that comes in while the queue is being stopped is
// discarded. A JError is logged and the loop goes on.
void CKVActiveXComponent::errorThreadRun() {
  while (CKVError::isRunning()) {
    try {
      LONG sourceId = -1, code = 0;
      if (!CKVError::wait(&sourceId, &code)) break;
      if (!CKVError::isRunning()) break;
      // Asked for anew with each error, so a change of errorWindow counts from the next error on.
      const HWND target = messageTarget();
      // The source list belongs to the host's thread: a lost audio part is dropped there.
      if (code == kNetworkAudioLost) {
        PostMessageA(target, kAudioLostMessage, 0, sourceId);
      } else if (code == kNetworkVideoLost) {
        // The queue's own code is replaced by KVERR_TIMEDOUT here, and that is the number
        // OnWatchTimeout hands to Fire_Error.
        PostMessageA(target, kWatchTimeoutMessage, KVERR_TIMEDOUT, sourceId);
      } else {
        PostMessageA(target, kSourceErrorMessage, static_cast<WPARAM>(code), sourceId);
      }
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
}

// Sets freezeEvents to 0 for the length of one Fire_Error and then puts the saved value back: a
// value of 2 is 0 during the call and 2 again afterwards.
void CKVActiveXComponent::fireErrorUnfrozen(LONG code, LONG sourceId, SHORT sType) {
  const LONG frozen = freezeEvents;
  freezeEvents = 0;
  Fire_Error(code, sourceId, sType);
  freezeEvents = frozen;
}

// The event is fired even when the entry no longer exists; only the cancelling of pending connects
// needs it. Type 0 stands for the source as a whole, where 1 is its audio and 2 its video.
void CKVActiveXComponent::OnSourceError(LONG code, LONG sourceId) {
  if (CAVSource* entry = findEntry(sourceId)) {
    cancelNetworkConnect(entry, KV_ST_AUDIO);
    cancelNetworkConnect(entry, KV_ST_VIDEO);
  }
  fireErrorUnfrozen(code, sourceId, 0);
}

void CKVActiveXComponent::OnAudioError(LONG code, LONG sourceId) {
  if (CAVSource* entry = findEntry(sourceId)) cancelNetworkConnect(entry, KV_ST_AUDIO);
  fireErrorUnfrozen(code, sourceId, 1);
}

// Unlike the audio and source handlers, stays silent for an entry that is gone, and leaves
// freezeEvents in force.
void CKVActiveXComponent::OnVideoError(LONG code, LONG sourceId) {
  CAVSource* const entry = findEntry(sourceId);
  if (entry == nullptr) return;
  cancelNetworkConnect(entry, KV_ST_VIDEO);
  Fire_Error(code, sourceId, 2);
}

// Fires the audio error only if dropLostPart answers non-zero.
void CKVActiveXComponent::OnAudioLost(LONG sourceId) {
  try {
    CAVSource* const entry = findEntry(sourceId);
    if (entry != nullptr && dropLostPart(KV_ST_AUDIO, entry) != 0) OnAudioError(KVERR_TIMEDOUT, sourceId);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

// The JError is thrown as a pointer, so it is deleted here. The second catch keeps any other
// exception from leaving the handler.
void CKVActiveXComponent::OnWatchTimeout(LONG code, LONG sourceId) {
  try {
    CAVSource* const entry = findEntry(sourceId);
    if (entry == nullptr || dropLostPart(KV_ST_VIDEO, entry) == 0) return;
    cancelNetworkConnect(entry, KV_ST_VIDEO);
    Fire_Error(code, sourceId, 2);
  } catch (JError* error) {
    delete error;
  } catch (...) {
  }
}

// Returns TRUE for a message that is dealt with here and FALSE for the rest. The parameters are
// cast back to LONG, so a negative code posted as WPARAM regains its sign.
BOOL CKVActiveXComponent::onInvisibleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const LONG first = static_cast<LONG>(wParam);
  const LONG second = static_cast<LONG>(lParam);
  switch (message) {
    case kSourceErrorMessage: OnSourceError(first, second); return TRUE;
    case kAudioErrorMessage: OnAudioError(first, second); return TRUE;
    case kVideoErrorMessage: OnVideoError(first, second); return TRUE;
    case kAudioLostMessage: OnAudioLost(second); return TRUE;
    case kConnectedMessage: OnConnected(wParam, lParam); return TRUE;
    case kEndOfFileMessage: OnEndOfFile(wParam, lParam); return TRUE;
    case WM_KEYDOWN: return TRUE;
    default: return FALSE;
  }
}

void CKVActiveXComponent::cancelNetworkConnect(CAVSource* entry, int partType) {
  // The casts bring the two part types to their common base, without which the conditional
  // expression would have no single type.
  CSource* const part =
      partType == KV_ST_AUDIO ? static_cast<CSource*>(entry->audioPart) : static_cast<CSource*>(entry->videoPart);
  // An absent part or one of another category is left alone, so callers need not check first.
  if (part != nullptr && part->getCategory() == KV_SC_NETWORK) part->cancelConnect();
}
