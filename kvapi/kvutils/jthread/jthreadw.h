// jthreadw.h - threads and synchronisation: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JSemaphore.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableObject.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
