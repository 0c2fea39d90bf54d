// CAVFileSource.cpp - the file part: probing, connecting and the player's requests.
#include "kvactivexctrl/pictor/internal/sources/CAVFileSource.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/KVErrorCodes.h"
#include "common/KVErrorFromSystemCode.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/CVSourceStandards.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvstream/Temporal/TemporalDescriptor.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/MultiFilePlayer.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Probes, opens and plays a recorded file. The constructor reads sizes, counts and formats through
// a temporary reader; connect opens a second reader and hands it to a player, whose output streams
// then serve the audio and video roles. Playback calls go to that player, while lengths and frame
// positions come from the reader's counts and the player's period per frame. Play also starts a
// polling thread that reads the player, so pause and reset join that thread before they touch the
// player.
int32_t protocolOfKind(uint32_t kind) {
  switch (kind) {
    case FileInfo::kKindRiff:
    case FileInfo::kKindWave: return KV_SP_AVI;
    case FileInfo::kKindPublishedAsf: return KV_SP_ASFV1;
    case FileInfo::kKindAsf: return KV_SP_ASFV2;
    default: return KV_SP_FILE;
  }
}

// The error number of a caught connect failure.
LONG connectFailure(const JTextError& error) {
  // The match is on the exact text, so rewording a message where it is thrown turns its result
  // into KVERR_UNKNOWNERROR.
  const char* text = error.text;
  for (const char* corrupt : {"no audio or video", "ASF header error #1", "ASF header too long"})
    if (std::strcmp(text, corrupt) == 0) return KVERR_HEADERCORRUPTED;
  if (std::strcmp(text, "not an ASF file") == 0) return KVERR_NOTAKVFILE;
  if (std::strcmp(text, "out of memory") == 0 || std::strcmp(text, "cannot init stream: out of buffers") == 0)
    return KVERR_OUTOFMEMORY;
  if (std::strcmp(text, "bad data object") == 0) return KVERR_FILECORRUPTED;
  return KVERR_UNKNOWNERROR;
}

}  // namespace

CAVFileSource::CAVFileSource(const char* url) : CASource(url), CVSource(url) {
  path = std::strlen(url) > 7 ? url + 7 : "";
  name = path;
  category = KV_SC_FILE;
  FileInput* probe = openReader();
  const FileInfo* info = probe->getFileInfo();
  try {
    dataSize = info->dataSize;
    videoFrameCount = static_cast<int32_t>(info->videoFrameCount());
    audioFrameCount = static_cast<int32_t>(info->audioFrameCount());
    const StreamAudioPart* audioFormat = info->audioStream ? info->audioFormat() : nullptr;
    const StreamVideoPart* videoFormat = info->videoStream ? info->videoFormat() : nullptr;
    if (audioFormat == nullptr && videoFormat == nullptr) throw new JTextError("Aucune trame Video ou Audio");
    if (audioFormat) describeAudio(*audioFormat);
    if (videoFormat) {
      const int32_t width = static_cast<int32_t>(videoFormat->vidx);
      const int32_t height = static_cast<int32_t>(videoFormat->vidy);
      // These two become a rate in hundredths: 30000 over 1001 is stored as 2997 after truncation.
      // The product is formed in 64 bits because a large numerator times 100 would overflow 32.
      const int32_t numerator = static_cast<int32_t>(videoFormat->fpsNumerator);
      const int32_t denominator = static_cast<int32_t>(videoFormat->fpsDenominator);
      const int32_t fields = static_cast<int32_t>(videoFormat->fieldFlags);
      // A value too large for int32_t can turn negative in the casts above and is rejected here,
      // as is a zero denominator, which would break the division below.
      if (width < 0 || height < 0 || numerator < 0 || denominator <= 0 || fields < 0)
        throw new JTextError("Not a KV file");
      fileWidth = video.width = width;
      fileHeight = video.height = height;
      video.standard = static_cast<int32_t>(videoFormat->videoFormat);
      // Hundredths per second, as the stream's own video information gives it after connect.
      video.rate = static_cast<int32_t>(int64_t{numerator} * 100 / denominator);
      video.reducedRate = fields;
      const StreamInfo* descriptor = info->stream(info->videoStream)->descriptor;
      if (descriptor && descriptor->video.bmi.biCompression == kCodecKvv2) {
        const int32_t level = temporalLevelOf(descriptor);
        temporalLevel = level < 0 ? 0 : level;
      }
      const VideoStandard* standard = findVideoStandard(video.standard);
      // Without a table entry, a nonzero field flag doubles the rate, so 2500 gives 5000, while a
      // zero flag leaves 2500.
      nominalRate = standard ? standard->nominalRate : video.reducedRate ? 2 * video.rate : video.rate;
    }
    protocol = protocolOfKind(info->kind);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the probe has to be deleted
    // before the error goes on.
    delete probe;
    throw;
  }
  delete probe;
}

