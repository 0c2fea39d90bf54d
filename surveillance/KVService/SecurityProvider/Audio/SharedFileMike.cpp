// SharedFileMike.cpp - the shared file-list source and its file-changing thread.
#include "surveillance/KVService/SecurityProvider/Audio/SharedFileMike.h"

#include "kvapi/kvstream/core/ASFPlayer.h"
#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Plays a file list through one ASFPlayer at a time, with a thread that waits for each end of
// file. The first addClient opens the player and starts the thread; run then announces the end,
// closes the player and lets advance open the next entry. The listeners lock guards the clients,
// the object lock the player, stream and description, and they are taken in that order. Stopping
// sets stopFlag, signals wakeEvent and joins, after which the player can be closed.
constexpr uint64_t kRetryMs = 100;

}  // namespace

SharedFileMike::SharedFileMike(const MikeDesc& description, uint32_t mask, const std::string& name)
    : SharedMike(description, mask, name),
      JThread("SharedFileMike - playing files=" + description.getFileName()),
      wakeEvent(false, false),
      files(splitFileList(description.getFileName())),
      endEvent(std::make_unique<JFlag>(true, false)) {
  // The description gets a plain pointer while endEvent keeps ownership, so the pointer is good
  // only as long as this source lives.
  desc.setEndEvent(endEvent.get());
}

SharedFileMike::~SharedFileMike() {
  // The thread is joined before the object lock is taken, because run needs that lock on its way
  // to the exit and the join would otherwise never return.
  stopThread();
  JAutoLock object(objectLock);
  closePlayer();
}

