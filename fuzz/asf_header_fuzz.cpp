// Parses the input as an ASF header object; an accepted header is rebuilt and parsed again,
// which must give the same bytes, and its streams' type-specific data are decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kvapi/kviofilters/ASFIO/ASFHeader.h"
#include "kvapi/kviofilters/ASFIO/ASFStreamFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ASFHeader* header = nullptr;
  if (asfParseHeader(data, size, &header) == 1) {
    for (const ASFStreamProperties& stream : header->streams) {
      std::free(asfVideoDescriptor(stream.typeSpecific));
      std::free(asfAudioDescriptor(stream.typeSpecific));
    }
    const std::vector<uint8_t> built = asfBuildHeader(header);
    ASFHeader* again = nullptr;
    if (asfParseHeader(built.data(), built.size(), &again) != 1 || asfBuildHeader(again) != built) __builtin_trap();
    asfFreeHeader(again);
  }
  asfFreeHeader(header);
  return 0;
}