CAVFileSource::~CAVFileSource() { reset(false); }

FileInput* CAVFileSource::openReader() {
  JFileSocket* file = new JFileSocket(path.c_str(), 0, true);
  // An error of the chosen reader's constructor has deleted the socket with the reader; one
  // while the first bytes are read (a failing read of a file just opened) would leave it ours,
  // but the two cannot be told apart here, so the socket is never deleted on an error.
  FileInput* input = FileInput::create(file, true);
  if (input == nullptr) {
    delete file;
    throw new JTextError("Not a KV file");
  }
  return input;
}

void CAVFileSource::reset(bool clearDescriptions) {
  // The thread calls into the player, so its delete, which joins, must come first. The reader
  // belongs to the player's input and is only forgotten; deleting it here would free it twice.
  delete eofThread;
  eofThread = nullptr;
  delete player;
  player = nullptr;
  reader = nullptr;
  CASource::stream = nullptr;
  CVSource::stream = nullptr;
  playRate = 1.0f;
  loopFlag = 1;
  playing = false;
  connected = false;
  // A plain disconnect keeps the descriptions because the next connect uses hasAudio and hasVideo
  // to choose its streams.
  if (clearDescriptions) {
    audio = AudioDescription();
    video = VideoDescription();
  }
}

int CAVFileSource::connect() {
  if (player) return 0;
  LONG result = 0;
  bool handed = false;
  try {
    reader = openReader();
    // From here on the player's input owns the reader, also when the player cannot be made.
    handed = true;
    player = new MultiFilePlayer(reader, false, nullptr);
    if (hasAudio()) {
      CASource::stream = player->audioOutputStream();
      // The stream's own format replaces the probed one; the returned block is freed here whatever
      // its type.
      if (StreamInfo* info = CASource::stream ? CASource::stream->getStreamInfo() : nullptr) {
        if (info->type == kStreamTypeAudio) describeAudio(info->audio);
        std::free(info);
      }
      connected = true;
    }
    if (hasVideo()) {
      CVSource::stream = player->videoOutputStream();
      if (CVSource::stream) {
        uint32_t w = 0, h = 0, standard = 0, rate = 0, fields = 0;
        CVSource::stream->getVideoInfo(&w, &h, &standard, &rate, &fields);
        video = VideoDescription{static_cast<int32_t>(w), static_cast<int32_t>(h), static_cast<int32_t>(standard),
                                 static_cast<int32_t>(rate), static_cast<int32_t>(fields)};
      }
      connected = true;
    }
    if (!connected) throw new JTextError("no audio or video");
  } catch (JSysError* error) {
    result = KVErrorFromSystemCode(error->code);
    logCatch(error, __FILE__, __LINE__);
  } catch (JTextError* error) {
    result = connectFailure(*error);
    logCatch(error, __FILE__, __LINE__);
  }
  if (result != 0) {
    // If openReader threw, reader is still null and the delete does nothing. Once handed is set,
    // the player's input answers for the reader and a delete here would be a second one.
    if (!handed) delete reader;
    reset(true);
  }
  return result;
}

int CAVFileSource::disconnect() {
  if (player == nullptr) return KVERR_SOURCENOTCONNECTED;
  reset(false);
  return 0;
}

int CAVFileSource::getRate() {
  if (player == nullptr) return -1;
  const double seconds = getTotalTime();
  // Also catches the -1.0 that getTotalTime gives for an unknown length. A dataSize of 5000000
  // over 10 seconds gives 500000.
  if (seconds <= 0.0) return -1;
  return static_cast<int>(std::lround(static_cast<double>(dataSize) / seconds));
}

int CAVFileSource::getTotalFrames() {
  if (reader == nullptr || !connected) return -1;
  return static_cast<int>(reader->getFileInfo()->videoFrameCount());
}

int CAVFileSource::getFrame() {
  if (reader == nullptr || !connected) return -1;
  return reader->frameCounter(reader->getFileInfo()->videoStream);
}

double CAVFileSource::framesToSeconds(int frames) {
  // The -1 of getTotalFrames passes through as -1.0. The player gives the frame period as a
  // fraction of milliseconds: 250 frames at 40/1 make 250 * 40 * 0.001 = 10 seconds.
  if (player == nullptr || !connected || frames == -1) return -1.0;
  uint32_t numerator = 0, denominator = 0;
  player->getBufferDurationMs(0, &numerator, &denominator);
  if (denominator == 0) return -1.0;
  return frames * static_cast<double>(numerator) / denominator * 0.001;
}

double CAVFileSource::getTime() {
  if (player == nullptr) return -1.0;
  return static_cast<double>(player->currentTime().value) / 1e6;
}

double CAVFileSource::getTotalTime() { return framesToSeconds(getTotalFrames()); }

void CAVFileSource::seekToMicroseconds(int64_t us) {
  // Negative targets become 0 before the cast, which would otherwise turn them into huge unsigned
  // times. Callers check the player first.
  player->seekToTimeStamp(JTime(static_cast<uint64_t>(us < 0 ? 0 : us)), JTime(0), false, 1, 1, 0);
}

