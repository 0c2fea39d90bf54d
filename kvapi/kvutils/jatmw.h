// jatmw.h - ATM addresses and the ATM sockets: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/JATMSocket.h"
#include "kvapi/kvutils/JPVCSocket.h"
#include "kvapi/kvutils/JSVCAddr.h"
#include "kvapi/kvutils/JSVCMulticastSocket.h"
#include "kvapi/kvutils/JSVCSocket.h"
