// KVBoardList.cpp - the board outputs of the process.
#include "kvactivexctrl/pictor/internal/boards/KVBoardList.h"

#include <algorithm>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoard.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Finds the board kind once, opens an output for each channel offered, and then routes every
// request to an output by its number, by its feeder or by a text id. Requests take the list lock,
// so the outputs need no locking of their own and a check of the owner cannot be overtaken by
// another control before the action that follows it. The source id and owner kept in each output
// decide who may stop it. After closeAll the count is 0, so number lookups give null and the loops
// do nothing.
constexpr const char* kFile = "kvactivexctrl\\pictor\\KVBoardList";
constexpr int32_t kChannelsPerFourChannelBoard = 4;

struct FoundKind {
  int32_t kind;      // as listed: 1, 2 or 4
  int32_t channels;  // channels counted
};

FoundKind findBoards() {
  int32_t n = KorvaneChannel::countBoards(1);
  if (n > 0) return {1, n};
  n = KorvaneChannel::countBoards(4);
  if (n > 0) return {4, n};
  n = KorvaneChannel::countBoards(2);
  // Two boards of kind 3 count as 8 channels, listed as kind 2. If kind 3 counts negative as well,
  // the product stays negative and no board is reported.
  if (n < 0) n = kChannelsPerFourChannelBoard * KorvaneChannel::countBoards(3);
  if (n > 0) return {2, n};
  return {0, 0};
}

}  // namespace

KVBoardList::KVBoardList(int32_t rejectedChannels) { build(rejectedChannels); }

KVBoardList::~KVBoardList() { deleteOutputs(); }

void KVBoardList::build(int32_t rejectedChannels) {
  try {
    const FoundKind found = findBoards();
    if (found.kind == 0) return;
    // Limits the rejected count to 0..channels: of 4 channels, rejecting 1 opens channels 1 to 3,
    // rejecting 9 opens none, and -1 rejects none.
    const int32_t rejected = std::min(found.channels, std::max(rejectedChannels, 0));
    for (int32_t channel = 1; channel <= found.channels - rejected; ++channel) {
      try {
        KVBoard* const board = new KVBoard(found.kind, channel);
        // The count advances only when the constructor succeeded, so output numbers have no gaps:
        // if channel 2 fails, output 2 drives channel 3.
        outputs.at(outputCount++) = board;
      } catch (JError* error) {
        logCatch(error, kFile, __LINE__);
      }
    }
    // The kind stays 0 when boards were found but no channel could be opened.
    if (outputCount > 0) boardKind = found.kind;
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
  }
}

KVBoard* KVBoardList::output(int32_t number) {
  // Numbers start at 1 and indexes at 0, so 0 and negative numbers are refused before the
  // subtraction.
  if (number < 1 || number > outputCount) return nullptr;
  return outputs.at(number - 1);
}

void KVBoardList::deleteOutputs() {
  for (int32_t i = 0; i < outputCount; ++i) delete outputs.at(i);
  outputs.clear();
  outputCount = 0;
}

int32_t KVBoardList::outputOn(JStream* audio, JStream* video, int32_t sourceId, intptr_t owner, int32_t number,
                              int32_t temporalLevel, int32_t decoderArgument) {
  return outputOnEx(audio, video, -1, sourceId, owner, number, temporalLevel, decoderArgument);
}

int32_t KVBoardList::outputOnEx(JStream* audio, JStream* video, int32_t videoFormat, int32_t sourceId, intptr_t owner,
                                int32_t number, int32_t temporalLevel, int32_t decoderArgument) {
  JAutoLock guard(listLock);
  if (outputCount == 0) return KVERR_NOKVPCIBOARD;
  KVBoard* const board = output(number);
  if (board == nullptr) return KVERR_UNKNOWNERROR;
  const int32_t result = board->play(audio, video, videoFormat, temporalLevel, decoderArgument);
  // The feeder is recorded only on success; after a failure play has already reset both values to
  // -1, so an earlier owner no longer holds the output.
  if (result == KVERR_NOERROR) board->setFeeder(sourceId, owner);
  return result;
}

