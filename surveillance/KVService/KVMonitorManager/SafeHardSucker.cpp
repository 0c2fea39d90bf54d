// SafeHardSucker.cpp - what the output shows: watching a source, the idle fallback, the label
// and the status part.
#include "surveillance/KVService/KVMonitorManager/SafeHardSucker.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"

namespace {

// Byte offsets into the status part. The bounds include the terminator: a host name ends at 268 +
// 257 = 525 at the latest, within the 528 bytes of kStatusSize.
constexpr int32_t kCountOffset = 0;
constexpr int32_t kKindOffset = 260;
constexpr int32_t kPortOffset = 264;
constexpr int32_t kNameOffset = 268;
constexpr size_t kHostBound = 257;
constexpr size_t kFileBound = 256;

std::string threadNameOf(KorvaneChannel* channel) {
  if (channel == nullptr) return "SafeHardSucker";
  return "SafeHardSucker - on channel=" + std::to_string(channel->getChannel());
}

// These are the two families this class opens itself, and so the only ones it may close.
bool isOwnedPreset(const KVMMSource& source) {
  return isPreset(PresetFamily::kIdle, source) || isPreset(PresetFamily::kFormatMismatch, source);
}

bool isAnyPreset(const KVMMSource& source) {
  for (PresetFamily family : {PresetFamily::kNetwork, PresetFamily::kFile, PresetFamily::kOpenChannel,
                              PresetFamily::kIdle, PresetFamily::kFormatMismatch, PresetFamily::kClosedChannel})
    if (isPreset(family, source)) return true;
  return false;
}

// Neither empty nor a preset: only such a source supplies its own name as label and its stream to
// timeSource.
bool isRealSource(const KVMMSource& source) { return !source.isEmpty() && !isAnyPreset(source); }

// Copies at most `bound` - 1 characters of `text` and terminates.
void copyBounded(char* out, const char* text, size_t bound) {
  // strnlen stops at the bound, so a longer text is cut: with bound 257 at most 256 characters are
  // copied.
  const size_t length = strnlen(text, bound - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// The kind word of a network protocol; -1 leaves the kind as it was.
int32_t networkKind(int32_t protocol) {
  // The numbering differs from the description's: "svc" is 2 there and 3 here, "ipm" is 4 there
  // and 2 here.
  switch (protocol) {
    case 1: return 1;
    case 2: return 3;
    case 4: return 2;
    case 5: return 4;
    default: return -1;
  }
}

}  // namespace

SafeHardSucker::SafeHardSucker(KorvaneChannel* channel, DynOsdSucker* dynOsd, int32_t textScale, int32_t videoFormat,
                               const char* channelName, const char* dateFormat, const char* timeFormat)
    : HardSucker(channel),
      JThread(threadNameOf(channel)),
      dynOsd(dynOsd),
      format(videoFormat),
      textScale(textScale),
      streamType(kCodecKvv1),
      stopFlag(true, false),
      currentLabel(channelName != nullptr ? channelName : ""),
      defaultLabel(currentLabel),
      dateFormat(dateFormat != nullptr ? dateFormat : "%m/%d/%y"),
      timeFormat(timeFormat != nullptr ? timeFormat : "%h:%m:%s") {
  // The destructor does not run when a constructor throws, so the catch below has to close a
  // preset that is already watched.
  JAutoLock guard(sourceLock);
  try {
    showIdle();
  } catch (...) {
    closeOwnedPreset(watched);
    throw;
  }
}

// The refresh thread stops first because it uses the members. The replay ends before the preset is
// closed, since it reads that preset's stream. Errors are logged, as a destructor must not throw.
SafeHardSucker::~SafeHardSucker() {
  stopRefreshThread();
  try {
    timeSource.watchOne(nullptr);
    HardSucker::watch(nullptr, false);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  closeOwnedPreset(watched);
}

void SafeHardSucker::watch(JStream* stream, bool) { HardSucker::watch(stream, false); }

void SafeHardSucker::listento(JStream* stream, bool) { HardSucker::listento(stream, false); }

// Picks the preset variant that goes with the codec now replayed, so its result changes with
// streamType.
int32_t SafeHardSucker::idleLevel() const { return streamType == kCodecKvv1 ? 0 : 2; }

void SafeHardSucker::closeOwnedPreset(KVMMSource& source) {
  if (isOwnedPreset(source)) source.close();
}

// The new picture is opened and replayed before the old preset is closed, so the channel never
// reads a closed stream and a failure leaves watched as it was. The assignment hands the open
// camera to watched, which is why idle is not closed here.
void SafeHardSucker::showIdle() {
  KVMMSource idle(selectPreset(PresetFamily::kIdle, idleLevel(), format.load()));
  idle.open(nullptr, nullptr, false, false);
  try {
    HardSucker::watch(idle.stream(), false);
  } catch (...) {
    idle.close();
    throw;
  }
  notePictureSize(idle.stream());
  closeOwnedPreset(watched);
  watched = idle;
}

// Without a stream the size becomes 0 x 0, which osdCommand takes as unknown.
void SafeHardSucker::notePictureSize(JStream* stream) {
  uint32_t width = 0, height = 0, videoFormat = 0, rate = 0, flags = 0;
  if (stream != nullptr) stream->getVideoInfo(&width, &height, &videoFormat, &rate, &flags);
  pictureWidth.store(static_cast<int32_t>(width));
  pictureHeight.store(static_cast<int32_t>(height));
}

// Works on a copy, which a format mismatch replaces by a preset. The source lock is held
// throughout and reset takes it again, so JMutex must let one thread lock it twice;
// resetIfWatching relies on this too.
void SafeHardSucker::watch(const KVMMSource& source, const char* label) {
  JAutoLock guard(sourceLock);
  KVMMSource copy(source);
  JStream* stream = copy.stream();
  logf(1, "watch() - %p SafeHardSucker::watch - source:%s stream:%p\n", static_cast<void*>(this), copy.getName(),
       static_cast<void*>(stream));
  const char* given = label != nullptr ? label : "";
  // The descriptor belongs to this method and is released with std::free. A source without one
  // shows the idle picture instead.
  StreamInfo* info = stream != nullptr ? stream->getStreamInfo() : nullptr;
  if (info == nullptr) {
    reset();
  } else {
    const uint32_t fourcc = info->video.bmi.biCompression;
    const bool otherFormat = SharedCam::mapInputFormat(static_cast<int32_t>(info->video.videoFormat)) != format.load();
    // A codec change in the same video format stops the replay before the new stream starts. On a
    // format mismatch streamType stays, because the preset shown instead is chosen by idleLevel
    // for the current codec.
    if (fourcc != streamType && !otherFormat) {
      HardSucker::watch(nullptr, false);
      streamType = fourcc;
    }
    if (otherFormat) {
      copy = selectPreset(PresetFamily::kFormatMismatch, idleLevel(), format.load());
      copy.open(nullptr, nullptr, false, false);
      stream = copy.stream();
    }
    // On failure only a preset opened here is closed; the caller's source stays open and watched
    // is unchanged.
    try {
      HardSucker::watch(stream, false);
    } catch (...) {
      closeOwnedPreset(copy);
      std::free(info);
      throw;
    }
    notePictureSize(stream);
    closeOwnedPreset(watched);
    watched = copy;
    {
      JAutoLock osdGuard(osdLock);
      // An idle preset or an empty source matches no branch, so the label stays as it was.
      if (isPreset(PresetFamily::kFormatMismatch, copy)) {
        currentLabel = given[0] != '\0' ? given : copy.getName();
      } else if (isRealSource(copy)) {
        currentLabel = copy.getName();
      } else if (!copy.isEmpty() && !isPreset(PresetFamily::kIdle, copy)) {
        currentLabel = given;
      }
    }
    if (statusPart.load() != nullptr) {
      // Describes the requested source, not copy: during a format mismatch the status still names
      // the camera that was asked for.
      SharedCam::CameraDesc desc;
      source.getDesc(desc);
      writeStatus(desc);
    }
    std::free(info);
  }
  // After a reset, watched is the idle preset, so timeSource is detached. A failure here costs
  // only the picture time, so it is logged and the picture stays.
  try {
    timeSource.watchOne(isRealSource(watched) ? watched.stream() : nullptr);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  // Comes last so that the texts are drawn with the new label and picture size.
  redrawOsd();
}

void SafeHardSucker::writeStatusWord(int32_t offset, int32_t value) {
  // Copied bytewise because the part is a plain byte buffer. The part must not be null; the
  // callers check this first.
  std::memcpy(statusPart.load() + offset, &value, sizeof value);
}

void SafeHardSucker::writeStatus(const SharedCam::CameraDesc& desc) {
  uint8_t* part = statusPart.load();
  // Counts every call, even for a description without a kind: 7 becomes 8 and the other fields
  // stay.
  int32_t count = 0;
  std::memcpy(&count, part + kCountOffset, sizeof count);
  writeStatusWord(kCountOffset, count + 1);
  char* name = reinterpret_cast<char*>(part + kNameOffset);
  switch (desc.type()) {
    case SharedCam::kLocal:
      writeStatusWord(kKindOffset, 129);
      writeStatusWord(kPortOffset, desc.board());
      // Clears the host or file name left by an earlier source.
      name[0] = '\0';
      break;
    case SharedCam::kNetwork: {
      copyBounded(name, desc.host(), kHostBound);
      writeStatusWord(kPortOffset, desc.port());
      const int32_t kind = networkKind(desc.proto());
      // An unlisted protocol still updates host and port, but keeps the previous kind word.
      if (kind != -1) writeStatusWord(kKindOffset, kind);
      break;
    }
    case SharedCam::kFile:
      copyBounded(name, desc.fileName(), kFileBound);
      writeStatusWord(kPortOffset, 0);
      writeStatusWord(kKindOffset, 128);
      break;
    default: break;
  }
}

// The refresh thread is stopped before the label and the commands are cleared, otherwise it could
// draw the old texts again. When the idle picture is already shown, only timeSource is detached.
void SafeHardSucker::reset() {
  JAutoLock guard(sourceLock);
  if (!isPreset(PresetFamily::kIdle, watched)) {
    if (statusPart.load() != nullptr) writeStatusWord(kKindOffset, 0);
    stopRefreshThread();
    showIdle();
    {
      JAutoLock osdGuard(osdLock);
      currentLabel.clear();
    }
    clearDynamicOsd();
  }
  try {
    timeSource.watchOne(nullptr);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

// Comparison and reset happen under one hold of the lock, so no other thread can switch the source
// in between.
void SafeHardSucker::resetIfWatching(const KVMMSource& source) {
  JAutoLock guard(sourceLock);
  if (source.equals(watched)) reset();
}

// The answer holds only for the moment of the call, as another thread may switch the source once
// the lock is released.
bool SafeHardSucker::isWatching(const KVMMSource& source) {
  JAutoLock guard(sourceLock);
  return source.equals(watched);
}

// Changes the stored text only; the picture shows it at the next rendering of the list.
void SafeHardSucker::setLabel(const char* text) {
  JAutoLock guard(osdLock);
  currentLabel = text != nullptr ? text : "";
}

void SafeHardSucker::setDefaultLabel(const char* text) {
  JAutoLock guard(osdLock);
  defaultLabel = text != nullptr ? text : "";
}

void SafeHardSucker::restoreLabel() {
  JAutoLock guard(osdLock);
  currentLabel = defaultLabel;
}

std::string SafeHardSucker::label() {
  JAutoLock guard(osdLock);
  // The returned copy is made before the guard unlocks, so the caller can use it without the lock.
  return currentLabel;
}
