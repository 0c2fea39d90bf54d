// CRecording.cpp - starting, reading and stopping one recording.
#include "kvactivexctrl/pictor/internal/recording/CRecording.h"

#include <cstring>

#include "common/KVErrorCodes.h"
#include "common/KVErrorFromSystemCode.h"
#include "kvapi/kvstream/core/ASFFileSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jfastio/JFastIOSocket.h"

namespace {

// Builds one recording as a chain of file writer and stream recorder, and ends it by deleting the
// recorder. The three public starts lead into start, which opens the file, hands it to the
// recorder, applies the decimation and then attaches the streams. A JError thrown on the way
// becomes an error number, and goIdle puts the record back to idle. The queries touch the recorder
// only while the recording flag is set, because the pointer is null otherwise.
constexpr const char* kFile = "kvactivexctrl\\pictor\\CRecording";
constexpr int kWriteOnly = 2;
constexpr uint32_t kPage = 4096;

// The error number of a JTextError of the reader limits, for starts that know the "cannot
// listen" texts, the "cannot watch" texts or both.
int32_t textErrorNumber(const char* text, bool knowsListen, bool knowsWatch) {
  struct Known {
    const char* text;
    // Chooses which flag admits the entry: true for knowsListen, false for knowsWatch. A text that
    // the kind of start does not know ends as KVERR_UNKNOWNERROR.
    bool listen;
    int32_t number;
  };
  static constexpr Known kKnown[] = {
      {"cannot listen: JS_MAXBUF exceeded", true, KVERR_TOOMANYAUDIOSOURCES},
      {"cannot listen: JS_MAXREADERS exceeded", true, KVERR_TOOMANYAUDIOSOURCES},
      {"cannot listen: out of buffers", true, KVERR_OUTOFMEMORY},
      {"cannot watch: JS_MAXBUF exceeded", false, KVERR_TOOMANYVIDEOSOURCES},
      {"cannot watch: JS_MAXREADERS exceeded", false, KVERR_TOOMANYVIDEOSOURCES},
      {"cannot watch: out of buffers", false, KVERR_OUTOFMEMORY},
  };
  for (const Known& known : kKnown)
    if ((known.listen ? knowsListen : knowsWatch) && std::strcmp(text, known.text) == 0) return known.number;
  return KVERR_UNKNOWNERROR;
}

uint32_t wholePages(uint32_t bytes) {
  // The sum is made in 64 bits so that adding 4095 cannot wrap. 4097 becomes 8192, 524288 stays as
  // it is, and 0 is raised to one page below.
  const uint64_t rounded = (uint64_t{bytes} + kPage - 1) / kPage * kPage;
  return rounded == 0 ? kPage : static_cast<uint32_t>(rounded);
}

}  // namespace

RecordingDecimation recordingDecimation(double realFps, int32_t temporalLevel, int32_t effectiveRate,
                                        int32_t standardLines) {
  RecordingDecimation decimation;
  // Leaving here for a rate of 0 also keeps the division below from dividing by zero.
  if (realFps == 0.0 || temporalLevel != 0) return decimation;
  decimation.applies = true;
  // t is the negated ratio of effective to wanted rate, truncated toward zero, and k is that ratio
  // less one. An effectiveRate of 2500 with realFps 5 gives t = -5 and k = 4. A wanted rate above
  // the effective one gives t = 0 and k = -1, which is raised to 0.
  const int64_t t = static_cast<int64_t>(effectiveRate / realFps * -0.01);
  int64_t k = -1 - t;
  if (k < 0) k = 0;
  // An odd k means an even ratio, so a factor of two goes to the single-field setting and the skip
  // count covers the rest. From 2500, realFps 12.5 gives k = 1 and skip count 0, and 6.25 gives k
  // = 3 and skip count 1. An even k uses the skip count alone.
  if (k % 2 == 1) {
    decimation.skipCount = static_cast<uint32_t>((k + 1) / 2 - 1);
    decimation.setsFields = true;
    decimation.fieldSetting = standardLines == 625 ? 1 : 2;
  } else {
    decimation.skipCount = static_cast<uint32_t>(k);
  }
  return decimation;
}

