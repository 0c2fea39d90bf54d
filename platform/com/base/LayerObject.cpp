// LayerObject.cpp - the count of the layer's COM objects alive.
#include "platform/com/base/LayerObject.h"

namespace kvcom {

namespace {
std::atomic<size_t> aliveCount{0};
}

RefCount::RefCount() { ++aliveCount; }
RefCount::~RefCount() { --aliveCount; }
size_t RefCount::alive() { return aliveCount; }

}  // namespace kvcom
