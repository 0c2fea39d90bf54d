// hive_writer.h - a key tree in its text form (hive_format.h).
#pragma once

#include <string>

#include "platform/registry/key_tree.h"

// The text of `top`, its values and every key beneath it; `top`'s key line holds its own name.
std::string writeKeyFile(const RegKey& top);
