// KVBoard.cpp - one board output: replay chain and on-screen texts.
#include "kvactivexctrl/pictor/internal/boards/KVBoard.h"

#include <cstdlib>
#include <memory>

#include "common/KVErrorCodes.h"
#include "common/KVErrorFromSystemCode.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoardColours.h"
#include "kvapi/kvstream/Temporal/TempDecode.h"
#include "kvapi/kvstream/audio/PCM2MP3Converter.h"
#include "kvapi/kvstream/boards/HardSucker.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/OsdPixmap.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace {

// Drives one board channel in two independent ways: it replays streams through a consumer, and it
// draws texts into the channel's OSD pixmap. play builds or re-attaches the chain, putting a
// decoder or encoder in front of the consumer where the board needs one, and stop takes it apart
// side by side. Any failure in play ends in goIdle, so state 0 means that no consumer, decoder or
// encoder exists. The texts need only the channel and survive stopping and restarting a replay.
constexpr const char* kFile = "kvactivexctrl\\pictor\\KVBoard";
constexpr const char* kOsdFont = "arial.ttf";
constexpr int32_t kKindFirstGeneration = 1;
constexpr int32_t kKindSecondGeneration = 4;
constexpr int32_t kMarginX = 1;
constexpr int32_t kMarginY = 1;
constexpr int32_t kAlignX = 0;
constexpr int32_t kAlignY = 0;
// The MP3 encoder in front of PCM audio on second-generation boards.
constexpr int32_t kEncoderBitrate = 128000;
constexpr int32_t kEncoderQueue = 5;
constexpr bool kEncoderHeapOnly = false;
constexpr int kEncoderPriority = 2;

// Incremented under the list lock (KVBoardList.h).
int32_t nextOsdId = 0;

// The stream information is released with free, so a unique_ptr with its default delete would not
// match.
struct FreeInfo {
  void operator()(StreamInfo* info) const { std::free(info); }
};
using InfoHolder = std::unique_ptr<StreamInfo, FreeInfo>;

// A stream without information yields 0, which the callers treat as an unsupported format: with
// video the sound is dropped, without video the replay fails.
uint32_t waveFormatTag(JStream* audio) {
  const InfoHolder info(audio->getStreamInfo());
  return info ? info->audio.wfx.wFormatTag : 0;
}

}  // namespace

KVBoard::KVBoard(int32_t kind, int32_t channelNumber) {
  // The channel stays null for other kinds; play then fails, displayOsd returns -1 and the
  // destructor has nothing to release.
  if (kind < 1 || kind > 4) return;
  channel = KorvaneChannel::open(channelNumber, nullptr);
  try {
    if (kind == kKindFirstGeneration)
      channel->setQuality(255);
    else
      channel->createOsd(0, 0, 1000, 1000);
  } catch (JError*) {
    // The destructor does not run for an object whose constructor throws, so the channel must be
    // released here.
    KorvaneChannel::release(channel);
    channel = nullptr;
    throw;
  }
}

KVBoard::~KVBoard() {
  if (channel == nullptr) return;
  // The chain is deleted while the channel is still held, because the consumer was built on it.
  stop(kStopBoth);
  KorvaneChannel::release(channel);
}

int32_t KVBoard::play(JStream* audio, JStream* video, int32_t temporalLevel, int32_t decoderArgument) {
  return play(audio, video, -1, temporalLevel, decoderArgument);
}

int32_t KVBoard::play(JStream* audio, JStream* video, int32_t videoFormat, int32_t temporalLevel,
                      int32_t decoderArgument) {
  try {
    startReplay(audio, video, videoFormat, temporalLevel, decoderArgument);
    // Only now has the consumer been switched to the new streams, so the decoder and encoder it
    // read before can be deleted.
    deleteRetired();
    state = 1;
    return KVERR_NOERROR;
  } catch (JSysError* error) {
    // A failed restart also ends the replay that was running: the whole chain goes, and the source
    // id and owner return to -1.
    goIdle();
    logDebugf("KVBoard::play failed in %s\n", error->function);
    const int32_t number = KVErrorFromSystemCode(error->code);
    logCatch(error, kFile, __LINE__);
    return number;
  } catch (JError* error) {
    goIdle();
    logCatch(error, kFile, __LINE__);
    return KVERR_UNKNOWNERROR;
  }
}

