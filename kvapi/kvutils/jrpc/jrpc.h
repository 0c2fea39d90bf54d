// jrpc.h - the RPC unit: parameters, line protocol, client, server and controller, for callers.
#pragma once

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jrpc/JRPCController.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCRemoteError.h"
#include "kvapi/kvutils/jrpc/JRPCServer.h"
#include "kvapi/kvutils/jrpc/JRPCService.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jrpc/RPCAnswerReader.h"
#include "kvapi/kvutils/jrpc/RPCLineFormat.h"
#include "kvapi/kvutils/jrpc/RPCLineIO.h"
#include "kvapi/kvutils/jrpc/RPCLineWriter.h"
#include "kvapi/kvutils/jrpc/RPCRequestReader.h"
