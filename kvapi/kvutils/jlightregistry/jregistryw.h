// jregistryw.h - the system registry keys: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/jregistry/JRegistryKeyInfo.h"
#include "kvapi/kvutils/jregistry/JRegistryValueInfo.h"
