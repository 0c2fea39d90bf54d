// SharedHardMike.cpp - the shared sound-card (and board) input source.
#include "surveillance/KVService/SecurityProvider/Audio/SharedHardMike.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/audio/WinmmMike.h"
#include "kvapi/kvstream/boards/HardMike.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Runs one capture stream, from the sound card or a board channel, for all attached clients. The
// constructor checks the connector and opens the channel if one is needed; start then builds the
// stream from the description when the first client attaches. A later request for the same source
// arrives through update and may reach reconfigure, which takes the stream down, changes the
// description and starts again. The listeners lock covers clients and reconfiguration, the object
// lock the stream pointer.
constexpr int32_t kLineConnector = 2;
constexpr int32_t kMicroConnector = 3;
constexpr int32_t kBoardChunks = 5;
constexpr int32_t kGainAnswerBytes = 512;
constexpr int32_t kControlAnswerBytes = 1024;
constexpr const char* kLeftGain = "Korvane2.MAS3587.Left Amplifier Gain=";
constexpr const char* kRightGain = "Korvane2.MAS3587.Right Amplifier Gain=";
constexpr const char* kMicroGain = "Korvane2.MAS3587.Micro Amplifier Gain=";

}  // namespace

SharedHardMike::SharedHardMike(const MikeDesc& description, uint32_t mask, const std::string& name)
    : SharedMike(description, mask, name) {
  // Sound-card inputs leave the channel null, which start, control and the destructor test for.
  if (desc.isWaveIn()) return;
  if (!desc.isBoard()) throw new JTextError("invlid connector type", __FILE__, __LINE__);
  channel = KorvaneChannel::openOrNull(desc.getBoard(), this);
  if (channel == nullptr) throw new JTextError("no dor2 was found", __FILE__, __LINE__);
}

SharedHardMike::~SharedHardMike() {
  // The stream goes first because a HardMike was built on the channel released next.
  deleteStream();
  if (channel != nullptr) KorvaneChannel::release(channel);
}

int32_t SharedHardMike::reconfiguredSamplesPerFrame(int32_t samplesPerSec) {
  const uint32_t q = static_cast<uint32_t>(samplesPerSec) / 10;
  // Rounds an odd tenth up to an even number: 22050 gives 2205 and so 2206, while 8000 gives 800
  // and stays.
  return static_cast<int32_t>(q + q % 2);
}

void SharedHardMike::deleteStream() {
  JAutoLock guard(objectLock);
  delete stream;
  stream = nullptr;
}

void SharedHardMike::start() {
  JAutoLock guard(objectLock);
  // Locks objectLock a second time, which works because it is re-entrant. The stream is null from
  // here until a new one is built, so an error below leaves it null, and reconfigure tests for
  // that.
  deleteStream();
  if (desc.isBoard() && channel != nullptr) {
    if (desc.getCompression() != MikeDesc::kMp3) throw new JTextError("invalid compression mode", __FILE__, __LINE__);
    // The input and gain are set before the HardMike is created on the channel.
    prepareBoardInput();
    stream = new HardMike(channel, desc.getBitRate(), kBoardChunks, 0, &traceMask, getName().c_str());
  } else if (!desc.isWaveIn()) {
    throw new JTextError("invalid connector", __FILE__, __LINE__);
  } else if (desc.getCompression() == MikeDesc::kPcm) {
    stream =
        new WinmmMike(static_cast<uint32_t>(desc.getSamplesPerSec()), static_cast<uint32_t>(desc.getBitsPerSample()),
                      static_cast<uint32_t>(desc.getChannels()), static_cast<uint32_t>(desc.getSamplesPerFrame()), 0);
  } else if (desc.getCompression() == MikeDesc::kMp3) {
    stream = new WinmmMike(static_cast<uint32_t>(desc.getBoard()), desc.getBitRate(), 0, 0, false);
  } else {
    throw new JTextError("invalid compression mode", __FILE__, __LINE__);
  }
  // Takes over the new stream's descriptor, so that getStreamInfo describes the stream now
  // running.
  takeStreamInfo(stream);
}

