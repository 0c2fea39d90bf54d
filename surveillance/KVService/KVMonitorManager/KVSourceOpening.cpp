// KVSourceOpening.cpp - opening and closing the shared camera of a source, and what the open
// camera reports.
#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "platform/kernel/pointerkeys.h"
#include "surveillance/KVService/KVMonitorManager/KVSource.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedHardCam.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedNetCam.h"

// consumerId is the mark of an attached source: attach fills it, forgetOpening resets it. A second
// call therefore changes nothing, and its context is not stored.
bool KVSource::open(LinkNotifier* consumer, void* context, bool streamOption, bool update) {
  if (consumerId != -1) return camera->isOpen();
  try {
    camera = SharedCam::create(desc, update);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    camera = nullptr;
  }
  // Nothing has been stored yet, so the caller still holds its context.
  if (camera == nullptr) return false;
  openContext = context;
  contextKey = context != nullptr ? kvkernel::keyFromPointer(context) : 0;
  try {
    camera->attach(consumerId, consumer, contextKey, true, false, streamOption);
  } catch (...) {
    // The consumer was not stored: give the camera back, so that the source is plainly not open.
    SharedCam::release(camera);
    // Must precede forgetOpening, which clears contextKey.
    kvkernel::revokePointerKey(contextKey);
    forgetOpening();
    throw;
  }
  // From here desc holds the camera's own description, not the one that was asked for.
  camera->getDesc(desc);
  return camera->isOpen();
}

// Undoes open in reverse. The key is revoked only after detach, so it stays valid while the
// consumer is still attached, and the context is saved before forgetOpening clears it.
void* KVSource::close() {
  if (camera == nullptr) return nullptr;
  camera->detach(consumerId);
  SharedCam::release(camera);
  kvkernel::revokePointerKey(contextKey);
  void* context = openContext;
  forgetOpening();
  return context;
}

bool KVSource::isOpen() const { return camera != nullptr && camera->isOpen(); }

bool KVSource::isRemote() const { return camera != nullptr && camera->isRemote(); }

JStream* KVSource::stream() const { return camera != nullptr ? camera->currentStream() : nullptr; }

void KVSource::getDesc(SharedCam::CameraDesc& out) const {
  if (camera != nullptr)
    camera->getDesc(out);
  else
    out.assign(desc);
}

// Both casts give null for a null camera, so a source that is not open leaves the text empty. A
// frame size of 4096 gives "FrameSize=4096".
void KVSource::frameSizeText(std::string& out) const {
  out.clear();
  if (auto* board = dynamic_cast<SharedHardCam*>(camera)) {
    if (!camera->isOpen()) return;
    JParams answer;
    int64_t frameSize = 0;
    try {
      board->describeInput(answer, 0, 1);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      return;
    }
    if (answer.getInt64("FrameSize", frameSize, false)) out = "FrameSize=" + std::to_string(frameSize);
    return;
  }
  auto* network = dynamic_cast<SharedNetCam*>(camera);
  if (network == nullptr || !camera->isOpen()) return;
  char* text = nullptr;
  network->getStat(&text);
  // Takes ownership at once, so the array is freed even if copying it into the string throws.
  const std::unique_ptr<char[]> owned(text);
  if (text != nullptr) out = text;
}
