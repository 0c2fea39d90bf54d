// user.h - windows, window classes, message queues, timers and input.
#pragma once

#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/messages.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "platform/user/timers.h"
#include "platform/user/usertypes.h"
#include "platform/user/window.h"
#include "platform/user/windowfind.h"
