// StreamMemoryProviders.cpp - the provider slots, empty until a board is opened.
#include "kvapi/kvstream/StreamMemoryProviders.h"

std::atomic<StreamMemoryProvider*> streamMemoryProviders[kStreamMemoryProviderCount];
