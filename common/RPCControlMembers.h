// RPCControlMembers.h - the connection and Extract members that every RPC-backed control shares,
// as operations its own automation members forward to.
//
// A control declares the members in its dual interface with its own dispids and parameter names
// and implements each as one line onto these operations. Every operation returns S_OK; outcomes
// travel in the out arguments only. Texts cross as UTF-16 at the COM surface and as UTF-8 inside;
// a null BSTR reads as the empty text, a returned text is always a new BSTR (never null).
//
// - getServer / putServer: the controller's host.
// - getPort / putPort, getTimeOut / putTimeOut (milliseconds): stored as given, no range check.
// - getBlocking gives 1 or 0; putBlocking stores (value != 0).
// - getStatus: the link state, 0 disconnected, 1 connecting, 2 connected.
// - connect / rehash: the controller's connect or rehash result (0, or -1 when a blocking
//   connection failed) in *result, which may be null for a member without a result. Values
//   change what the next connect uses; an existing link keeps its host and port.
// - disconnect: drops the link.
// - extractInteger / extractBoolean / extractNumber: the named value of a parameter text (the RPC
//   answer form name=value, ...); *value is written only when the name is present and converts
//   (extractBoolean writes 1 or 0). extractString writes the value as text, or an empty text when
//   the name is missing, the value does not convert or the text does not parse.
// - getId: marshals `dual` (the control's own dual interface `iid`) into a one-shot stream and
//   gives the stream's 32-bit id (kvcom::marshalStreamId); every call makes a new stream, which a
//   receiver takes back with streamFromMarshalId and CoGetInterfaceAndReleaseStream exactly once.
//   0 when marshalling fails.
//
// Thread safety: as the controller's own operations (JRPCController.h); the Extract members touch
// only their arguments. getId runs on the control's apartment thread.
#pragma once

#include <string>

#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"
#include "platform/com/automation/variant.h"
#include "platform/com/base/unknown.h"

class RPCControlMembers {
 public:
  static HRESULT getServer(JRPCControllerInterface& controller, BSTR* value);
  static HRESULT putServer(JRPCControllerInterface& controller, BSTR value);
  static HRESULT getPort(JRPCControllerInterface& controller, LONG* value);
  static HRESULT putPort(JRPCControllerInterface& controller, LONG value);
  static HRESULT getTimeOut(JRPCControllerInterface& controller, LONG* value);
  static HRESULT putTimeOut(JRPCControllerInterface& controller, LONG value);
  static HRESULT getBlocking(JRPCControllerInterface& controller, LONG* value);
  static HRESULT putBlocking(JRPCControllerInterface& controller, LONG value);
  static HRESULT getStatus(JRPCControllerInterface& controller, LONG* value);
  static HRESULT connect(JRPCControllerInterface& controller, LONG* result);
  static HRESULT connect(JRPCControllerInterface& controller, SHORT* result);
  static HRESULT rehash(JRPCControllerInterface& controller, LONG* result);
  static HRESULT disconnect(JRPCControllerInterface& controller);

  static HRESULT extractInteger(BSTR name, BSTR parameters, LONG* value);
  static HRESULT extractString(BSTR name, BSTR parameters, BSTR* value);
  static HRESULT extractBoolean(BSTR name, BSTR parameters, LONG* value);
  static HRESULT extractNumber(BSTR name, BSTR parameters, double* value);
  // The double read, stored in single precision.
  static HRESULT extractNumber(BSTR name, BSTR parameters, float* value);

  static HRESULT getId(IUnknown* dual, REFIID iid, LONG* handle);

  // The text crossing every member of these controls uses: the UTF-8 form of `text` (a null BSTR
  // is the empty text), and a new BSTR of the UTF-8 `text` (empty, never null, for a null text).
  static std::string utf8FromBstr(BSTR text);
  static BSTR bstrFromUtf8(const char* text);
};
