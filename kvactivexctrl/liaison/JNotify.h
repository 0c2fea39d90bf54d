// JNotify.h - what the connection control's sink reports to: the bound control's link events.
//
// Thread safety: called on the control's apartment thread, where the bound control's events
// arrive.
#pragma once

#include "platform/com/base/guid.h"

class JNotify {
 public:
  // The event interface the sink answers, as the bound control's class information gave it.
  virtual const IID* eventInterfaceId() = 0;
  virtual void linkUp() = 0;
  virtual void linkDown() = 0;

 protected:
  ~JNotify() = default;
};
