// HardSucker.cpp - the replay consumer's audio controls, text control and end.
#include "kvapi/kvstream/boards/HardSucker.h"

#include "kvapi/kvstream/audio/volumeToLevel.h"
#include "kvapi/kvstream/boards/BoardParameter.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// The control value of board value `v` on [min, max], for a control that runs -`limit`..`limit`.
int32_t signedControl(int32_t v, int32_t min, int32_t max, double limit) {
  // Zero splits the range in two halves, each scaled by its own bound, so a lopsided range such as
  // -96..48 still reaches both ends of the control. On the negative half, v = -48 with min = -96
  // gives the share (-48 + 96) / 96 = 0.5, which then goes through the volume curve.
  if (v < 0) {
    // A range without a negative half would divide by zero below.
    if (min == 0) return 0;
    return static_cast<int32_t>(-limit - static_cast<int32_t>(-limit * levelToVolume(double(v - min) / -min)));
  }
  if (max == 0) return 0;
  // The share counts down from the top: v = 24 with max = 96 passes 1 - 0.25 = 0.75 to the curve.
  // The product is truncated before the subtraction, so 33.7 of 100 becomes 33 and the result is
  // 67.
  return static_cast<int32_t>(limit - static_cast<int32_t>(limit * levelToVolume(1.0 - double(v) / max)));
}

// The board value of control value `c` (-`limit`..`limit`) on [min, max].
int32_t signedRegister(int32_t c, int32_t min, int32_t max, double limit) {
  // The inverse of the positive half: c = 50 with limit 100 passes 0.5 to the curve. The limit is
  // a double, so the division keeps its fraction.
  if (c >= 0) return max - static_cast<int32_t>(max * volumeToLevel(1.0 - c / limit));
  // The negative half runs from 0 at c = -limit towards 1 near zero: c = -25 with limit 100 passes
  // 0.75.
  return min - static_cast<int32_t>(min * volumeToLevel((c + limit) / limit));
}

}  // namespace

HardSucker::HardSucker(KorvaneChannel* boardChannel) : channel(boardChannel) {
  readAudioControls();
  Sucker::chunksPerReader = channel->getMaxTemporalLevel();
}

HardSucker::~HardSucker() {
  try {
    // Both flags are taken before any stop, since a stop clears the stream pointers. With both
    // sides attached one combined stop is used. In the single calls the literal false selects the
    // overload with the check flag.
    const bool video = Sucker::stream != nullptr, audio = SoundSucker::stream != nullptr;
    if (video && audio)
      watchAndListen(nullptr, nullptr);
    else if (video)
      watch(nullptr, false);
    else if (audio)
      listento(nullptr, false);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void HardSucker::readAudioControls() {
  const BoardParameterSet* chip = channel->findParameterSet("MAS3587");
  // Without the chip no capabilities are set and the control parameters stay null, which
  // writeControl answers with -2.
  if (chip == nullptr) return;
  struct Entry {
    const char* name;
    ChipControl* control;
    uint32_t bit;
  } entries[] = {{"Volume", &volumeControl, kCanVolume},
                 {"Balance", &balanceControl, kCanBalance},
                 {"Bass", &bassControl, kCanBass},
                 {"Treble", &trebleControl, kCanTreble}};
  uint32_t mask = 0;
  for (const Entry& entry : entries) {
    BoardParameter* parameter = chip->find(entry.name);
    if (parameter == nullptr) continue;
    ChipControl& control = *entry.control;
    control.parameter = parameter;
    // A ranged parameter brings its own bounds. Any other kind is treated as a switch on 0..1,
    // with min keeping its default of 0.
    if (const auto* range = dynamic_cast<const RangeBoardParameter*>(parameter)) {
      control.min = range->getFirstBound();
      control.max = range->getSecondBound();
    } else {
      control.max = 1;
    }
    mask |= entry.bit;
    int32_t v = 0;
    parameter->get(&v);
    if (entry.bit == kCanVolume) {
      // A zero span would divide by zero, so it reads as volume 0. For bounds 0..80 and v = 40 the
      // level passed on is 0.5.
      const int32_t span = control.max - control.min;
      volume = span != 0 ? static_cast<int32_t>(100 * levelToVolume(double(v - control.min) / span)) : 0;
    } else if (entry.bit == kCanBalance) {
      balance = signedControl(v, control.min, control.max, 180);
    } else if (entry.bit == kCanBass) {
      bass = signedControl(v, control.min, control.max, 100);
    } else {
      treble = signedControl(v, control.min, control.max, 100);
    }
  }
  setCapabilities(mask);
}

int32_t HardSucker::writeControl(const ChipControl& control, int32_t value) {
  if (control.parameter == nullptr) return -2;
  return control.parameter->set(value) == 0 ? 0 : -2;
}

int32_t HardSucker::setVolume(int32_t value) {
  // The base setter runs first and may refuse with -1, in which case the chip is not touched. The
  // chip value is then computed from the member volume, not from the argument.
  if (AudioSuckerTrigger::setVolume(value) == -1) return -1;
  const ChipControl& c = volumeControl;
  // The cast covers only the scaled product; min is added after the truncation, so a non-zero
  // lower bound shifts the result without changing its rounding.
  return writeControl(c, static_cast<int32_t>((c.max - c.min) * volumeToLevel(volume * 0.01)) + c.min);
}

int32_t HardSucker::setBalance(int32_t value) {
  if (AudioSuckerTrigger::setBalance(value) == -1) return -1;
  // Balance runs -180..180, while bass and treble run -100..100. The limit here must match the one
  // used in readAudioControls, or a value read from the chip would not come back to the same
  // place.
  return writeControl(balanceControl, signedRegister(balance, balanceControl.min, balanceControl.max, 180));
}

int32_t HardSucker::setBass(int32_t value) {
  if (AudioSuckerTrigger::setBass(value) == -1) return -1;
  return writeControl(bassControl, signedRegister(bass, bassControl.min, bassControl.max, 100));
}

int32_t HardSucker::setTreble(int32_t value) {
  if (AudioSuckerTrigger::setTreble(value) == -1) return -1;
  return writeControl(trebleControl, signedRegister(treble, trebleControl.min, trebleControl.max, 100));
}

int32_t HardSucker::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  if (!forAnotherClass(command, "HardSucker", &result)) return result;
  // NOLINTBEGIN(bugprone-parent-virtual-call): the parts of DoubleSucker::control, under this class name
  result = Sucker::control(command, reply, replyLength);
  if (result == kVideoCtlUnknown) result = SoundSucker::control(command, reply, replyLength);
  // NOLINTEND(bugprone-parent-virtual-call)
  if (result == kVideoCtlUnknown) result = channel->control(command, reply, replyLength);
  // Each stage runs only when the one before answered unknown, so a definite answer, even an
  // error, ends the chain.
  return result;
}
