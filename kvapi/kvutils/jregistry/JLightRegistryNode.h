// JLightRegistryNode.h - one key of the light registry's tree.
//
// The tree owns its nodes through the sub-key maps. A node taken out of the tree is marked
// deleted; while keys still refer to it, they own it together and the last one to let go frees
// it. Sub-keys and values are ordered and looked up by byte-wise comparison of their names.
//
// Thread safety: none of its own; the light registry's tree lock guards every node and count.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kvapi/kvutils/jregistry/JLightRegistryValue.h"

struct JLightRegistryNode {
  std::string name;  // one path component; the root's is "HKEY_LOCAL_MACHINE"
  std::map<std::string, std::unique_ptr<JLightRegistryNode>> subKeys;
  std::map<std::string, JLightRegistryValue> values;
  uint32_t referenceCount = 0;  // the JLightRegistryKey objects that refer to the node
  bool deleted = false;
};
