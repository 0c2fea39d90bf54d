// AAMConfig.h - what the local audio access manager is opened with: its RPC port, the data
// transports it may use, its Id text and the description of the live source it serves.
//
// Thread safety: a plain value; the manager keeps a copy of its own.
#pragma once

#include <cstdint>
#include <string>

#include "surveillance/KVService/SecurityProvider/Audio/MikeDesc.h"
#include "surveillance/KVService/SecurityProvider/Common/TransportConfig.h"

struct AAMConfig {
  int32_t port = -1;
  TransportConfig transport;
  std::string id;
  MikeDesc desc;
};
