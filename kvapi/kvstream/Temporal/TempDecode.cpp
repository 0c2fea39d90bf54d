// TempDecode.cpp - temporal frames to spatial frames without going back to pixels.
#include "kvapi/kvstream/Temporal/TempDecode.h"

#include <cstdlib>
#include <vector>

#include "kvapi/kvstream/Temporal/TemporalDescriptor.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

// Rebuilds spatial frames from temporally coded groups by working on wavelet coefficients instead
// of pixels. The constructor loads the quantisers, may publish a seed frame, and starts the
// thread; from then on run gathers a group, decodes frame k into codec k, undoes the Haar step
// across the codecs and publishes them in order. watchOne vets the input descriptor and sets the
// output descriptor before it attaches.
constexpr const char* kSourceFile = "kvapi/kvstream/Temporal";

// Quantiser pairs by place for re-packing decoded groups.
constexpr QuantiserPair kTD[kFrameBlockCount] = {
    {343, 764},  {47, 5563},  {47, 5537},  {704, 373},  {142, 1849}, {142, 1843}, {718, 365},  {141, 1854}, {142, 1845},
    {713, 368},  {142, 1849}, {142, 1843}, {1431, 183}, {367, 715},  {368, 713},  {1437, 182}, {367, 715},  {368, 713},
    {1433, 183}, {367, 715},  {368, 713},  {2872, 91},  {795, 330},  {797, 329},  {2865, 92},  {794, 330},  {797, 329},
    {2870, 91},  {794, 330},  {797, 329},  {5729, 46},  {1625, 161}, {1630, 161}, {5744, 46},  {1626, 161}, {1630, 161},
    {5757, 46},  {1627, 161}, {1631, 161}, {5410, 48},  {1622, 162}, {1628, 161}};

}  // namespace

TempDecode::TempDecode(int32_t level, int32_t width, int32_t height, int32_t scale, const uint32_t* initialFrame,
                       int32_t initialCount)
    : TemporalStage("TempDecode", level, width, height, scale, 0x1203) {
  // The tables have to be in place before start, because the codecs belong to the thread from then
  // on.
  for (auto& codec : subDecoders) codec->setQuantiserTables(kTD, kTD, 0.0);
  if (initialFrame != nullptr && initialCount > 0) writeFrame(initialFrame, static_cast<uint32_t>(initialCount));
  start(0, 0);
}

// Stops here and not in a base destructor, so that the run override still exists while the thread
// is being joined.
TempDecode::~TempDecode() { stop(); }

void TempDecode::watchOne(JStream* stream) {
  if (stream != nullptr) {
    StreamInfo* in = stream->getStreamInfo();
    const char* refusal = nullptr;
    // The null test comes first, and the level word is read only once the codec is known to be
    // KVV2.
    if (in == nullptr || in->type != kStreamTypeVideo || in->video.bmi.biCompression != kCodecKvv2)
      refusal = "TempDecode needs wavelet temporal compressed video";
    else if (in->video.bmi.biWidth != width || in->video.bmi.biHeight != height)
      refusal = "Incompatible image size";
    else if (temporalLevelOf(in) != level)
      refusal = "Incompatible temporal level";
    // The descriptor is this method's own copy and is freed on both paths; the refusal text is a
    // literal, so it outlives the copy.
    if (refusal != nullptr) {
      std::free(in);
      throw new JTextError(refusal, kSourceFile, __LINE__);
    }
    StreamInfo* out = makeSpatialInfo(in);
    std::free(in);
    setStreamInfo(out);
  }
  SoftSucker::watchOne(stream);
}

void TempDecode::run() {
  std::vector<uint32_t> types(static_cast<size_t>(groupSize));
  while (!stopAsked()) {
    int32_t k = 0;
    while (k < groupSize) {
      uint32_t* frame = readFrame(0);
      if (frame == nullptr) break;
      const uint32_t top = frame[1] >> 24;
      // Only the first frame of a group is tested. A skipped frame is given back and k stays 0, so
      // the search goes on with the next frame.
      if (k == 0 && top != 0x40 && top != 0x41) {  // a group starts with a field
        releaseFrame();
        continue;
      }
      // Saved before decodeInto, which releases the frame. The mask keeps bits 24 to 30:
      // 0xC1234567 becomes 0x41000000.
      types[static_cast<size_t>(k)] = frame[1] & 0x7F000000u;
      decodeInto(k, frame);
      ++k;
    }
    // An incomplete group is dropped, since the inverse step needs the planes of the whole group.
    if (k < groupSize || stopAsked()) break;
    // The base constructor refuses levels other than 1 and 2, so the else branch means four
    // codecs.
    if (level == 1)
      MMXDecoder_zest::temporalHaarInverseScaled2(subDecoders[0].get(), subDecoders[1].get(), scale);
    else
      MMXDecoder_zest::temporalHaarInverseScaled4(subDecoders[0].get(), subDecoders[1].get(), subDecoders[2].get(),
                                                  subDecoders[3].get(), scale);
    for (k = 0; k < groupSize && !stopAsked(); ++k) publishCodec(k, types[static_cast<size_t>(k)]);
  }
  stopFlag.store(kEnded);
}
