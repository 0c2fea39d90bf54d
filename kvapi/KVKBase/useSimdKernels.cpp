// useSimdKernels.cpp - the switch's one definition.
#include "kvapi/KVKBase/useSimdKernels.h"

uint8_t useSimdKernels = 1;
