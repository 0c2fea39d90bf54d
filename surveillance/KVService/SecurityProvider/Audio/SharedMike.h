// SharedMike.h - one running audio source shared by several consumers, and the process-wide
// registry that hands out one source per distinct description.
//
// Consumers get a source from create (one more reference) and give it back with release (the
// last reference destroys it). They attach as clients with a LinkNotifier and a context word
// and are told when the source's stream comes up or goes down; the stream exists while at least
// one client is attached. Client ids come from nextId and are unique in the process (the first
// is 1). Kinds: SharedHardMike (local), SharedNetMike (network), SharedFileMike (file),
// SharedSoftMike (soft). The trace mask of every source is the DWORD "SharedMikeDebugFlags"
// under HKLM "SOFTWARE\Korvane\Zarivuzeravi Vorevodu" (0 when absent).
//
// Errors: create throws "invalid mike type" for a description of no known kind, and what the
// kind's construction or its update throws; no source is registered then.
//
// Thread safety: every operation may be called from any thread. Lock order: the registry lock
// before a source's reference lock; a source's listeners lock before its object lock (the
// network source's controller lock between them). The locks are re-entrant. update runs after
// the registry lock was released.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/SecurityProvider/Audio/MikeDesc.h"

class JError;
template <class Source>
class SharedSourceRegistry;
class JStream;
class LinkNotifier;

class SharedMike : public JTraceableObject {
 public:
  using MikeDesc = ::MikeDesc;

  // The source whose description equals `desc` (the source's description compared with `desc`
  // as the argument), else a new one of the description's kind; its reference count goes up by
  // one. An existing source then gets update(desc) after the registry lock was released.
  static SharedMike* create(const MikeDesc& desc);
  // Drops one reference; true when this call destroyed the source. False for null and for a
  // source that is not registered.
  static bool release(SharedMike* source);
  // The next client id (1, 2, ...), unique across the process.
  static uint32_t nextId();
  // The number of registered sources.
  static size_t registeredCount();

  // A new 96-byte MP3 descriptor (std::free it). Throws "unsupported MP3 bitrate" for a bit rate
  // outside the capture table.
  static StreamInfo* makeMp3StreamInfo(int32_t bitRate);
  // A new 84-byte PCM descriptor (std::free it).
  static StreamInfo* makePcmStreamInfo(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels,
                                       uint32_t samplesPerChunk);

  ~SharedMike() override;

  // The description's stream descriptor (not a copy), null when none.
  virtual StreamInfo* getStreamInfo();
  // Assigns the source's description to `out`.
  virtual void getDesc(MikeDesc& out);
  // Takes a request for the same source into account; nothing in the base.
  virtual void update(const MikeDesc& requested);
  // The stream exists.
  virtual bool isStarted();
  virtual bool isNetwork() { return false; }
  virtual void pause() {}
  virtual void play() {}
  // The text control of the source; an empty answer in the base.
  virtual std::string control(const char* command);
  virtual void setLeafContext(uint32_t id, uint32_t context);
  virtual uint32_t getLeafContext(uint32_t id);
  // Writes a fresh id to `id` and registers the client. With `blocking` the stream is made
  // before the call returns; without, a given notifier is told the current state at once.
  virtual void addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) = 0;
  // Removes the client `id`: sets `id` to -1 and returns the number of clients left; an id that
  // is not registered changes nothing (the count is returned, `id` unchanged). The last client
  // closes the stream.
  virtual int32_t removeClient(int32_t& id) = 0;

  // The stream, read under the object lock; null when none.
  JStream* getStream();
  uint32_t getRefCount();
  size_t clientCount();
  uint32_t getTraceMaskValue() const { return traceMask; }

 protected:
  struct Attachment {
    LinkNotifier* notifier;
    uint32_t context;
  };

  // Copies `description`; `mask` becomes the trace mask of the source's lines.
  SharedMike(const MikeDesc& description, uint32_t mask, const std::string& name);

  // Under the listeners lock: linkDown(reason, context) of every client in id order, dropping
  // those that answer false.
  void notifyLinkDownAll(JError* reason);
  // Under the listeners lock: linkUp(stream, context) of every client in id order.
  void notifyLinkUpAll();
  // Tells `notifier` (when given) the current state: linkUp with the stream, else linkDown(null).
  void tellState(LinkNotifier* notifier, uint32_t context);
  // Erases the attachment `id` under the listeners lock; false when it is not registered.
  bool eraseAttachment(int32_t id);
  // Replaces the description's descriptor by a copy of the stream's, when there is one.
  void takeStreamInfo(JStream* from);

  std::map<uint32_t, std::unique_ptr<Attachment>> attachments;
  JMutex listenersLock;
  JMutex objectLock;
  JStream* stream = nullptr;
  MikeDesc desc;
  uint32_t traceMask;

 private:
  template <class Source>
  friend class SharedSourceRegistry;

  uint32_t refCount = 0;
  JMutex refLock;
};
