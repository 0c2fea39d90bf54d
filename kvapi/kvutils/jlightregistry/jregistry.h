// jregistry.h - the registry helpers shared by every key class: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/jlightregistry/RegistryTextReader.h"
#include "kvapi/kvutils/jlightregistry/RegistryTextWriter.h"
#include "kvapi/kvutils/jregistry/JRegistryKey.h"
#include "kvapi/kvutils/jregistry/rootKeyName.h"
