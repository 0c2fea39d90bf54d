// jregistryw.h - the system registry keys: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/JRegistryKeyInfo.h"
#include "kvapi/kvutils/JRegistryValueInfo.h"
#include "kvapi/kvutils/JSystemRegistryKey.h"
