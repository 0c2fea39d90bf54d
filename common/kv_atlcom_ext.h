// kv_atlcom_ext.h - the control framework every control of the suite is built on: the logging
// dispatch (IKVDispatchImpl.h), the event-logging base (IKVControlEventsLog.h), the connection
// point for firing from any thread (IConnectionPointImplMT.h) and event firing (EventFiring.h).
#pragma once

#include "common/EventFiring.h"
#include "common/IConnectionPointImplMT.h"
#include "common/IKVControlEventsLog.h"
#include "common/IKVDispatchImpl.h"
