// jlightreg.h - the light registry: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/jlightregistry/JLightRegistryKey.h"
#include "kvapi/kvutils/jlightregistry/syncLightRegistry.h"
