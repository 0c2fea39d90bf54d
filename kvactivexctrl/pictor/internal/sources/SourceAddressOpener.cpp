// SourceAddressOpener.cpp - the source entry an address names: parts made by kind, their
// failures turned into error numbers.
#include "kvactivexctrl/pictor/internal/sources/SourceAddressOpener.h"

#include <cstring>
#include <string>

#include "common/KVErrorCodes.h"
#include "common/KVErrorFromSystemCode.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoardList.h"
#include "kvactivexctrl/pictor/internal/playback/JPlayBack.h"
#include "kvactivexctrl/pictor/internal/sources/CAHardSource.h"
#include "kvactivexctrl/pictor/internal/sources/CANetSource.h"
#include "kvactivexctrl/pictor/internal/sources/CARawSource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVFileSource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSourceList.h"
#include "kvactivexctrl/pictor/internal/sources/CVHardSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVNetSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVRawSource.h"
#include "kvactivexctrl/pictor/internal/sources/SourceAddress.h"
#include "kvactivexctrl/pictor/internal/sources/SourceAddressText.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// The text of a thrown JTextError, "" for other errors.
const char* errorText(const JError* error) {
  const auto* text = dynamic_cast<const JTextError*>(error);
  return text ? text->text : "";
}

// The match is on the exact text, case and accents included, so the literals in the two functions
// below must stay identical to the texts thrown. A changed message raises no error here; it just
// falls through to KVERR_UNKNOWNERROR.
bool isText(const JError* error, const char* text) { return std::strcmp(errorText(error), text) == 0; }

// The file source's construction failures.
LONG fileSourceError(const JError* error) {
  if (isText(error, "Aucune trame Video ou Audio") || isText(error, "ASF header too long") ||
      isText(error, "ASF header error #1"))
    return KVERR_HEADERCORRUPTED;
  if (isText(error, "Not a KV file")) return KVERR_NOTAKVFILE;
  return KVERR_UNKNOWNERROR;
}

// A network part's creation failure: a refused port is a bad address.
LONG networkPartError(const JError* error) {
  // The literal is cut after \xA9 because a hex escape takes in every hex digit that follows it:
  // the "c" of "cifier" would otherwise become part of the escape.
  if (isText(error,
             "Vous devez sp\xC3\xA9"
             "cifier un port !") ||
      isText(error, "Port invalide !"))
    return KVERR_INVALIDURL;
  return KVERR_UNKNOWNERROR;
}

// Holds the board output list's lock for a scope.
class BoardListLock {
 public:
  // The list is not checked for null, so the caller must have done that, and the list must outlive
  // the lock. Copying is deleted because a copy would unlock a second time.
  explicit BoardListLock(KVBoardList* list) : list(list) { list->lock(); }
  ~BoardListLock() { list->unlock(); }
  BoardListLock(const BoardListLock&) = delete;
  BoardListLock& operator=(const BoardListLock&) = delete;

 private:
  KVBoardList* list;
};

