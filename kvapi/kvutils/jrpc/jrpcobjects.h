// jrpcobjects.h - object serialisation inside RPC parameters: gathers the unit's headers.
#pragma once

#include "kvapi/kvutils/base/JGenericError.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jrpc/jrpc_map.h"
#include "kvapi/kvutils/jrpc/jrpc_set.h"
#include "kvapi/kvutils/jrpc/jrpc_vector.h"
