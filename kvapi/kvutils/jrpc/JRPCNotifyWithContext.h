// JRPCNotifyWithContext.h - what a control implements to hear of its controller's link changes.
//
// Thread safety: both are called on the controller's queue thread, never under its lock.
#pragma once

class JError;
class JRPCController;

class JRPCNotifyWithContext {
 public:
  virtual ~JRPCNotifyWithContext() = default;
  // The link of `context` is up.
  virtual void linkUp(JRPCController* context) = 0;
  // The link of `context` is down because of `error`, which the controller deletes once this
  // returns: it must not be kept.
  virtual void linkDown(JRPCController* context, JError* error) = 0;
};