int32_t KVBoardList::outputOff(int32_t which, int32_t* sourceId, intptr_t owner, int32_t number) {
  JAutoLock guard(listLock);
  *sourceId = -1;
  KVBoard* const board = output(number);
  if (board == nullptr) return KVERR_NOKVPCIBOARD;
  // Another control's output is left untouched. An idle output gives -1 from stop, so both cases
  // end as not playing.
  if (board->getOwner() == owner) *sourceId = board->stop(which);
  return *sourceId == -1 ? KVERR_NOTPLAYING : KVERR_NOERROR;
}

int32_t KVBoardList::isPlaying(int32_t* sourceId, intptr_t owner, int32_t number) {
  JAutoLock guard(listLock);
  *sourceId = -1;
  KVBoard* const board = output(number);
  if (board == nullptr) return KVERR_NOKVPCIBOARD;
  *sourceId = board->getState() == 1 && board->getOwner() == owner ? board->getSourceId() : 0;
  return KVERR_NOERROR;
}

void KVBoardList::stopSourceFormat(int32_t which, int32_t sourceId, intptr_t owner) {
  JAutoLock guard(listLock);
  for (int32_t i = 0; i < outputCount; ++i) {
    KVBoard* const board = outputs.at(i);
    // The loop does not end at the first match, because one source may feed several outputs.
    if (board->getSourceId() == sourceId && board->getOwner() == owner) board->stop(which);
  }
}

void KVBoardList::stopSource(intptr_t owner) {
  JAutoLock guard(listLock);
  for (int32_t i = 0; i < outputCount; ++i) {
    KVBoard* const board = outputs.at(i);
    // Stopping makes the output idle and clears its owner, so a repeated call finds nothing more
    // to stop.
    if (board->getOwner() == owner) board->stop(KVBoard::kStopBoth);
  }
}

int32_t KVBoardList::displayOsd(const char* text, int32_t x, int32_t y, uint32_t textColour, uint32_t backColour,
                                int32_t number) {
  JAutoLock guard(listLock);
  if (outputCount == 0) return KVERR_NOKVPCIBOARD;
  KVBoard* const board = output(number);
  if (board == nullptr) return KVERR_UNKNOWNERROR;
  return board->displayOsd(text, x, y, textColour, backColour);
}

int32_t KVBoardList::updateOsd(int32_t osdId, const char* text, uint32_t textColour, uint32_t backColour) {
  JAutoLock guard(listLock);
  if (outputCount == 0) return KVERR_NOKVPCIBOARD;
  // Ids come from one counter for the whole process, so at most one output holds a given id and
  // the search can end there.
  for (int32_t i = 0; i < outputCount; ++i)
    if (outputs.at(i)->updateOsd(osdId, text, textColour, backColour)) break;
  return KVERR_NOERROR;
}

int32_t KVBoardList::removeOsd(int32_t osdId) {
  JAutoLock guard(listLock);
  if (outputCount == 0) return KVERR_NOKVPCIBOARD;
  // With -1 the first output accepts at once, which ends the loop before the others are reached.
  for (int32_t i = 0; i < outputCount; ++i)
    if (outputs.at(i)->removeOsd(osdId)) break;
  return KVERR_NOERROR;
}

int32_t KVBoardList::clearOsd(int32_t number) {
  JAutoLock guard(listLock);
  if (outputCount == 0) return KVERR_NOKVPCIBOARD;
  KVBoard* const board = output(number);
  if (board == nullptr) return KVERR_UNKNOWNERROR;
  board->clearOsd();
  return KVERR_NOERROR;
}

KorvaneChannel* KVBoardList::getBoard(int32_t number) {
  KVBoard* const board = output(number);
  return board ? board->getChannel() : nullptr;
}

void KVBoardList::closeAll() {
  JAutoLock guard(listLock);
  // Deleting an output also releases its channel, so a pointer obtained earlier from getBoard must
  // not be used after this.
  deleteOutputs();
}
