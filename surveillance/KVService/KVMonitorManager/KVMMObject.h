// KVMMObject.h - the monitor manager service: its event-log writer, one channel manager per
// monitor (by channel name) and the events watcher that turns site events into cycles.
//
// The object makes its root the monitor manager's registry root and builds the presets
// (initPresets, KVMMPresets.h), roots the registered sources there (KVSource.h), starts Windows
// Sockets, creates the channel status table (KVMMChannelStatus.h) and the channel managers, then
// the watcher. Every operation that changes the channels deletes the
// watcher first, so that no event is handled for a channel being changed, and builds a new one
// afterwards (removeChannel only when asked); rebuilding the watcher is also the only way the
// events configuration is read again. The destructor stops what the object owns in the order
// watcher, channel managers, sockets, then writes the service-stopped record and deletes the
// logger.
//
// Registry: a channel's key is the root, a backslash and the channel name; its string "Format"
// names the video standard (kVideoStandards, any letter case). The events lie under
// root\Events (KVMMEventsWatcher.h).
//
// Errors: construction passes on a channel manager's error, and throws JTextError* for a channel
// name given twice; the managers made before, the table and sockets are undone.
// Thread safety: none; construction, destruction and the operations run on the service's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JTraceableObject.h"

class JEventController;
class KVMMChannelManager;
class KVMMEventsWatcher;

class KVMMObject : public JTraceableObject {
 public:
  class KVMMLogger;  // KVMMLogger.h
  using ChannelMap = std::map<std::string, KVMMChannelManager*>;

  struct VideoStandard {
    const char* name;
    int32_t code;
  };
  static const VideoStandard kVideoStandards[12];
  static constexpr int32_t kDefaultVideoStandard = 4614;  // PAL_BGHI

  // What a channel manager is built with (KVMMChannelManager.h).
  struct ChannelSettings {
    std::string name;
    int32_t channelNumber = 1;
    int32_t adminPort = -1;
    int32_t textScale = 1;
    int32_t noticeTransparency = 0;
    int32_t videoFormat = kDefaultVideoStandard;
    std::string fontName;
    bool restoreDefault = false;
  };

  // `root`: the service's registry path (set as the monitor manager's root, KVMMRoot.h);
  // `eventController` (not owned, may be null: no watcher); `eventSource`: the logger's event
  // source. The status table gets as many records as the highest channel number.
  KVMMObject(const char* root, JEventController* eventController, const std::vector<ChannelSettings>& channels,
             const char* eventSource, uint32_t* traceMask);
  ~KVMMObject() override;
  KVMMObject(const KVMMObject&) = delete;
  KVMMObject& operator=(const KVMMObject&) = delete;

  // Deletes the watcher; builds a new one when there is an event controller.
  void restartWatcher();
  // Unknown names do nothing. Deletes the watcher, writes the channel-removed record, deletes
  // the channel manager; then restartWatcher when `restart`.
  void removeChannel(const char* name, bool restart);
  // Unknown names do nothing. Reads the channel's "Format": a known name sets its code, another
  // text keeps the standard, a missing key or value sets 4614; then posts REHASH to the channel
  // and restarts the watcher.
  void setChannelFormat(const char* name);

  // The code of a standard's name (any letter case); false for other names.
  static bool videoStandardCode(const char* name, int32_t& code);

  KVMMLogger* logger() const { return log.get(); }
  const ChannelMap& channels() const { return channelMap; }
  KVMMEventsWatcher* watcher() const { return eventsWatcher.get(); }
  const std::string& root() const { return registryRoot; }

 private:
  void deleteChannels();

  std::unique_ptr<KVMMLogger> log;
  ChannelMap channelMap;
  std::unique_ptr<KVMMEventsWatcher> eventsWatcher;
  JEventController* eventController;
  std::string registryRoot;
};
