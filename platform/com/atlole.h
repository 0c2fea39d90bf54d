// atlole.h - the OLE bases a host needs to site, activate in place, size and drive a control.
#pragma once

#include "platform/com/atlolecontrol.h"
#include "platform/com/atloleobject.h"
#include "platform/com/atlview.h"
