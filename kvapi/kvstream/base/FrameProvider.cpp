// FrameProvider.cpp - the empty provider.
#include "kvapi/kvstream/base/FrameProvider.h"

// Gives each operation a do-nothing default, so a derived class overrides just what it supports.
// The waiting variants return null at once instead of blocking, and releaseFrame has no frame to
// let go.
int32_t FrameProvider::control(const char*, char*, int32_t) { return kVideoCtlUnknown; }

uint8_t* FrameProvider::waitFrame(const std::atomic<bool>*, int32_t*, uint32_t) { return nullptr; }

uint8_t* FrameProvider::getFrame(const std::atomic<bool>*, int32_t*, uint32_t) { return nullptr; }

uint8_t* FrameProvider::waitFrameMasked(uint32_t, uint32_t, const std::atomic<bool>*, int32_t*) { return nullptr; }

uint8_t* FrameProvider::getFrameMasked(uint32_t, uint32_t, const std::atomic<bool>*, int32_t*) { return nullptr; }

int32_t FrameProvider::reserved(int32_t, int32_t) { return 0; }

void FrameProvider::releaseFrame() {}
