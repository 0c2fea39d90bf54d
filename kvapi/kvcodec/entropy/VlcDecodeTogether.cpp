// VlcDecodeTogether.cpp - two blocks in one loop, and the decoder of each code table.
#include "kvapi/kvcodec/entropy/VlcDecode.h"
#include "kvapi/kvcodec/entropy/VlcDecodeDetail_internal.h"
#include "kvapi/kvcodec/entropy/VlcDecodeLowpass_internal.h"

using vlcdecode::DetailBlockDecoder;
using vlcdecode::LowpassBlockDecoder;

namespace {

// Selects block decoders by code table and decodes two jobs in one interleaved loop. Each decoder
// is built from its own job, and that job receives consumed and result only after both blocks have
// ended. The jobs must write disjoint regions.
template <class First, class Second>
void together(VlcBlockJob& firstJob, VlcBlockJob& secondJob) {
  First first(firstJob);
  Second second(secondJob);
  vlcdecode::decodeTogether(first, second);
  firstJob.consumed = first.consumed();
  firstJob.result = first.result();
  secondJob.consumed = second.consumed();
  secondJob.result = second.result();
}

}  // namespace

VlcBlockDecoder vlcBlockDecoderOf(VlcTableId table) {
  switch (table) {
    case vlcTable0: return vlcDecodeLowpass;
    case vlcTable1l: return vlcDecodeDetailA;
    default: return vlcDecodeDetailB;
  }
}

void vlcDecodeTogether(VlcBlockJob& first, VlcBlockJob& second) {
  const bool firstLow = first.table == vlcTable0, secondLow = second.table == vlcTable0;
  // A mixed pair is passed detail first, so three instantiations serve all four combinations;
  // swapping the arguments is harmless because results go back into the job they came from.
  if (firstLow && secondLow)
    together<LowpassBlockDecoder, LowpassBlockDecoder>(first, second);
  else if (firstLow)
    together<DetailBlockDecoder, LowpassBlockDecoder>(second, first);
  else if (secondLow)
    together<DetailBlockDecoder, LowpassBlockDecoder>(first, second);
  else
    together<DetailBlockDecoder, DetailBlockDecoder>(first, second);
}
