// win32.h - the one header product code includes for the platform layer.
#pragma once

#include "platform/kernel/critsec.h"
#include "platform/kernel/debugout.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/interlocked.h"
#include "platform/kernel/lasterror.h"
#include "platform/kernel/message.h"
#include "platform/kernel/module.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/systime.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/types.h"
#include "platform/kernel/winerror.h"
#include "platform/winmm/mmerror.h"
