// jipw.h - IPv4 addresses and the IP sockets: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jsocket/JBroadcastSocket.h"
#include "kvapi/kvutils/jsocket/JIPMulticastSocket.h"
#include "kvapi/kvutils/jsocket/JRTSPAddr.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "kvapi/kvutils/jsocket/LocalInterfaces.h"
