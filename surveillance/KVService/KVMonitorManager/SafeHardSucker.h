// SafeHardSucker.h - the output stream of one monitor: one source at a time replayed on a board
// output channel, with the monitor's on-screen texts, falling back to the idle picture.
//
// The shown ("watched") source is the empty source, a preset (KVMMPresets.h: the idle picture,
// the format-mismatch picture, a backup picture) or a source of a cycle. Whenever nothing can be
// shown - no camera, no stream descriptor, a reset - the idle preset of the output's video format
// is opened and replayed; a source of another video standard is replaced by the format-mismatch
// preset. The idle and format-mismatch presets are opened here and closed when they are replaced;
// every other source stays the caller's to open and close (reset the output before closing what
// it shows).
//
// The OSD list is rendered as text commands of the channel's DynOsdSucker. A list whose texts
// hold date or time codes (%D %T) or picture-time codes (%C %V) is re-rendered by the OSD refresh
// thread, every 1000 ms, or every 500 ms with picture-time codes (taking the shown camera's frame
// time stamps); any other list is rendered once. The label is the text of the source-name code
// (%S). What is shown is written to the channel's status part (KVMMChannelManager.h), little-
// endian: +0 count of watches that reached a stream descriptor, +260 kind (129 board input, 1 UDP,
// 3 SVC, 2 IP multicast, 4 protocol 5, 128 file, 0 idle), +264 board channel or port (0 for a
// file), +268 host or file name (NUL-terminated).
//
// The replay operations with a check flag always switch without the temporal level or sample
// rate check, so a stream of another level is changed to rather than stopped and restarted.
//
// Errors: the board channel's errors pass out of watch and reset (HardSucker.h).
// Thread safety: called from the channel manager's scheduler thread and from link notification
// threads (reset, resetIfWatching). The source lock serialises watch, reset and resetIfWatching;
// the OSD lock guards the OSD list and the label against the refresh thread; the render lock is
// held while drawing commands are built and cleared. The channel and the DynOsdSucker must
// outlive the stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/DynOsdSucker.h"
#include "kvapi/kvstream/boards/HardSucker.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "surveillance/KVService/KVMonitorManager/KVMMSource.h"
#include "surveillance/KVService/KVMonitorManager/vecOfOsd.h"

class SafeHardSucker : public HardSucker, public JThread {
 public:
  static constexpr int32_t kStatusSize = 528;  // bytes of the status part

  // Replays the idle picture of `videoFormat` on `channel` at once; both labels become
  // `channelName`. Formats null count as the defaults "%m/%d/%y" and "%h:%m:%s".
  SafeHardSucker(KorvaneChannel* channel, DynOsdSucker* dynOsd, int32_t textScale, int32_t videoFormat,
                 const char* channelName, const char* dateFormat, const char* timeFormat);
  // Stops the refresh thread and the replay; closes an idle or format-mismatch preset shown.
  ~SafeHardSucker() override;

  using HardSucker::watch;
  // Shows `source` (see the file comment). The label becomes the display name of a real source;
  // `label` is used for a network, file, open-channel or closed-channel preset (even empty) and
  // for the format-mismatch preset (its display name when `label` is empty).
  void watch(const KVMMSource& source, const char* label);
  // Shows the idle picture with an empty label and no dynamic OSD; nothing when it is shown.
  void reset();
  // reset when `source` equals the shown source.
  void resetIfWatching(const KVMMSource& source);
  // True when `source` equals the shown source (description, dwell time and threshold).
  bool isWatching(const KVMMSource& source);

  void setLabel(const char* text);
  void setDefaultLabel(const char* text);
  // The label becomes the default label.
  void restoreLabel();
  std::string label();

  // Replaces the OSD list and redraws.
  void setOsdList(const vecOfOsd& list);
  void setOsdList(const KVMMOsd& osd);
  // Renders the list once, or starts the refresh thread when a text holds a time code.
  void redrawOsd();
  // Empties the DynOsdSucker's command list.
  void clearDynamicOsd();

  // `part` (null: none) points at offset 264 of the channel's status record.
  void setStatusPart(uint8_t* part) { statusPart.store(part); }
  int32_t videoFormat() const { return format.load(); }
  void setVideoFormat(int32_t code) { format.store(code); }

  // The text command of `osd` showing `text`, on a picture of `width` x `height` (0 unknown).
  static OsdCommand osdCommand(const KVMMOsd& osd, const std::string& text, int32_t textScale, int32_t width,
                               int32_t height);

  void watch(JStream* stream, bool check) override;
  void listento(JStream* stream, bool check) override;

 private:
  void run() override;
  // REQUIRES: the source lock. Opens and replays the idle picture, which becomes the watched
  // source; a shown idle or format-mismatch preset is closed.
  void showIdle();
  // REQUIRES: the source lock. Closes `source` when it is an idle or format-mismatch preset.
  static void closeOwnedPreset(KVMMSource& source);
  void stopRefreshThread();
  // The commands of the non-empty texts of the list; REQUIRES: the OSD lock.
  std::vector<OsdCommand> renderList(const JTime& videoTime, const char* dateFmt, const char* timeFmt);
  void writeStatus(const SharedCam::CameraDesc& desc);
  void writeStatusWord(int32_t offset, int32_t value);
  void notePictureSize(JStream* stream);
  int32_t idleLevel() const;

  DynOsdSucker* dynOsd;
  std::atomic<int32_t> format;
  int32_t textScale;
  uint32_t streamType;
  JMutex osdLock;
  JMutex sourceLock;
  JMutex renderLock;
  JMutex threadLock;  // start and stop of the refresh thread
  vecOfOsd osdList;
  KVMMSource watched;
  std::atomic<uint8_t*> statusPart{nullptr};
  JFlag stopFlag;
  bool threadStarted = false;
  bool hasClockCodes = false;
  bool hasVideoCodes = false;
  SoftSucker timeSource;
  std::string currentLabel;
  std::string defaultLabel;
  std::string dateFormat;
  std::string timeFormat;
  std::atomic<int32_t> pictureWidth{0};
  std::atomic<int32_t> pictureHeight{0};
};
