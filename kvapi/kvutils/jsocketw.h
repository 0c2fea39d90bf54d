// jsocketw.h - the socket base, stream and datagram sockets, the line reader, source URLs, the
// subscriber server and the datagram fan-out: gathers the unit's headers for callers.
#pragma once

#include "kvapi/kvutils/JDatagramFanOut.h"
#include "kvapi/kvutils/JDatagramSocket.h"
#include "kvapi/kvutils/JLineIO.h"
#include "kvapi/kvutils/JSockAddr.h"
#include "kvapi/kvutils/JSocket.h"
#include "kvapi/kvutils/JSocketSet.h"
#include "kvapi/kvutils/JStreamSocket.h"
#include "kvapi/kvutils/JSuscriber.h"
#include "kvapi/kvutils/JSuscriberHandler.h"
#include "kvapi/kvutils/LocalHostName.h"
#include "kvapi/kvutils/WinsockStartup.h"
#include "kvapi/kvutils/makeSockAddr.h"
