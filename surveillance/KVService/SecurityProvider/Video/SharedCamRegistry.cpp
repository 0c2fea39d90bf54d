// SharedCamRegistry.cpp - the process-wide registry of shared cameras and the attachment ids.
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/ProtocolName.h"
#include "surveillance/KVService/SecurityProvider/Common/SharedSourceRegistry.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedFileCam.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedHardCam.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedNetCam.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedSoftCam.h"

namespace {

using Registry = SharedSourceRegistry<SharedCam>;

std::string cameraName(const CameraDesc& desc) {
  std::string part;
  switch (desc.type()) {
    case SharedCam::kLocal: part = "pci://" + std::to_string(desc.board()); break;
    case SharedCam::kNetwork:
      part = protocolName(desc.proto(), true) + "://" + desc.host() + ":" + std::to_string(desc.port());
      break;
    case SharedCam::kFile: part = std::string("file://") + desc.fileName(); break;
    case SharedCam::kSoft: part = "SOFT"; break;
    default: throw new JTextError("invalid camera type", __FILE__, __LINE__);
  }
  return "Video Source[" + part + "]";
}

// Runs for each camera constructed, so a changed registry value is picked up by cameras created
// later. A key that does not open, a missing value or a thrown error ends in mask 0 and does not
// prevent the camera from being created.
uint32_t readTraceMask() {
  JSystemRegistryKey key;
  uint32_t mask = 0;
  try {
    if (key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Zarivuzeravi Vorevodu", KEY_READ, true) &&
        !key.getDWORD("SharedCamDebugFlags", &mask))
      mask = 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    mask = 0;
  }
  return mask;
}

SharedCam* construct(const CameraDesc& desc, const std::string& name) {
  const uint32_t mask = readTraceMask();
  switch (desc.type()) {
    case SharedCam::kLocal: return new SharedHardCam(desc, mask, name);
    case SharedCam::kNetwork: return new SharedNetCam(desc, mask, name);
    case SharedCam::kFile: return new SharedFileCam(desc, mask, name);
    case SharedCam::kSoft: return new SharedSoftCam(desc, mask, name);
    // create computes the name as an argument of construct, so a bad kind has already been refused
    // by cameraName before this switch is reached.
    default: throw new JTextError("invalid camera type", __FILE__, __LINE__);
  }
}

}  // namespace

SharedCam* SharedCam::create(const CameraDesc& desc, bool update) {
  bool created = false;
  SharedCam* camera =
      Registry::instance().acquire([&desc](const SharedCam& candidate) { return candidate.desc.equals(desc); },
                                   [&desc] { return construct(desc, cameraName(desc)); }, created);
  // A new camera was built from this very description and needs no update. For an existing one,
  // the reference taken by acquire keeps the camera alive during the call.
  if (!created && update) camera->update(desc);
  return camera;
}

bool SharedCam::release(SharedCam* camera) {
  if (camera == nullptr) throw new JTextError("null pointer", __FILE__, __LINE__);
  // The camera may be deleted when this returns, so only the result code is used from here on and
  // the pointer must not be followed.
  const Registry::Released released = Registry::instance().release(camera);
  if (released == Registry::Released::kUnregistered) throw new JTextError("invalid pointer", __FILE__, __LINE__);
  return released == Registry::Released::kDeleted;
}

uint32_t SharedCam::nextId() { return Registry::instance().nextId(); }

size_t SharedCam::registeredCount() { return Registry::instance().count(); }