void KVBoard::startReplay(JStream* audio, JStream* video, int32_t videoFormat, int32_t temporalLevel,
                          int32_t decoderArgument) {
  if (channel == nullptr) throw new JTextError("invalid hardware", kFile, __LINE__);
  // A playing output keeps its consumer and only has new streams attached; a new one is made only
  // from idle, where goIdle has left the pointer null.
  if (state == 0) consumer = new HardSucker(channel);
  const int32_t boardKind = channel->getBoardKind();
  if (video == nullptr) {
    // Replay of sound alone is accepted on second-generation boards only.
    if (boardKind != kKindSecondGeneration) throw new JTextError("invalid hardware", kFile, __LINE__);
    if (audio == nullptr) throw new JTextError("no stream to replay", kFile, __LINE__);
    consumer->listento(audioToReplay(audio), nullptr);
    return;
  }
  uint32_t width = 0, height = 0, ownFormat = 0, rate = 0, fields = 0;
  video->getVideoInfo(&width, &height, &ownFormat, &rate, &fields);
  channel->setVideoFormat(videoFormat == -1 ? static_cast<int32_t>(ownFormat) : videoFormat);
  // The temporal level has an effect on first-generation boards only; other kinds watch the video
  // stream directly.
  if (temporalLevel != 0 && boardKind == kKindFirstGeneration) {
    // The decoder takes the coded picture's size, which its input check compares.
    const InfoHolder info(video->getStreamInfo());
    const int32_t codedWidth = info ? info->video.bmi.biWidth : static_cast<int32_t>(width);
    const int32_t codedHeight = info ? info->video.bmi.biHeight : static_cast<int32_t>(height);
    // On a restart the consumer still reads from the old decoder until watch below moves it over,
    // so the old one is set aside rather than deleted.
    retireDecoder();
    temporalDecoder = new TempDecode(temporalLevel, codedWidth, codedHeight, decoderArgument, nullptr, 0);
    temporalDecoder->watchOne(video);
    consumer->watch(temporalDecoder, nullptr);
  } else if (boardKind == kKindSecondGeneration && audio != nullptr) {
    replayWithAudio(video, audio);
  } else {
    consumer->watch(video, nullptr);
  }
}

// Sound is optional beside video: an unsupported format, or an encoder that cannot be set up,
// leaves the video playing alone instead of failing the call.
void KVBoard::replayWithAudio(JStream* video, JStream* audio) {
  const uint32_t tag = waveFormatTag(audio);
  if (tag == kWaveFormatMp3) {
    consumer->watchAndListen(video, audio);
    return;
  }
  if (tag != kWaveFormatPcm) {
    consumer->watch(video, nullptr);
    return;
  }
  retireEncoder();
  try {
    audioEncoder = new PCM2MP3Converter(kEncoderBitrate, kEncoderQueue, kEncoderHeapOnly, kEncoderPriority);
    audioEncoder->listentoOne(audio);
    // From here on the consumer may read from the encoder, so the encoder must outlive this
    // attachment.
    consumer->watchAndListen(video, audioEncoder);
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
    // The consumer may still listen to the encoder when only the video side failed.
    consumer->listento(nullptr, nullptr);
    delete audioEncoder;
    audioEncoder = nullptr;
    // This second attempt is not guarded here; if it throws as well, play catches the error and
    // makes the output idle.
    consumer->watch(video, nullptr);
  }
}

JStream* KVBoard::audioToReplay(JStream* audio) {
  const uint32_t tag = waveFormatTag(audio);
  if (tag == kWaveFormatMp3) return audio;
  // Unlike replayWithAudio there is no video to fall back on, so the error goes up to play.
  if (tag != kWaveFormatPcm) throw new JTextError("unsupported audio format", kFile, __LINE__);
  retireEncoder();
  // The encoder is stored in the member before it is attached, so that goIdle deletes it if
  // listentoOne throws.
  audioEncoder = new PCM2MP3Converter(kEncoderBitrate, kEncoderQueue, kEncoderHeapOnly, kEncoderPriority);
  audioEncoder->listentoOne(audio);
  return audioEncoder;
}

int32_t KVBoard::stop(int32_t which) {
  // Read first, because goIdle resets the id to -1. When only one side stops and the other plays
  // on, the id and owner stay recorded.
  const int32_t stopped = sourceId;
  if (state == 0) return stopped;
  if (which == kStopVideo) {
    // The consumer is detached before the decoder it may be reading from is deleted; the audio
    // branch keeps the same order.
    consumer->watch(nullptr, nullptr);
    delete temporalDecoder;
    temporalDecoder = nullptr;
    if (consumer->audioPart() == nullptr) goIdle();
  } else if (which == kStopAudio) {
    consumer->listento(nullptr, nullptr);
    delete audioEncoder;
    audioEncoder = nullptr;
    if (consumer->videoPart() == nullptr) goIdle();
  } else {
    goIdle();
  }
  return stopped;
}

