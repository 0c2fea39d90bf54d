// KorvaneChannel_test_hooks.h - seams of the channel registry for tests only.
//
// Product code never includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class KorvaneChannel;

namespace kvtest {

// Makes the registry create its channels with `factory` in place of the drivers (same arguments
// as createBoardChannel); an empty function restores the drivers.
using BoardChannelFactory = std::function<KorvaneChannel*(
    int32_t kind, int32_t number, uint32_t* traceMask, const std::string& name, const std::string* expectedVersions)>;
void setBoardChannelFactory(BoardChannelFactory factory);

// Forgets the detected kind (the registry's map must be empty).
void resetDetectedBoardKind();

}  // namespace kvtest