CRecording::~CRecording() { delete recorder; }

int32_t CRecording::startAudio(int32_t id, JStream* audio, const RecordingTarget& target) {
  return start(id, Attach::kAudio, audio, nullptr, nullptr, target);
}

int32_t CRecording::startVideo(int32_t id, JStream* video, const RecordingDecimation& decimation,
                               const RecordingTarget& target) {
  return start(id, Attach::kVideo, nullptr, video, &decimation, target);
}

int32_t CRecording::startAudioVideo(int32_t id, JStream* audio, JStream* video, const RecordingDecimation& decimation,
                                    const RecordingTarget& target) {
  return start(id, Attach::kBoth, audio, video, &decimation, target);
}

int32_t CRecording::start(int32_t id, Attach attach, JStream* audio, JStream* video,
                          const RecordingDecimation* decimation, const RecordingTarget& target) {
  // Checked before anything is assigned, so a refused second start leaves the running recording
  // and its source id untouched.
  if (recording) return KVERR_ALREADYPLAYING;
  sourceId = id;
  JFastIOSocket* file = nullptr;
  try {
    file = new JFastIOSocket(target.fileName, kWriteOnly, wholePages(target.bufferSize),
                             target.bufferCount == 0 ? 1 : target.bufferCount);
    recorder = new ASFFileSucker(file, target.format, "");
    // Clearing the pointer keeps the handlers below from deleting the file a second time. If
    // creating the recorder throws, the pointer is still set and the handler deletes the file.
    file = nullptr;  // the recorder's writer owns it now
    // An audio-only start passes a null decimation.
    if (decimation != nullptr && decimation->applies) {
      recorder->setSkipCount(decimation->skipCount);
      if (decimation->setsFields) recorder->setFieldSetting(decimation->fieldSetting);
    }
    if (attach == Attach::kAudio)
      recorder->listento(audio, nullptr);
    else if (attach == Attach::kVideo)
      recorder->watch(video, nullptr);
    else
      recorder->watchAndListen(video, audio);
    recording = true;
    return KVERR_NOERROR;
  } catch (JSysError* error) {
    const int32_t number = KVErrorFromSystemCode(error->code);
    logCatch(error, kFile, __LINE__);
    delete file;
    goIdle();
    return number;
  } catch (JTextError* error) {
    // The comparisons look crossed but are meant so: an audio start knows the listen texts, a
    // video start the watch texts, and a combined start both.
    const int32_t number = textErrorNumber(error->text, attach != Attach::kVideo, attach != Attach::kAudio);
    logCatch(error, kFile, __LINE__);
    delete file;
    goIdle();
    return number;
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
    delete file;
    goIdle();
    return KVERR_UNKNOWNERROR;
  }
}

// Works at any stage of a failed start, since deleting a null recorder does nothing. Resetting the
// pointer keeps the destructor from deleting it again.
void CRecording::goIdle() {
  delete recorder;
  recorder = nullptr;
  recording = false;
  sourceId = -1;
}

int32_t CRecording::stop() {
  // Read first because goIdle clears the flag that decides the result.
  const bool was = recording;
  goIdle();
  return was ? KVERR_NOERROR : KVERR_NOTPLAYING;
}

int32_t CRecording::recordingState() const {
  if (!recording) return 0;
  // The two values add up as bits, so a recording with both readers gives 3.
  return (recorder->audioPart() != nullptr ? 1 : 0) + (recorder->videoPart() != nullptr ? 2 : 0);
}

double CRecording::recordedBytes() const {
  if (!recording) return -1.0;
  return (recorder->audioPart() != nullptr ? recorder->audioBytes() : 0.0) +
         (recorder->videoPart() != nullptr ? recorder->videoBytes() : 0.0);
}

void CRecording::skippedFields(int32_t* video, int32_t* audio) const {
  *video = recording ? recorder->videoMissed() : 0;
  *audio = recording ? recorder->audioMissed() : 0;
}

uint32_t CRecording::recordedFrames() const { return recording ? recorder->outputVideoFrames() : 0; }
