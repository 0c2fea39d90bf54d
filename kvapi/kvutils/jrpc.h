// jrpc.h - the RPC unit: parameters, line protocol, client, server and controller, for callers.
#pragma once

#include "kvapi/kvutils/JParams.h"
#include "kvapi/kvutils/JRPCClient.h"
#include "kvapi/kvutils/JRPCController.h"
#include "kvapi/kvutils/JRPCError.h"
#include "kvapi/kvutils/JRPCRemoteError.h"
#include "kvapi/kvutils/JRPCServer.h"
#include "kvapi/kvutils/JRPCService.h"
#include "kvapi/kvutils/JVariant.h"
#include "kvapi/kvutils/RPCAnswerReader.h"
#include "kvapi/kvutils/RPCLineFormat.h"
#include "kvapi/kvutils/RPCLineIO.h"
#include "kvapi/kvutils/RPCLineWriter.h"
#include "kvapi/kvutils/RPCRequestReader.h"
