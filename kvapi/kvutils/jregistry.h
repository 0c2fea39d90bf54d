// jregistry.h - the registry helpers shared by every key class: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/RegistryTextReader.h"
#include "kvapi/kvutils/RegistryTextWriter.h"
#include "kvapi/kvutils/getBool.h"
#include "kvapi/kvutils/rootKeyName.h"
