// KVBoard.h - one board output: a board channel kept open, the replay chain that plays a source
// on it, and the on-screen texts drawn over its output.
//
// Playing builds a HardSucker on the channel for the given streams, with a TempDecode in front of
// a temporal video stream on first-generation boards and a PCM2MP3Converter in front of PCM audio
// on second-generation boards. Texts are drawn into the channel's OSD pixmap, sent to the board
// and kept by id (ids from one process-wide counter).
//
// Results of play are the display control's error numbers (KVErrorCodes.h).
//
// Thread safety: none of its own; KVBoardList serialises every call under its lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class HardSucker;
class JStream;
class KorvaneChannel;
class PCM2MP3Converter;
class TempDecode;

class KVBoard {
 public:
  static constexpr int32_t kStopVideo = 1;
  static constexpr int32_t kStopAudio = 2;
  static constexpr int32_t kStopBoth = 3;
  static constexpr int32_t kOsdTextSize = 18;

  struct OsdRecord {
    std::string text;
    int32_t x;
    int32_t y;
    uint32_t textColour;  // COLORREF
    uint32_t backColour;  // COLORREF, opacity in the top byte
  };

  // Kinds 1 to 4 open `channelNumber` (KorvaneChannel::open, no owner); kind 1 then sets quality
  // 255, kinds 2 to 4 create the OSD pixmap (0, 0, 1000, 1000). Other kinds hold no channel.
  // Throws what opening or setting up the channel throws (the channel is released again).
  KVBoard(int32_t kind, int32_t channelNumber);
  // stop(3), then releases the channel.
  ~KVBoard();
  KVBoard(const KVBoard&) = delete;
  KVBoard& operator=(const KVBoard&) = delete;

  // Starts replaying (either stream may be null). The video format code goes to the channel; -1
  // (and the form without it) takes the video stream's own code. Returns 0 and plays, or leaves
  // the output idle and returns the error number of a failed system call, or 2 for any other
  // failure ("invalid hardware", "no stream to replay", "unsupported audio format" included).
  int32_t play(JStream* audio, JStream* video, int32_t temporalLevel, int32_t decoderArgument);
  int32_t play(JStream* audio, JStream* video, int32_t videoFormat, int32_t temporalLevel, int32_t decoderArgument);
  // Stops the video side (1), the audio side (2) or both (other values); the output goes idle once
  // nothing is replayed. Returns the source id held on entry (-1 when idle).
  int32_t stop(int32_t which);

  // Draws `text` (UTF-8) at (x, y) and sends the pixmap. Returns the new OSD id, or -1 on a
  // first-generation board or when drawing fails (logged).
  int32_t displayOsd(const char* text, int32_t x, int32_t y, uint32_t textColour, uint32_t backColour);
  // Replaces the text of `osdId` at its place, drawn with the new colours (the record keeps the
  // first ones). False when the id is not this output's.
  bool updateOsd(int32_t osdId, const char* text, uint32_t textColour, uint32_t backColour);
  // Erases one text, or with -1 clears the whole pixmap and forgets every text. False when the id
  // is not this output's.
  bool removeOsd(int32_t osdId);
  // A fresh OSD pixmap and no texts; nothing is sent until the next text.
  void clearOsd();

  KorvaneChannel* getChannel() const { return channel; }
  int32_t getState() const { return state; }
  int32_t getSourceId() const { return sourceId; }
  intptr_t getOwner() const { return owner; }
  // Records who feeds a playing output.
  void setFeeder(int32_t id, intptr_t feeder) {
    sourceId = id;
    owner = feeder;
  }
  const std::map<int32_t, OsdRecord>& osdTexts() const { return osdTable; }

 private:
  // play's body; throws what the replay chain throws.
  void startReplay(JStream* audio, JStream* video, int32_t videoFormat, int32_t temporalLevel, int32_t decoderArgument);
  // Attaches the consumer to `video` with `audio` (a PCM stream passes through a new encoder).
  void replayWithAudio(JStream* video, JStream* audio);
  // The stream the consumer listens to for `audio`: `audio` itself for MP3, a new encoder's
  // output for PCM. Throws "unsupported audio format" for other tags.
  JStream* audioToReplay(JStream* audio);
  // Keeps a decoder or encoder that a new one replaces until the consumer no longer reads it.
  void retireDecoder();
  void retireEncoder();
  void deleteRetired();
  void deleteChain();
  void goIdle();
  // Draws `text` with the packed colours at (x, y) and sends the pixmap.
  void drawText(const std::string& text, int32_t x, int32_t y, uint32_t textColour, uint32_t backColour);
  void eraseText(const OsdRecord& record);

  int32_t state = 0;
  KorvaneChannel* channel = nullptr;
  HardSucker* consumer = nullptr;
  TempDecode* temporalDecoder = nullptr;
  PCM2MP3Converter* audioEncoder = nullptr;
  TempDecode* retiredDecoder = nullptr;
  PCM2MP3Converter* retiredEncoder = nullptr;
  int32_t sourceId = -1;
  intptr_t owner = -1;
  std::map<int32_t, OsdRecord> osdTable;
};
