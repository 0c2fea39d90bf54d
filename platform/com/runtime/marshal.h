// marshal.h - handing an interface to another apartment: one-shot marshal streams, and what the
// proxies of another apartment's objects offer.
//
// A marshal stream holds one marshalled interface. It is an IStream whose only content is the
// 32-bit id of its marshal entry; the stream itself also goes by that id (streamFromMarshalId),
// so a host can carry it as a 32-bit number and never as a pointer. Unmarshalling consumes the
// entry: one stream serves exactly one receiver, and a second unmarshal of it fails. An id holds
// its stream as a pointer would: the stream stays until it is unmarshalled or released, also
// after the end of the marshalling apartment, which releases the interface itself.
//
// Proxies. Calls through a proxy run in the apartment of the object: for a single-threaded
// apartment they are posted to its thread's queue and run when that thread retrieves messages
// (its message loop, PeekMessage, or its own wait for a call it made), while the calling thread
// waits; a caller in a single-threaded apartment meanwhile runs the calls made into its own
// apartment. A proxy offers IUnknown and IDispatch: every interface based on IDispatch (IID_IDispatch
// itself, and the dual interfaces and dispinterfaces of the type libraries known to the run
// time, typelib.h) is proxied as IDispatch; QueryInterface through a proxy also reaches the
// object's IProvideClassInfo, IProvideClassInfo2 and IConnectionPointContainer (each again a
// proxy, and so are the connection points it finds, whose Advise marshals the sink back), and
// gives E_NOINTERFACE for anything else. Arguments travel as they are: an interface pointer
// inside a VARIANT is not marshalled, and type information (ITypeInfo, which never changes) is
// handed out directly; the error object (errorinfo.h) of a failed Invoke comes back to the
// calling thread. Once the object's apartment has ended, every call gives
// CO_E_OBJNOTCONNECTED. A proxy's last Release releases the object in its apartment.
//
// Thread safety: any thread in an apartment.
#pragma once

#include "platform/com/runtime/stream.h"

// Marshals the interface `iid` of `object` into a new stream (*stream, with the caller's
// reference). E_INVALIDARG for a null argument; E_NOINTERFACE when `object` lacks `iid`;
// CO_E_NOTINITIALIZED outside an apartment.
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream);
// Unmarshals the interface of `stream` as `iid` (the object itself in the marshalling apartment,
// else a proxy) and releases the stream, also when it fails. E_INVALIDARG for a null argument or
// a stream that is no marshal stream; CO_E_OBJNOTCONNECTED when it was unmarshalled before or
// the marshalling apartment has ended; E_NOINTERFACE; CO_E_NOTINITIALIZED.
HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** object);

namespace kvcom {

// The 32-bit id of a marshal stream, 0 for any other stream.
DWORD marshalStreamId(IStream* stream);
// The marshal stream of `id`, without a reference of its own (the id stands for the reference
// its marshalling made); null for 0, for an id never handed out and for a consumed stream.
IStream* streamFromMarshalId(DWORD id);

}  // namespace kvcom