// Works in three steps, each with its own error numbers: the duplicate check, a trial opening that
// reports system errors, then the file source, whose complaints about the content go through
// fileSourceError. Without a list the duplicate check is skipped.
CAVSource* openFileAddress(const SourceContext& context, LONG* result, const char* address) {
  if (context.list != nullptr && context.list->findByUrl(address) != nullptr) {
    *result = KVERR_SOURCEALREADYEXIST;
    return nullptr;
  }
  try {
    JFileSocket probe(address + 7, 0, true);
  } catch (JSysError* error) {
    *result = KVErrorFromSystemCode(error->code);
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  } catch (JError* error) {
    *result = KVERR_UNKNOWNERROR;
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
  // Declared outside the try block so that the handler can delete it when the CAVSource
  // construction throws. If the file source's own constructor throws, the pointer is still null
  // and the delete does nothing.
  CAVFileSource* file = nullptr;
  try {
    file = new CAVFileSource(address);
    // One object serves as both the audio and the video part, which is why the handler deletes a
    // single pointer.
    return new CAVSource(file, file);
  } catch (JError* error) {
    delete file;
    *result = fileSourceError(error);
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
}

// The order of the checks decides which error the caller sees: a malformed audio address on a
// computer without sound output gives KVERR_NOSOUNDCAPABILITITES, not KVERR_INVALIDURL. The parts
// are created after all three checks have passed.
CAVSource* openBoardAddress(const SourceContext& context, LONG* result, const SourceAddress& parsed) {
  // Both flags are written as exclusions, so kBoardAudioVideo sets both and must pass the sound
  // check as well as the board check.
  const bool withAudio = parsed.kind != AddressKind::kBoardVideo;
  const bool withVideo = parsed.kind != AddressKind::kBoardAudio;
  if (withAudio && (context.playback == nullptr || context.playback->ensureReady() != 1)) {
    *result = KVERR_NOSOUNDCAPABILITITES;
    return nullptr;
  }
  if (withVideo && (context.boards == nullptr || context.boards->count() < 1)) {
    *result = KVERR_NOKVPCIBOARD;
    return nullptr;
  }
  if (parsed.malformed) {
    *result = KVERR_INVALIDURL;
    return nullptr;
  }
  CASource* audio = nullptr;
  CVSource* video = nullptr;
  try {
    if (withAudio) audio = new CAHardSource(parsed.audioUrl.c_str());
    if (withVideo) {
      // The lock covers the range check, the lookup and the construction of the video source, so
      // the channel is looked up and handed over under one hold. It is released before the
      // CAVSource is made, and also when the constructor throws.
      BoardListLock hold(context.boards);
      // Board numbers count from 1. With two boards, 1 and 2 are looked up, while 0, 3 and
      // negative numbers give a null channel.
      KorvaneChannel* channel = parsed.boardNumber >= 1 && parsed.boardNumber <= context.boards->count()
                                    ? context.boards->getBoard(parsed.boardNumber)
                                    : nullptr;
      if (channel == nullptr) {
        // This exit is a return and not a throw, so the handler below does not run and the audio
        // part made just before must be deleted here.
        delete audio;
        *result = KVERR_NOKVPCIBOARD;
        return nullptr;
      }
      video = new CVHardSource(parsed.videoUrl.c_str(), channel);
    }
    return new CAVSource(audio, video);
  } catch (JError* error) {
    // Until the CAVSource exists the parts belong to this function. A part not yet made is null,
    // so both deletes are correct wherever the throw came from.
    delete audio;
    delete video;
    *result = isText(error, "Invalid params") ? KVERR_INVALIDPARAMS : KVERR_INVALIDURL;
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
}

// Without a "," the video part goes into the entry whether or not it has a stream. With one, each
// part is kept on its own merit: a video number without a stream and an audio number with one give
// an entry with audio alone.
CAVSource* openRawAddress(LONG* result, const SourceAddress& parsed) {
  CVRawSource* video = nullptr;
  CARawSource* audio = nullptr;
  try {
    video = new CVRawSource(parsed.rawVideoText.c_str());
    if (parsed.rawAudio) {
      audio = new CARawSource(parsed.rawAudioText.c_str());
      if (video->getStream() == nullptr) {
        delete video;
        // Reset to null after the delete, since the handler below deletes both pointers again if a
        // later step throws.
        video = nullptr;
      }
      if (audio->getStream() == nullptr) {
        delete audio;
        audio = nullptr;
      }
      // *result is not written here, so a caller that wants to tell this case from a failure must
      // give it a known value before the call.
      if (video == nullptr && audio == nullptr) return nullptr;
    }
    return new CAVSource(audio, video);
  } catch (JError* error) {
    delete audio;
    delete video;
    *result = KVERR_UNKNOWNERROR;
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
}

bool isDuplicateMulticast(const SourceContext& context, const std::string& url) {
  return startsWithNoCase(url.c_str(), "ipm://") && context.list != nullptr &&
         context.list->findByUrl(url.c_str()) != nullptr;
}

// The two parts are tried independently, and one is enough for an entry. If video fails and audio
// succeeds, the entry is returned while *result still holds the video's error, so callers must
// judge success by the pointer. If both fail, the audio's error replaces the video's.
CAVSource* openNetworkAddress(const SourceContext& context, LONG* result, const SourceAddress& parsed) {
  CVSource* video = nullptr;
  CASource* audio = nullptr;
  if (!parsed.videoUrl.empty()) {
    if (isDuplicateMulticast(context, parsed.videoUrl)) {
      *result = KVERR_SOURCEALREADYEXIST;
    } else {
      try {
        video = new CVNetSource(parsed.videoUrl.c_str(), parsed.videoCode);
      } catch (JError* error) {
        *result = networkPartError(error);
        logCatch(error, __FILE__, __LINE__);
      }
    }
  }
  if (!parsed.audioUrl.empty()) {
    if (isDuplicateMulticast(context, parsed.audioUrl)) {
      *result = KVERR_SOURCEALREADYEXIST;
    } else {
      // The answer is ignored on purpose of flow: unlike a board address, a network address still
      // gets its audio part when there is no sound output.
      if (context.playback != nullptr) context.playback->ensureReady();
      try {
        audio = new CANetSource(parsed.audioUrl.c_str(), parsed.audioCode);
      } catch (JError* error) {
        *result = networkPartError(error);
        logCatch(error, __FILE__, __LINE__);
      }
    }
  }
  if (audio == nullptr && video == nullptr) return nullptr;
  try {
    return new CAVSource(audio, video);
  } catch (JError* error) {
    delete audio;
    delete video;
    *result = KVERR_UNKNOWNERROR;
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
}

}  // namespace

// The file branch gets the original address, because the duplicate search and the file source take
// the whole URL. The switch has no default, so a kind without a case ends at KVERR_INVALIDURL.
CAVSource* openSourceAddress(const char* address, const SourceContext& context, LONG* result) {
  const SourceAddress parsed = parseSourceAddress(address);
  switch (parsed.kind) {
    case AddressKind::kFile: return openFileAddress(context, result, address);
    case AddressKind::kBoardAudio:
    case AddressKind::kBoardVideo:
    case AddressKind::kBoardAudioVideo: return openBoardAddress(context, result, parsed);
    case AddressKind::kRaw: return openRawAddress(result, parsed);
    case AddressKind::kNetwork: return openNetworkAddress(context, result, parsed);
    case AddressKind::kInvalid: break;
  }
  *result = KVERR_INVALIDURL;
  return nullptr;
}
