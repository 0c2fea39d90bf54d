// KorvaneChannelFactory.cpp - the driver class of each board kind.
#include "kvapi/kvstream/boards/KorvaneChannelFactory.h"

#include "kvapi/kvstream/boards/Korvane.h"
#include "kvapi/kvstream/boards/Korvane2.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/Stellane.h"
#include "kvapi/kvutils/base/JError.h"

// Maps a board kind to a newly allocated driver object, owned by the caller; any kind outside 1 to
// 4 throws a heap-allocated JTextError, which handlers catch by pointer.
KorvaneChannel* createBoardChannel(int32_t kind, int32_t number, uint32_t* traceMask, const std::string& name,
                                   const std::string* expectedVersions) {
  switch (kind) {
    case kBoardKindFirstGeneration: return new Korvane(number, expectedVersions, traceMask, name);
    case kBoardKindStellane:
    case kBoardKindHalyard: return new Stellane(number, expectedVersions, traceMask, name);
    // The expected versions stop here, because this driver's constructor has no parameter for
    // them.
    case kBoardKindSecondGeneration: return new Korvane2(number, traceMask, name);
    default: throw new JTextError("no korvane board found", __FILE__, __LINE__);
  }
}
