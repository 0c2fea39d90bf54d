// jsocketw.h - the socket base, stream and datagram sockets, the line reader, source URLs, the
// subscriber server and the datagram fan-out: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/base/JDatagramSocket.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/base/JSocketSet.h"
#include "kvapi/kvutils/base/LocalHostName.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JDatagramFanOut.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "kvapi/kvutils/jsocket/JStreamSocket.h"
#include "kvapi/kvutils/jsocket/JSuscriber.h"
#include "kvapi/kvutils/jsocket/JSuscriberHandler.h"
#include "kvapi/kvutils/jsocket/makeSockAddr.h"