// There is one slot for a replaced decoder. It is normally empty here, since play empties it on
// success and goIdle on failure; a leftover is deleted rather than leaked.
void KVBoard::retireDecoder() {
  delete retiredDecoder;
  retiredDecoder = temporalDecoder;
  temporalDecoder = nullptr;
}

void KVBoard::retireEncoder() {
  delete retiredEncoder;
  retiredEncoder = audioEncoder;
  audioEncoder = nullptr;
}

void KVBoard::deleteRetired() {
  delete retiredDecoder;
  retiredDecoder = nullptr;
  delete retiredEncoder;
  retiredEncoder = nullptr;
}

// Works on a partly built chain too, since deleting a null pointer does nothing, and each pointer
// is cleared so that a second call is harmless.
void KVBoard::deleteChain() {
  // The consumer goes first: it reads from the decoders' and the encoders' streams.
  delete consumer;
  consumer = nullptr;
  deleteRetired();
  delete temporalDecoder;
  temporalDecoder = nullptr;
  delete audioEncoder;
  audioEncoder = nullptr;
}

// Leaves the channel and the text table alone, so the output can play again and its texts can
// still be changed or removed.
void KVBoard::goIdle() {
  deleteChain();
  state = 0;
  sourceId = -1;
  owner = -1;
}

int32_t KVBoard::displayOsd(const char* text, int32_t x, int32_t y, uint32_t textColour, uint32_t backColour) {
  if (channel == nullptr || channel->getBoardKind() == kKindFirstGeneration) return -1;
  const std::string copy = text ? text : "";
  try {
    drawText(copy, x, y, textColour, backColour);
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
    return -1;
  }
  // The id is taken only after drawing succeeded, so a failed text uses up no id and leaves no
  // record.
  const int32_t id = nextOsdId++;
  osdTable[id] = OsdRecord{copy, x, y, textColour, backColour};
  return id;
}

bool KVBoard::updateOsd(int32_t osdId, const char* text, uint32_t textColour, uint32_t backColour) {
  const auto found = osdTable.find(osdId);
  if (found == osdTable.end()) return false;
  OsdRecord& record = found->second;
  try {
    // The old text must be erased before the record is overwritten, because the area to clear is
    // worked out from the recorded string. Nothing is sent in between; drawText sends the finished
    // pixmap once.
    eraseText(record);
    record.text = text ? text : "";
    drawText(record.text, record.x, record.y, textColour, backColour);
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
  }
  // True means that the id belongs here, even if drawing failed, which lets the list end its
  // search.
  return true;
}

bool KVBoard::removeOsd(int32_t osdId) {
  OsdPixmap* const pixmap = channel ? channel->getOsd() : nullptr;
  if (osdId == -1) {
    if (pixmap != nullptr) pixmap->clear();
    try {
      if (channel != nullptr) channel->setOsd();
    } catch (JError* error) {
      logCatch(error, kFile, __LINE__);
    }
    osdTable.clear();
    return true;
  }
  const auto found = osdTable.find(osdId);
  if (found == osdTable.end()) return false;
  try {
    eraseText(found->second);
    // eraseText changes only the pixmap, so it has to be sent here. The channel cannot be null,
    // since a record exists only after a text was drawn through it.
    channel->setOsd();
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
  }
  // The record goes even when erasing or sending failed.
  osdTable.erase(found);
  return true;
}

void KVBoard::clearOsd() {
  if (channel != nullptr) channel->createOsd(0, 0, 1000, 1000);
  osdTable.clear();
}

void KVBoard::drawText(const std::string& text, int32_t x, int32_t y, uint32_t textColour, uint32_t backColour) {
  OsdPixmap* const pixmap = channel->getOsd();
  if (pixmap == nullptr) throw new JTextError("no OSD pixmap", kFile, __LINE__);
  pixmap->setFont(kOsdFont);
  pixmap->drawTextBox(text.c_str(), x, y, kOsdTextSize, packOsdTextColour(textColour), packOsdBackColour(backColour),
                      kMarginX, kMarginY, kAlignX, kAlignY);
  channel->setOsd();
}

void KVBoard::eraseText(const OsdRecord& record) {
  OsdPixmap* const pixmap = channel->getOsd();
  if (pixmap == nullptr) return;
  // Size, margins and alignment must stay the same as in drawText, or the cleared box would not
  // cover the drawn one.
  pixmap->clearTextBox(record.text.c_str(), record.x, record.y, kOsdTextSize, kMarginX, kMarginY, kAlignX, kAlignY);
}
