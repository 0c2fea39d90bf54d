// SharedCam.h - the shared video sources of the service side: their description, the kind and
// video-format rules that descriptions and cameras share, and the process-wide registry that
// hands out one running source per distinct description.
//
// SharedCam::CameraDesc (CameraDesc.h) describes one source and is the key by which shared
// sources are found. The format functions here are pure: kinds by name, line counts and board
// input codes of the video formats, the standard video descriptor of a format, and the frame
// size limits.
//
// A SharedCam is the one live instance of a source. Consumers get it from create (one more
// reference) and give it back with release (the last reference destroys it). They attach with a
// LinkNotifier and a context word and are told when the source's stream comes up (linkUp) or
// goes down (linkDown); the source is open exactly while at least one consumer is attached.
// Attachment ids come from nextId and are unique in the process (the first is 1). Kinds:
// SharedHardCam (local), SharedNetCam (network), SharedFileCam (file), SharedSoftCam (soft). The
// trace mask of every camera is the DWORD "SharedCamDebugFlags" under HKLM
// "SOFTWARE\Korvane\Zarivuzeravi Vorevodu" (0 when absent).
//
// Errors: create throws "invalid camera type" for a kind outside 0..3 and what the kind's
// construction throws, with nothing registered; release throws "null pointer" and "invalid
// pointer" (a camera that is not registered).
//
// Video format codes: NTSC_M 8448, NTSC_N 4353, NTSC_443 8450, NTSC_JP 8451, BW_60 8453,
// PAL_BGHI 4614, PAL_N 4615, PAL_M 8712, PAL_443 8713, PAL_D 8714, BW_50 4619, SECAM_L 4876.
// Bit 0x1000 marks a 625-line standard, bit 0x2000 a 525-line one.
//
// Thread safety: every operation may be called from any thread. Lock order: the registry lock
// before a camera's reference lock; a camera's listeners lock before its object lock (the network
// camera's controller lock between them). The locks are re-entrant. Notifications run with the
// listeners lock held. update runs after the registry lock was released.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/SecurityProvider/Video/CameraDesc.h"

class JError;
template <class Source>
class SharedSourceRegistry;
class JStream;
class JSysError;
class LinkNotifier;

class SharedCam : public JTraceableObject {
 public:
  using CameraDesc = ::CameraDesc;

  static constexpr int32_t kLocal = 0;
  static constexpr int32_t kNetwork = 1;
  static constexpr int32_t kFile = 2;
  static constexpr int32_t kSoft = 3;

  // "local" 0, "network" 1, "file" 2, "soft" 3, compared without regard to the case of A to Z;
  // -1 for anything else, null included.
  static int32_t typeFromName(const char* text);
  // The name of a kind in lower or upper case; "" for any other kind.
  static const char* typeName(int32_t kind, bool lowerCase);
  // 625 with bit 0x1000, else 525 with bit 0x2000, else 0.
  static int32_t linesOf(int32_t format);
  // The format of a board input code: its low six bits 9-12, 17-21 or 25 select NTSC_M, NTSC_N,
  // NTSC_443, NTSC_JP, PAL_BGHI, PAL_N, PAL_M, PAL_443, PAL_D or SECAM_L, and with bit 64 also
  // set the black-and-white standard of the same line count (8453 for a code above 8191, else
  // 4619). Any other code is returned unchanged.
  static int32_t mapInputFormat(int32_t code);
  // A new zero-filled video descriptor (std::malloc; the caller frees it with std::free): 84
  // bytes for KVV1, else 88 with `temporalLevel` at byte 84; type 1, subtype 3, content 6; the
  // NTSC family 720x486 at 5994/100, the PAL/SECAM family 720x576 at 5000/100, other formats
  // 0x0 at 0/0; bitmap header of 40 (KVV1) or 44 bytes, 1 plane, 16 bits, `fourcc`.
  static StreamInfo* buildVideoStreamInfo(int32_t format, uint32_t fourcc, uint32_t temporalLevel);
  // `value` limited to 1..128 (kilobytes).
  static int32_t clampFrameSize(int32_t value);

  // The camera whose description equals `desc` (the registered description on the left), else a
  // new one of the description's kind; its reference count goes up by one. With `update`, an
  // existing camera then gets update(desc) after the registry lock was released.
  static SharedCam* create(const CameraDesc& desc, bool update);
  // Drops one reference (never below 0); true when this call destroyed the camera. Consumers
  // still attached are not detached.
  static bool release(SharedCam* camera);
  // The next attachment id (1, 2, ...), unique across the process.
  static uint32_t nextId();
  // The number of registered cameras.
  static size_t registeredCount();

  ~SharedCam() override;

  // The description's stream descriptor (not a copy), null when none.
  virtual const StreamInfo* streamInfo();
  // Assigns the camera's description to `out`.
  virtual void getDesc(CameraDesc& out);
  // Takes a request for the same source into account; nothing in the base.
  virtual void update(const CameraDesc& requested);
  // The stream exists.
  virtual bool isOpen();
  virtual bool isRemote() { return false; }
  virtual void setAttachmentContext(uint32_t id, uint32_t value);
  // 0 in the base.
  virtual uint32_t attachmentContext(uint32_t id);
  // Writes a fresh id to `id` and stores the consumer; the first one opens the source. Unless
  // `openNow`, a given notifier is told the current state at once. `persistent` and
  // `streamOption` are the network controller's.
  virtual void attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool openNow,
                      bool streamOption) = 0;
  // Removes the consumer `id`: sets `id` to -1 and returns the number of consumers left; the last
  // one closes the source. An id that is not attached changes nothing (the count is returned,
  // `id` unchanged).
  virtual int32_t detach(int32_t& id) = 0;

  // The stream, read under the object lock; null when none.
  JStream* currentStream();
  bool sameDesc(const CameraDesc& other);
  bool sameDesc(SharedCam* other);
  uint32_t refs();
  size_t attachmentCount();
  // Stores a copy of `error` (code and function; file "???", line -1), or clears it for null.
  void setLastError(const JSysError* error);
  // A new copy of the stored error (the caller deletes it), null when none.
  JSysError* getLastError();

 protected:
  struct Attachment {
    LinkNotifier* notifier;
    uint32_t context;
  };

  // Copies `description`; `mask` becomes the trace mask of the camera's lines.
  SharedCam(const CameraDesc& description, uint32_t mask, const std::string& name);

  // Under the listeners lock: linkUp(stream, context) of every consumer in id order.
  void notifyLinkUpAll();
  // Under the listeners lock: linkDown(reason, context) of every consumer in id order, dropping
  // those that answer false.
  void notifyLinkDownAll(JError* reason);
  // Tells `notifier` (when given) the current state: linkUp with the stream, else linkDown(null).
  void tellState(LinkNotifier* notifier, uint32_t context);
  // Erases the attachment `id`; false when it is not attached. REQUIRES: the listeners lock.
  bool eraseAttachment(int32_t id);
  // Stores a new id in `id` and the consumer under it. REQUIRES: the listeners lock.
  uint32_t storeAttachment(int32_t& id, LinkNotifier* notifier, uint32_t context);

  std::map<uint32_t, std::unique_ptr<Attachment>> listeners;
  JMutex listenersLock;
  JMutex objectLock;
  JStream* stream = nullptr;
  CameraDesc desc;
  uint32_t traceMask;

 private:
  template <class Source>
  friend class SharedSourceRegistry;

  std::unique_ptr<JSysError> lastError;
  JMutex errorLock;
  uint32_t refCount = 0;
  JMutex refLock;
};
