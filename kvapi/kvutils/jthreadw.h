// jthreadw.h - threads and synchronisation: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/JFlag.h"
#include "kvapi/kvutils/JMutex.h"
#include "kvapi/kvutils/JSemaphore.h"
#include "kvapi/kvutils/JThread.h"
#include "kvapi/kvutils/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/JWaitableObject.h"
#include "kvapi/kvutils/JWaitableTimer.h"
