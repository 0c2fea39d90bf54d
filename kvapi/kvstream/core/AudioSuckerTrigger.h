// AudioSuckerTrigger.h - the volume, balance, bass and treble of an audio consumer.
//
// A value can be set only when its capability bit is set; it is kept clamped to its range.
// Consumers override the setters to apply the values.
//
// Thread safety: the values are plain fields, written by the host's thread and read by the
// consumer's thread.
#pragma once

#include <cstdint>

class AudioSuckerTrigger {
 public:
  static constexpr uint32_t kCanVolume = 1u << 0;
  static constexpr uint32_t kCanBalance = 1u << 1;
  static constexpr uint32_t kCanBass = 1u << 2;
  static constexpr uint32_t kCanTreble = 1u << 3;

  // Every value 0.
  explicit AudioSuckerTrigger(uint32_t capabilities = 0) : capabilities(capabilities) {}
  virtual ~AudioSuckerTrigger() = default;

  // Each stores the value clamped (volume 0..100, balance -180..180, bass and treble -100..100)
  // and returns 0; -1 without storing when the capability bit is clear.
  virtual int32_t setVolume(int32_t value);
  virtual int32_t setBalance(int32_t value);
  virtual int32_t setBass(int32_t value);
  virtual int32_t setTreble(int32_t value);

  void setCapabilities(uint32_t bits) { capabilities = bits; }
  uint32_t getCapabilities() const { return capabilities; }
  int32_t getVolume() const { return volume; }
  int32_t getBalance() const { return balance; }
  int32_t getBass() const { return bass; }
  int32_t getTreble() const { return treble; }

 protected:
  uint32_t capabilities;
  int32_t volume = 0;
  int32_t balance = 0;
  int32_t bass = 0;
  int32_t treble = 0;
};