void SharedHardMike::prepareBoardInput() {
  const int32_t connector = desc.getConnector();
  if (connector != kLineConnector && connector != kMicroConnector) return;
  // The board numbers its inputs differently from the description: connector 2 becomes 0 and
  // connector 3 becomes 1.
  channel->setAudioSource(connector == kLineConnector ? 0 : 1);
  const std::string gain = std::to_string(desc.getPreAmpGain());
  char answer[kGainAnswerBytes];
  if (connector == kLineConnector) {
    // The line input has a separate gain for each side, so the same value is written twice; the
    // answers are not looked at.
    channel->control((kLeftGain + gain).c_str(), answer, kGainAnswerBytes);
    channel->control((kRightGain + gain).c_str(), answer, kGainAnswerBytes);
  } else {
    channel->control((kMicroGain + gain).c_str(), answer, kGainAnswerBytes);
  }
}

std::string SharedHardMike::control(const char* command) {
  if (channel == nullptr || command == nullptr) return {};
  // Zeroed so that the result is an empty string if the board writes nothing.
  char answer[kControlAnswerBytes] = {};
  channel->control(command, answer, kControlAnswerBytes);
  // The names are searched for anywhere in the command. Each ends in '=', so a match guarantees
  // that the strchr below finds one.
  if (std::strstr(command, kRightGain) != nullptr || std::strstr(command, kLeftGain) != nullptr ||
      std::strstr(command, kMicroGain) != nullptr) {
    // strtol reads what the text after the first '=' starts with; 0 when no digit follows.
    const char* value = std::strchr(command, '=') + 1;
    // A command ending in "Micro Amplifier Gain=12" stores 12, provided no earlier '=' stands in
    // it.
    desc.setPreAmpGain(static_cast<int32_t>(std::strtol(value, nullptr, 10)));
  }
  return answer;
}

void SharedHardMike::addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool, bool blocking) {
  JAutoLock guard(listenersLock);
  id = static_cast<int32_t>(nextId());
  // Runs before the client is stored, so an error leaves the map empty and the next client tries
  // again.
  if (attachments.empty()) start();
  if (!blocking) tellState(notifier, context);
  attachments[static_cast<uint32_t>(id)] = std::make_unique<Attachment>(Attachment{notifier, context});
}

int32_t SharedHardMike::removeClient(int32_t& id) {
  JAutoLock guard(listenersLock);
  if (eraseAttachment(id)) {
    if (attachments.empty()) deleteStream();
    id = -1;
  }
  return static_cast<int32_t>(attachments.size());
}

void SharedHardMike::update(const MikeDesc& requested) {
  const int32_t own = desc.getSettingsMode();
  const int32_t wanted = requested.getSettingsMode();
  if (own == 0 && wanted == 1) {
    desc.setSettingsMode(1);
  } else if (own == 0 && wanted == 0) {
    reconfigure(requested);
  } else if (own == 1 && wanted == 0) {
    desc.setSettingsMode(0);
    reconfigure(requested);
  }
}

// Applies new settings to the source and falls back to the old ones if they do not start. The
// listeners lock is held from linkDown to linkUp, so no client can attach or leave in between from
// another thread.
void SharedHardMike::reconfigure(const MikeDesc& requested) {
  JAutoLock guard(listenersLock);
  // Must precede start, which deletes the stream the clients are using. Clients that answer false
  // are dropped here and get no linkUp later.
  notifyLinkDownAll(nullptr);
  // A full copy, since the setters below change the description before it is known whether the new
  // settings work.
  const MikeDesc kept(desc);
  desc.setConnector(requested.getConnector());
  if (!requested.isBoard()) {
    desc.setInputVolume(requested.getInputVolume());
  } else {
    desc.setBoardFlag1(requested.getBoardFlag1());
    desc.setBoardFlag2(requested.getBoardFlag2());
    desc.setPreAmpGain(requested.getPreAmpGain());
  }
  if (requested.getCompression() == MikeDesc::kPcm) {
    desc.setSamplesPerSec(requested.getSamplesPerSec());
    desc.setBitsPerSample(requested.getBitsPerSample());
    desc.setChannels(requested.getChannels());
    // The frame size is derived from the new rate; the one in the request is not used.
    desc.setSamplesPerFrame(reconfiguredSamplesPerFrame(requested.getSamplesPerSec()));
  } else if (requested.getCompression() == MikeDesc::kMp3) {
    desc.setBitRate(requested.getBitRate());
  }
  try {
    start();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  // A null stream means that start failed, as it deletes the old stream before building the new
  // one.
  if (getStream() == nullptr) {
    desc.assign(kept);
    // Not wrapped in a try: if the old settings fail as well, the error passes to the caller of
    // update.
    start();
  }
  if (getStream() != nullptr) notifyLinkUpAll();
}
