// KVSource.h - one video source of the monitor manager: a source registered in the registry under
// a number, or a camera description given directly.
//
// Registered source n lies at HKEY_LOCAL_MACHINE <sources root>\n, the sources root being the
// monitor manager's root followed by "\Sources" (setSourcesRoot). Its values: "Type" ("local",
// "network" or "file", any letter case), then by kind "Channel"; "Address", "Protocol" ("udp",
// "ipm", "svc") and "Port"; "FileName". Optional: "Backup" (the backup source's number), "Name",
// "Format" ("ntsc_m", "secam", else PAL), "TemporalLevel", "FpsNumerator" and "FpsDenominator".
// The last four stay with the source; the description carries what the cameras use.
//
// A source is empty when its description has no kind. The display name, used in on-screen texts,
// is built from the description when the registry gives none (makeDisplayName).
//
// Errors: loadFromRegistry logs ("Exception CATCH") and answers false; nothing here throws.
// Thread safety: none; a value used by one thread at a time. setSourcesRoot is called once at
// start-up, before sources are read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/base/types.h"

#include "surveillance/KVService/Common/FieldDescriptor.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

class JStream;
class LinkNotifier;

class KVSource {
 public:
  static constexpr int32_t kDefaultVideoFormat = 4614;

  // The sources root becomes `root` + "\Sources" (at most 255 characters).
  static void setSourcesRoot(const char* root);
  static std::string sourcesRoot();

  KVSource();
  explicit KVSource(int32_t sourceId);
  explicit KVSource(const SharedCam::CameraDesc& description);
  // Takes the other's description, id, camera, consumerId, openContext, registry values and name;
  // backupId stays -1.
  KVSource(const KVSource& other);
  // As the copy, and the backupId too.
  KVSource& operator=(const KVSource& other);
  virtual ~KVSource() = default;

  // Every member to its default.
  void clear();
  // Keeps videoFormat and temporalLevel; everything else but `sourceId` to its default.
  void setId(int32_t sourceId);
  // The description copied, the display name rebuilt; not registered, not open.
  void setDesc(const SharedCam::CameraDesc& description);
  // The description copied, no longer open; id, backupId and name stay.
  void setDescOnly(const SharedCam::CameraDesc& description);
  // setDesc of other's description, then other's name.
  void assign(const KVSource& other);

  bool equals(const KVSource& other) const { return desc.equals(other.desc); }
  bool isEmpty() const { return desc.type() == -1; }

  // Reads registered source n; false (description cleared) when its key or a value its kind
  // needs is missing or its kind is not local, network or file.
  bool loadFromRegistry(int32_t n);
  // loadFromRegistry(id); false without an id.
  bool reload();
  void makeDisplayName();

  // A copy of the description, as the open camera reports it when the source is open.
  void getDesc(SharedCam::CameraDesc& out) const;
  const SharedCam::CameraDesc& description() const { return desc; }
  const char* getName() const { return name; }
  int32_t getId() const { return id; }
  int32_t getBackupId() const { return backupId; }
  void* getOpenContext() const { return openContext; }
  int32_t getVideoFormat() const { return videoFormat; }
  int32_t getTemporalLevel() const { return temporalLevel; }
  int32_t getFpsNumerator() const { return fpsNumerator; }
  int32_t getFpsDenominator() const { return fpsDenominator; }

  // Attaches `consumer` to the shared camera of the description, with `context` (the caller's,
  // handed back by close) as the consumer's context word (a pointer key, see
  // platform/kernel/pointerkeys.h), persistent and not opened at once; the description then
  // takes the camera's. Answers the camera's isOpen; an open source answers it without attaching
  // again. False, with no context kept, when no camera can be made for the description.
  bool open(LinkNotifier* consumer, void* context, bool streamOption, bool update);
  // Detaches and releases the camera; returns the context given to open (the caller's to free),
  // null when the source is not open.
  void* close();
  bool isOpen() const;
  bool isRemote() const;
  // The open camera's stream, null when none.
  JStream* stream() const;
  // The open shared camera, null when not open; it stays the source's.
  SharedCam* sharedCamera() const { return camera; }
  // Empty unless open; for a board camera "FrameSize=" and its frame size in bytes; for a network
  // camera its statistics text.
  void frameSizeText(std::string& out) const;
  // The consumer's context word given to the camera, 0 when none.
  DWORD contextWord() const { return contextKey; }

  // "local://<channel>", "<protocol>://<host>:<port>", the file's base name, "soft://WxH@R", or
  // "???" for a source without a kind.
  std::string toUrl() const;

 protected:
  // Copies the opening state of `other` (camera, consumer, context).
  void takeOpening(const KVSource& other);
  // Not open: no camera, consumer or context.
  void forgetOpening();

  SharedCam::CameraDesc desc;
  int32_t id = -1;
  int32_t backupId = -1;
  int32_t consumerId = -1;
  SharedCam* camera = nullptr;
  char name[FieldDescriptor::kTextCapacity] = {};
  void* openContext = nullptr;
  DWORD contextKey = 0;
  int32_t videoFormat = kDefaultVideoFormat;
  int32_t temporalLevel = 0;
  int32_t fpsNumerator = -1;
  int32_t fpsDenominator = 1;
};

// The base of a file name: the text between its last '\' (else last '/') and its last '.';
// "unknown_file" without a separator, without a '.', or with the '.' before the separator.
std::string sourceFileBaseName(const char* fileName);
