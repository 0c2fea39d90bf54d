// JRegistryKeyInfo.h - one entry of a key's sub-key list.
#pragma once

#include "kvapi/kvutils/jtime/JTime.h"

struct JRegistryKeyInfo {
  // The sub-key's name in UTF-8, terminated; a longer name is cut at the last whole character
  // that fits in 255 bytes.
  char name[256] = "";
  // The key's last write time (microseconds since 1601 UTC); 0 where the key keeps none.
  JTime lastWriteTime;
};