int CAVFileSource::seekFrame(int frame) {
  if (player == nullptr || !connected) return -1;
  uint32_t numerator = 0, denominator = 0;
  player->getBufferDurationMs(0, &numerator, &denominator);
  if (denominator == 0) return -1;
  // Rounding up keeps the target from falling before the frame: frame 10 at 100/3 ms starts at
  // 333333.33 microseconds and is sought at 333334.
  seekToMicroseconds(static_cast<int64_t>(std::ceil(double(frame) * numerator * 1000.0 / denominator)));
  return 0;
}

double CAVFileSource::seekTime(double seconds) {
  if (player == nullptr) return -1.0;
  seekToMicroseconds(static_cast<int64_t>(seconds * 1000000.0));
  return 0.0;
}

void CAVFileSource::startPlayer() {
  // Rates above 1 and backward rates use time mode. Speed is passed in thousandths over 1000: 2.0
  // gives 2000 with time mode, 0.5 gives 500 without it.
  const bool timeMode = playRate > 1.0f || playRate < 0.0f;
  player->play(timeMode, static_cast<int>(playRate * 1000.0f), 1000, 0);
}

int CAVFileSource::setRate(float rate) {
  playRate = rate;
  // While stopped, the rate is only stored for the next play; while playing, the play request is
  // issued again to apply it.
  if (playing && player) startPlayer();
  return 0;
}

void CAVFileSource::play() {
  if (player == nullptr || playing) return;
  startPlayer();
  if (reader) reader->setLoop(loopFlag != 0);
  try {
    // Made after the play request, so that the first poll does not take the connected player's
    // initial pause for the end of the input.
    eofThread = new CEofThread(this);
  } catch (JError* error) {
    // The file plays on; only its end goes unreported.
    logCatch(error, __FILE__, __LINE__);
  }
  // The flag stays set when the input ends, so a pause has to come before another play takes
  // effect.
  playing = true;
}

void CAVFileSource::pause() {
  if (!playing || player == nullptr) return;
  // The thread is joined before the player pauses; otherwise it could take this pause for the end
  // of the input and set the event.
  delete eofThread;
  eofThread = nullptr;
  player->pause();
  playing = false;
}

void CAVFileSource::step() {
  if (player) player->step(0);
}

void CAVFileSource::setLoop(int loop) {
  loopFlag = loop;
  if (reader) reader->setLoop(loop != 0);
}

int CAVFileSource::getFPS() { return player ? video.rate : -1; }

std::string CAVFileSource::getProperties(int partType) {
  if (reader == nullptr) return std::string();
  const FileInfo* info = reader->getFileInfo();
  std::string fileText;
  info->params.toString(fileText, ',');
  std::string streamText;
  if (connected && player) {
    const int32_t number = partType == 1 ? player->audioStreamNumber() : player->videoStreamNumber();
    // Stream numbers run from 1 to streamCount; a number outside that range adds no stream text.
    if (number >= 1 && number <= info->streamCount) info->stream(number)->params.toString(streamText, ',');
  }
  if (fileText.empty()) return streamText;
  return fileText + ", " + streamText;
}

char* CAVFileSource::makeStreamName() {
  ++streamNameCounter;
  const size_t slash = path.find_last_of('\\');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Cuts the last four characters as the extension: "C:\clips\gate.avi" with the counter at 3
  // gives "gate_3", and a base of four characters or fewer gives "_3". The returned pointer is
  // into streamName and lasts until that string changes.
  base = base.size() > 4 ? base.substr(0, base.size() - 4) : std::string();
  streamName = base + "_" + std::to_string(streamNameCounter);
  return streamName.data();
}

CAVFileSource::CEofThread::CEofThread(CAVFileSource* part) : part(part) {
  // Cleared before the thread starts, so an end left from an earlier play is gone and a new one
  // cannot be erased.
  part->eofEvent.reset();
  start();
}

CAVFileSource::CEofThread::~CEofThread() {
  // The loop reads the flag between timer ticks, so the join can last about one period.
  stopFlag = true;
  join();
}

void CAVFileSource::CEofThread::run() {
  uint32_t numerator = 0, denominator = 0;
  part->player->getBufferDurationMs(0, &numerator, &denominator);
  // A period below 1 ms would never tick: poll every millisecond instead.
  int32_t period = denominator ? static_cast<int32_t>(numerator / denominator) : 0;
  if (period < 1) period = 1;
  JWaitableTimer timer(false);
  timer.setPeriod(period);
  timer.set(JTime(0));
  while (!stopFlag) {
    timer.wait();
    // A pause with the play still queued is the state before the play, not the end of the input.
    if (part->player->isPausedWithNoRequestPending()) {
      part->eofEvent.set();
      stopFlag = true;
    }
  }
}
