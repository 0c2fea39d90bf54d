// KVSource.cpp - source values, copies, display names and URLs.
#include "surveillance/KVService/KVMonitorManager/KVSource.h"

#include <cstdio>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/ProtocolName.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVSourceBoards.h"

namespace {

// Holds what identifies a video source, either a registry id or a description, together with its
// camera opening and a display name. Changing the identity goes through setId or setDesc, and both
// drop the opening, because it belonged to the previous source. Copying therefore calls setDesc
// first and restores id, opening and name afterwards. Names and URLs are derived from the
// description's type. The registry path kept here is shared by the whole process.
char gSourcesRoot[FieldDescriptor::kTextCapacity] = {};

}  // namespace

void KVSource::setSourcesRoot(const char* root) {
  // The path as a whole is cut to the buffer, suffix included; a null root gives "\Sources".
  std::snprintf(gSourcesRoot, sizeof gSourcesRoot, "%s\\Sources", root != nullptr ? root : "");
}

std::string KVSource::sourcesRoot() { return gSourcesRoot; }

KVSource::KVSource() = default;

KVSource::KVSource(int32_t sourceId) { setId(sourceId); }

KVSource::KVSource(const SharedCam::CameraDesc& description) { setDesc(description); }

KVSource::KVSource(const KVSource& other) {
  // Must come first: setDesc resets the id and the opening and generates a name, all of which the
  // lines below replace with the other's values.
  setDesc(other.desc);
  id = other.id;
  takeOpening(other);
  videoFormat = other.videoFormat;
  temporalLevel = other.temporalLevel;
  fpsNumerator = other.fpsNumerator;
  fpsDenominator = other.fpsDenominator;
  copyTextField(name, sizeof name, other.name);
}

KVSource& KVSource::operator=(const KVSource& other) {
  // Needed for correctness, not speed: setDesc would reset this object's id and opening before
  // they were copied from itself.
  if (this == &other) return *this;
  setDesc(other.desc);
  id = other.id;
  backupId = other.backupId;
  takeOpening(other);
  videoFormat = other.videoFormat;
  temporalLevel = other.temporalLevel;
  fpsNumerator = other.fpsNumerator;
  fpsDenominator = other.fpsDenominator;
  copyTextField(name, sizeof name, other.name);
  return *this;
}

// The four fields describe one opening and are copied together; nothing is opened here, and both
// objects then refer to the same camera.
void KVSource::takeOpening(const KVSource& other) {
  camera = other.camera;
  consumerId = other.consumerId;
  openContext = other.openContext;
  contextKey = other.contextKey;
}

void KVSource::forgetOpening() {
  consumerId = -1;
  camera = nullptr;
  openContext = nullptr;
  contextKey = 0;
}

void KVSource::clear() {
  desc.clear();
  id = backupId = -1;
  forgetOpening();
  name[0] = '\0';
  videoFormat = kDefaultVideoFormat;
  temporalLevel = 0;
  fpsNumerator = -1;
  fpsDenominator = 1;
}

// Only stores the number and empties the description; nothing is read from the registry until
// reload or another load is called.
void KVSource::setId(int32_t sourceId) {
  id = sourceId;
  backupId = -1;
  forgetOpening();
  desc.clear();
  name[0] = '\0';
  fpsNumerator = -1;
  fpsDenominator = 1;
}

void KVSource::setDesc(const SharedCam::CameraDesc& description) {
  id = backupId = -1;
  setDescOnly(description);
  // Comes last because the name is built from the description just stored.
  makeDisplayName();
}

void KVSource::setDescOnly(const SharedCam::CameraDesc& description) {
  forgetOpening();
  // A caller may pass this object's own description, which then stays as it is.
  if (&description != &desc) desc.assign(description);
}

void KVSource::assign(const KVSource& other) {
  // Takes the description and name only: the id becomes -1 and the other's opening is not shared.
  setDesc(other.desc);
  copyTextField(name, sizeof name, other.name);
}

bool KVSource::reload() { return id != -1 && loadFromRegistry(id); }

std::string sourceFileBaseName(const char* fileName) {
  const std::string path = fileName != nullptr ? fileName : "";
  size_t separator = path.rfind('\\');
  // A slash counts only when the path holds no backslash at all.
  if (separator == std::string::npos) separator = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder, so "C:\a.b\gate" has no extension and
  // gives "unknown_file", as does a bare "gate.avi". "C:\rec\gate.01.avi" gives "gate.01", cut at
  // the last dot.
  if (separator == std::string::npos || dot == std::string::npos || dot < separator) return "unknown_file";
  return path.substr(separator + 1, dot - separator - 1);
}

void KVSource::makeDisplayName() {
  std::string text;
  switch (desc.type()) {
    case SharedCam::kLocal:
      text = std::string(KVSourceBoards::boardName()) + "_" + std::to_string(static_cast<uint32_t>(desc.board()));
      break;
    case SharedCam::kNetwork:
      text = std::string(desc.host()) + "_" + std::to_string(static_cast<uint32_t>(desc.port()));
      break;
    case SharedCam::kFile: text = sourceFileBaseName(desc.fileName()); break;
    case SharedCam::kSoft:
      try {
        const SharedCam::CameraDesc::VideoInfo info = desc.videoInfo();
        text = std::to_string(info.width) + "x" + std::to_string(info.height) + "@" +
               std::to_string(info.framesPerSecond100);
      } catch (JError* error) {
        // The error stops here and text is still empty, so the source gets an empty name instead
        // of keeping the old one.
        logCatch(error, __FILE__, __LINE__);
      }
      break;
    default: break;
  }
  copyTextField(name, sizeof name, text.c_str());
}

// Built from the description alone, without the id or the stored name. A file yields just its base
// name, with no scheme or folder, so the result cannot be used to find the file again.
std::string KVSource::toUrl() const {
  switch (desc.type()) {
    case SharedCam::kLocal: return "local://" + std::to_string(static_cast<uint32_t>(desc.board()));
    case SharedCam::kNetwork:
      return protocolName(desc.proto(), true) + "://" + desc.host() + ":" +
             std::to_string(static_cast<uint32_t>(desc.port()));
    case SharedCam::kFile: return sourceFileBaseName(desc.fileName());
    case SharedCam::kSoft:
      try {
        const SharedCam::CameraDesc::VideoInfo info = desc.videoInfo();
        return "soft://" + std::to_string(info.width) + "x" + std::to_string(info.height) + "@" +
               std::to_string(info.framesPerSecond100);
      } catch (JError* error) {
        logCatch(error, __FILE__, __LINE__);
        // Keeps the scheme, so the type still shows when the video details cannot be read.
        return "soft://";
      }
    default: return "???";
  }
}
