// Tests of the audio settings: capability bits and clamping.
#include "kvapi/kvstream/core/AudioSuckerTrigger.h"

#include <gtest/gtest.h>

namespace {

// Each row runs one setter twice: on an object with only the capability it needs, and on one with
// the others only. A capable setter answers 0 even when it clamps, so balance 250 succeeds and is
// stored as 180; an incapable one answers -1. Balance runs from -180 to 180 and volume from 0 to
// 100, while bass stops at -100 below and treble at 100 above.
TEST(AudioSuckerTrigger, SettersClampWhenCapableAndRefuseOtherwise) {
  using Setter = int32_t (AudioSuckerTrigger::*)(int32_t);
  using Getter = int32_t (AudioSuckerTrigger::*)() const;
  const struct {
    const char* what;
    uint32_t bit;
    Setter set;
    Getter get;
    int32_t value;
    int32_t stored;
  } cases[] = {
      {"balance above", AudioSuckerTrigger::kCanBalance, &AudioSuckerTrigger::setBalance,
       &AudioSuckerTrigger::getBalance, 250, 180},
      {"balance below", AudioSuckerTrigger::kCanBalance, &AudioSuckerTrigger::setBalance,
       &AudioSuckerTrigger::getBalance, -181, -180},
      {"volume below", AudioSuckerTrigger::kCanVolume, &AudioSuckerTrigger::setVolume, &AudioSuckerTrigger::getVolume,
       -5, 0},
      {"volume above", AudioSuckerTrigger::kCanVolume, &AudioSuckerTrigger::setVolume, &AudioSuckerTrigger::getVolume,
       101, 100},
      {"volume within", AudioSuckerTrigger::kCanVolume, &AudioSuckerTrigger::setVolume, &AudioSuckerTrigger::getVolume,
       42, 42},
      {"bass below", AudioSuckerTrigger::kCanBass, &AudioSuckerTrigger::setBass, &AudioSuckerTrigger::getBass, -150,
       -100},
      {"treble above", AudioSuckerTrigger::kCanTreble, &AudioSuckerTrigger::setTreble, &AudioSuckerTrigger::getTreble,
       150, 100},
      {"treble within", AudioSuckerTrigger::kCanTreble, &AudioSuckerTrigger::setTreble, &AudioSuckerTrigger::getTreble,
       -7, -7},
  };
  constexpr uint32_t kAll = 0xF;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AudioSuckerTrigger capable(c.bit);
    EXPECT_EQ(0, (capable.*c.set)(c.value));
    EXPECT_EQ(c.stored, (capable.*c.get)());

    // The other low bits stay set, so a setter that tested the wrong capability would answer 0
    // here and be caught.
    AudioSuckerTrigger others(kAll & ~c.bit);
    EXPECT_EQ(-1, (others.*c.set)(c.value));
    EXPECT_EQ(0, (others.*c.get)()) << "nothing is stored without the capability";
  }
}

TEST(AudioSuckerTrigger, CapabilitiesCanChange) {
  AudioSuckerTrigger trigger;
  // A default object lacks the volume capability, so the same call fails now and succeeds below
  // once the bit is set.
  EXPECT_EQ(-1, trigger.setVolume(50));
  trigger.setCapabilities(AudioSuckerTrigger::kCanVolume);
  EXPECT_EQ(AudioSuckerTrigger::kCanVolume, trigger.getCapabilities());
  EXPECT_EQ(0, trigger.setVolume(50));
  EXPECT_EQ(50, trigger.getVolume());
}

}  // namespace
