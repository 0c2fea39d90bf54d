// RPCControlLinkSink.h - the link sink an RPC-backed control hands its controller: it turns the
// controller's link reports into the control's own events.
//
// T derives from RPCControlLinkSink<T> (and, through Connector..., from JConnectorInterface when
// it offers one: the two operations below then implement both interfaces) and defines
//   void onLinkUp();                  // fires the control's link-up events
//   void onLinkDown(BSTR text);       // fires the control's link-down events; `text` stays the sink's
// Each report first enters a single-threaded apartment on the calling thread (CoInitializeEx,
// apartment-threaded, result ignored, never undone), so the control fires through its
// IConnectionPointImplMT from that thread. linkDown's text is the error's description in a
// buffer of 1024 characters (at most 1023 of them), converted from the system code page.
//
// Thread safety: the controller's queue thread calls the operations, one at a time, in order.
#pragma once

#include "kvapi/kvutils/jrpc/JRPCNotifyWithContext.h"
#include "platform/com/automation/variant.h"

// The link-down text of `error` as a new BSTR (empty for a null error).
BSTR linkDownText(const JError* error);
// Enters a single-threaded apartment on the calling thread; the result is ignored.
void enterLinkEventApartment();

template <class T, class... Connector>
class RPCControlLinkSink : public JRPCNotifyWithContext, public Connector... {
 public:
  void linkUp(JRPCController*) override {
    enterLinkEventApartment();
    static_cast<T*>(this)->onLinkUp();
  }
  void linkDown(JRPCController*, JError* error) override {
    BSTR text = linkDownText(error);
    enterLinkEventApartment();
    static_cast<T*>(this)->onLinkDown(text);
    SysFreeString(text);
  }
};
