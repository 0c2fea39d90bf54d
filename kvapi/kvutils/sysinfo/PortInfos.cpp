// PortInfos.cpp - the key names of the port records.
#include "kvapi/kvutils/sysinfo/PortInfos.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

// Carries audio and video port records to and from RPC objects, one key for each member. The write
// and read methods of a class must name the same keys with the same types: a key renamed on one
// side only counts as missing, and the member silently keeps its old value. Status, codec and
// input codes travel as bare numbers, with no text beside them.
void AudioPortInfos::serialise(JRPCSerialisation& s) const {
  s.writeInt32("AudioSlotNumber", audioSlotNumber);
  s.writeInt32("AudioPortNumber", audioPortNumber);
  s.writeInt32("AudioPortStatus", audioPortStatus);
  s.writeInt32("AudioCodec", audioCodec);
  s.writeInt32("SampleRate", sampleRate);
  s.writeInt32("NumberOfChannels", numberOfChannels);
  s.writeInt32("BitsPerSample", bitsPerSample);
  s.writeInt32("ActiveAudioInput", activeAudioInput);
}

// Reading merges into the record: with sampleRate at 48000, an object that holds only "AudioCodec"
// changes the codec and keeps the 48000. Start from a new record where absent keys should read as
// zero.
void AudioPortInfos::deserialise(JRPCDeserialisation& d, bool) {
  d.readInt32("AudioSlotNumber", audioSlotNumber, false);
  d.readInt32("AudioPortNumber", audioPortNumber, false);
  d.readInt32("AudioPortStatus", audioPortStatus, false);
  d.readInt32("AudioCodec", audioCodec, false);
  d.readInt32("SampleRate", sampleRate, false);
  d.readInt32("NumberOfChannels", numberOfChannels, false);
  d.readInt32("BitsPerSample", bitsPerSample, false);
  d.readInt32("ActiveAudioInput", activeAudioInput, false);
}

void VideoPortInfos::serialise(JRPCSerialisation& s) const {
  s.writeInt32("VideoSlotNumber", videoSlotNumber);
  s.writeInt32("VideoPortNumber", videoPortNumber);
  s.writeInt32("VideoStatus", videoStatus);
  s.writeInt32("VideoFormat", videoFormat);
  s.writeInt32("ImageSize", imageSize);
  s.writeInt32("TemporalLevel", temporalLevel);
  // The key starts with a digit, which a C++ name cannot, so key and member differ in word order;
  // the read below must use this same spelling.
  s.writeBool("75OhmTermination", termination75Ohm);
  s.writeInt32("ActiveVideoInput", activeVideoInput);
}

void VideoPortInfos::deserialise(JRPCDeserialisation& d, bool) {
  d.readInt32("VideoSlotNumber", videoSlotNumber, false);
  d.readInt32("VideoPortNumber", videoPortNumber, false);
  d.readInt32("VideoStatus", videoStatus, false);
  d.readInt32("VideoFormat", videoFormat, false);
  d.readInt32("ImageSize", imageSize, false);
  d.readInt32("TemporalLevel", temporalLevel, false);
  d.readBool("75OhmTermination", termination75Ohm, false);
  d.readInt32("ActiveVideoInput", activeVideoInput, false);
}