std::vector<std::string> SharedFileMike::splitFileList(const std::string& text) {
  std::string list = text;
  while (!list.empty() && list.back() == ',') list.pop_back();
  // One comma is put back so that every entry ends in one and the loop needs no case for the last.
  // "a,b,," becomes "a,b," and gives a and b; "" becomes "," and gives one empty entry. The result
  // therefore never has zero entries, which the modulo by files.size() relies on.
  list += ',';
  std::vector<std::string> entries;
  size_t from = 0;
  for (size_t comma = list.find(','); comma != std::string::npos; comma = list.find(',', from)) {
    entries.push_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  return entries;
}

void SharedFileMike::openPlayer() {
  auto* file = new JFileSocket(files[index].c_str(), 0, true);
  player = std::make_unique<ASFPlayer>(file, false, true);
  stream = player->mike();
  takeStreamInfo(stream);
  const StreamInfo* info = desc.getStreamInfo();
  if (info == nullptr) return;
  const StreamAudioPart& audio = info->audio;
  if (audio.wfx.wFormatTag == kWaveFormatPcm) {
    desc.setSamplesPerSec(static_cast<int32_t>(audio.wfx.nSamplesPerSec));
    desc.setBitsPerSample(audio.wfx.wBitsPerSample);
    desc.setChannels(audio.wfx.nChannels);
    desc.setSamplesPerFrame(static_cast<int32_t>(audio.chunk));
  } else if (audio.wfx.wFormatTag == kWaveFormatMp3) {
    // Converts bytes to bits: 16000 bytes per second become 128000.
    desc.setBitRate(static_cast<int32_t>(8 * audio.wfx.nAvgBytesPerSec));
  }
}

void SharedFileMike::closePlayer() {
  player.reset();
  // The stream came from the player, so it is cleared along with it; otherwise getStream would
  // hand out a pointer to a closed player's stream.
  stream = nullptr;
}

// With files a, b, c and index 1 the text is "b,c,a". Only the text rotates; files and index stay
// as they are.
std::string SharedFileMike::rotatedFileNames() const {
  const size_t n = files.size();
  std::string text = files[index % n];
  for (size_t k = 1; k < n; ++k) text += "," + files[(index + k) % n];
  return text;
}

void SharedFileMike::refreshDesc() {
  desc.setPosition(player->currentSeconds());
  desc.setCurrentFrame(static_cast<uint32_t>(player->currentFrame()));
  desc.setFileName(rotatedFileNames());
}

void SharedFileMike::pause() {
  JAutoLock object(objectLock);
  if (player != nullptr) player->pause();
}

void SharedFileMike::play() {
  JAutoLock object(objectLock);
  if (player != nullptr) player->play();
}

void SharedFileMike::getDesc(MikeDesc& out) {
  JAutoLock object(objectLock);
  // Without a player the description keeps the place stored by the last refresh.
  if (player != nullptr) refreshDesc();
  out.assign(desc);
}

void SharedFileMike::getCurrentFile(std::string& fileName, int32_t& bitRate) {
  JAutoLock object(objectLock);
  if (player == nullptr) return;
  fileName = files[index];
  const StreamInfo* info = desc.getStreamInfo();
  if (info != nullptr) bitRate = static_cast<int32_t>(8 * info->audio.wfx.nAvgBytesPerSec);
}

void SharedFileMike::addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool, bool blocking) {
  JAutoLock guard(listenersLock);
  const uint32_t newId = nextId();
  id = static_cast<int32_t>(newId);
  // Only the first client opens the file. Later ones share the player, or its absence if opening
  // failed.
  if (attachments.empty()) {
    JAutoLock object(objectLock);
    try {
      openPlayer();
      // The place comes from the original description or from the refresh that removeClient made
      // when the last client left.
      if (desc.getPosition() != 0.0) player->seekSeconds(desc.getPosition());
      if (desc.getCurrentFrame() != 0) player->seekFrame(static_cast<int32_t>(desc.getCurrentFrame()));
      player->play();
      // Started after the player is open, since run ends at once when it finds none.
      start(0, 0);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  // The client is stored even when opening failed; tellState then reports linkDown if there is no
  // stream.
  attachments[newId] = std::make_unique<Attachment>(Attachment{notifier, context});
  if (!blocking) tellState(notifier, context);
}

int32_t SharedFileMike::removeClient(int32_t& id) {
  JAutoLock guard(listenersLock);
  if (!eraseAttachment(id)) return static_cast<int32_t>(attachments.size());
  if (attachments.empty()) {
    stopThread();
    JAutoLock object(objectLock);
    if (player != nullptr) {
      player->pause();
      // Must come before closePlayer, because position and frame are read from the open player.
      refreshDesc();
      closePlayer();
    }
  }
  id = -1;
  return static_cast<int32_t>(attachments.size());
}

void SharedFileMike::stopThread() {
  // The flag is set before the event, so the woken thread finds it when it tests its loop
  // condition.
  stopFlag = 1;
  wakeEvent.set();
  try {
    join();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  // Cleared only after the join, so that the next first client can start the thread again.
  stopFlag = 0;
}

// Callers hold both the listeners lock and the object lock, as the clients and the stream are read
// here.
void SharedFileMike::tellAll(JError* reason, bool up) {
  try {
    for (auto& [clientId, a] : attachments) {
      if (a->notifier == nullptr) continue;
      if (up)
        a->notifier->linkUp(stream, &a->context);
      else
        a->notifier->linkDown(reason, &a->context);
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

bool SharedFileMike::advance() {
  for (size_t failures = 0; failures < files.size() && stopFlag == 0;) {
    // With a single file the index goes from 0 back to 0, so that file reopens when looping and
    // the list ends otherwise.
    index = static_cast<uint32_t>((index + 1) % files.size());
    if (index == 0 && !desc.getLooping()) {
      stopFlag = 1;
      endEvent->set();
      return false;
    }
    try {
      openPlayer();
      desc.setPosition(0.0);
      desc.setCurrentFrame(0);
      player->play();
      tellAll(nullptr, true);
      return true;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      // With three files that all fail, the count reaches 3 after one pass and the loop ends.
      ++failures;
      JTime::sleep(JTime::fromMilliseconds(kRetryMs));
    }
  }
  return false;
}

void SharedFileMike::run() {
  while (stopFlag == 0) {
    try {
      ASFPlayer* current = nullptr;
      {
        JAutoLock object(objectLock);
        // The raw pointer can be used after the lock is dropped because other code closes the
        // player only after joining this thread.
        current = player.get();
      }
      if (current == nullptr) break;
      // WAIT_OBJECT_0 stands for wakeEvent, the first of the two; going round again tests
      // stopFlag. Otherwise the file has ended.
      if (JWaitForMultipleObjects(&wakeEvent, &current->eofFlag, false).wait() == WAIT_OBJECT_0) continue;
      bool locked = false;
      while (stopFlag == 0 && !(locked = listenersLock.tryLock())) JTime::sleep(JTime::fromMilliseconds(kRetryMs));
      if (!locked) continue;
      // The guard adds a second level to the re-entrant lock, and the unlock below drops the one
      // from tryLock. The guard is then the only holder and releases the lock on every way out.
      JAutoLock listeners(listenersLock);
      listenersLock.unlock();
      JAutoLock object(objectLock);
      if (player != nullptr) {
        JTextError reason("EOF");
        // Clients hear of the end while the stream still exists; closePlayer comes after.
        tellAll(&reason, false);
        closePlayer();
      }
      if (!advance()) break;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
}
