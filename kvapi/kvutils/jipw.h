// jipw.h - IPv4 addresses and the IP sockets: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/JBroadcastSocket.h"
#include "kvapi/kvutils/JIPMulticastSocket.h"
#include "kvapi/kvutils/JInetAddr.h"
#include "kvapi/kvutils/JRTSPAddr.h"
#include "kvapi/kvutils/JTCPSocket.h"
#include "kvapi/kvutils/JUDPSocket.h"
#include "kvapi/kvutils/LocalInterfaces.h"
