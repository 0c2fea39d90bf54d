// CAVSource.h - a source entry: at most one audio part and one video part, the entry's id and
// type, its play counts, its pairing with another entry, and the link watches of its parts.
//
// The entry owns its parts (one CAVFileSource object may be both, the shared-part flag then
// set, and is deleted once) and their watch threads. A watch (CWatchNetworkThread) sleeps in the
// part's waitLinkLoss and then posts (id, -3) for video or (id, -4) for audio to the part's error
// mailbox, unless the part's stop count is raised, or neither the play count is above 0 nor the
// part still connected.
//
// Thread safety: only the control's thread changes an entry; the watch threads read the play
// and stop counts (atomic) and the part's connected flag.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvutils/jthread/JThread.h"
#include "platform/win32.h"

class CASource;
class CKVError;
class CSource;
class CVSource;

class CAVSource {
 public:
  // Link watch of one part of an entry; starts on construction, joined by the destructor.
  class CWatchNetworkThread : public JThread {
   public:
    // `which` 1 audio, 2 video. Raises JSysError "CreateThread".
    CWatchNetworkThread(CAVSource* entry, int which);
    ~CWatchNetworkThread() override;
    CWatchNetworkThread(const CWatchNetworkThread&) = delete;
    CWatchNetworkThread& operator=(const CWatchNetworkThread&) = delete;
    void run() override;

   private:
    CAVSource* entry;
    int which;
  };

  // Either part may be null. Type 2 without audio, 1 without video; with one file object passed
  // as both, the type follows what the file holds (the unused role is dropped). Throws
  // JTextError* "Aucune trame Video ou Audio" when that file holds neither.
  CAVSource(CASource* audio, CVSource* video);
  // Raises both stop counts, then destroys the parts by type.
  ~CAVSource();
  CAVSource(const CAVSource&) = delete;
  CAVSource& operator=(const CAVSource&) = delete;

  // Cancel, disconnect, delete the watch, delete the part (null afterwards).
  void destroyAudio();
  void destroyVideo();

  // The part's category or protocol, 0 when the part is absent.
  int32_t audioCategory() const;
  int32_t videoCategory() const;
  int32_t audioProtocol() const;
  int32_t videoProtocol() const;

  // `which` 1 audio, 2 video, 3 both (audio first): replaces that part's watch by a new one
  // that posts to `mailbox`, with the stop count cleared. A part that is absent gets no watch,
  // nor one whose thread cannot be started (logged).
  void startWatch(int which, CKVError* mailbox);
  // `which` 1, 2, 3: silences the watches of those parts (before a requested disconnect).
  void stopWatchCount(int which);

  int showStill = 1;
  CAVSource* next = nullptr;
  CAVSource* partner = nullptr;
  CASource* audioPart = nullptr;
  std::atomic<int32_t> audioPlayCount{0};
  int sharedPart = 0;
  CVSource* videoPart = nullptr;
  std::atomic<int32_t> videoPlayCount{0};
  CVSource* osdPart = nullptr;  // not owned
  int osdAttached = 0;
  LONG id = -1;
  int32_t type = 0;  // KV_ST_AUDIO 1, KV_ST_VIDEO 2, KV_ST_AUDIOVIDEO 3
  CKVError* videoMailbox = nullptr;
  CKVError* audioMailbox = nullptr;
  std::atomic<int32_t> audioStopCount{0};
  std::atomic<int32_t> videoStopCount{0};
  CWatchNetworkThread* videoWatch = nullptr;
  CWatchNetworkThread* audioWatch = nullptr;

 private:
  // Both parts are the one file object.
  bool partsShared() const;
};
