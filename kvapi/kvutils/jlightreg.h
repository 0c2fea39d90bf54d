// jlightreg.h - the light registry: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/JLightRegistryKey.h"
#include "kvapi/kvutils/syncLightRegistry.h"
