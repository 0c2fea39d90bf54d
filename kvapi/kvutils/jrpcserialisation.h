// jrpcserialisation.h - object serialisation inside RPC parameters: gathers the unit's headers.
#pragma once

#include "kvapi/kvutils/JGenericError.h"
#include "kvapi/kvutils/JRPCDeserialisation.h"
#include "kvapi/kvutils/JRPCObject.h"
#include "kvapi/kvutils/JRPCSerialisation.h"
#include "kvapi/kvutils/jrpc_map.h"
#include "kvapi/kvutils/jrpc_set.h"
#include "kvapi/kvutils/jrpc_vector.h"
