// jatmw.h - ATM addresses and the ATM sockets: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/jatm/JATMSocket.h"
#include "kvapi/kvutils/jatm/JPVCSocket.h"
#include "kvapi/kvutils/jatm/JSVCAddr.h"
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"
