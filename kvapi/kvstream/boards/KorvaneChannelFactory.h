// KorvaneChannelFactory.h - the driver object that the channel registry makes for a board kind.
//
// Thread safety: called by the registry under its lock.
#pragma once

#include <cstdint>
#include <string>

class KorvaneChannel;

// The channel `number` of a board of `kind` (1 first generation, 2 or 3 four-channel family,
// 4 second generation), opened on behalf of `traceMask`/`name` ("" without an owner);
// `expectedVersions` (null, or two driver-version texts) goes to the first-generation and
// four-channel drivers. Throws what the driver constructor throws; JTextError
// "no korvane board found" for another kind.
KorvaneChannel* createBoardChannel(int32_t kind, int32_t number, uint32_t* traceMask, const std::string& name,
                                   const std::string* expectedVersions);
