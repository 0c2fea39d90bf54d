// EventArguments.h - the argument block of one fired event and its call on one sink.
//
// The arguments are given in declaration order and stored reversed, as an argument block holds
// them: a 32-bit integer as VT_I4, a 16-bit integer as VT_I2, a text as VT_BSTR holding a fresh
// copy for every sink (a copy that cannot be allocated becomes VT_ERROR E_OUTOFMEMORY, and the
// event is still sent). Each sink is called with the event's identifier, IID_NULL, locale 0x400,
// DISPATCH_METHOD, no named arguments, and no result, exception information or argument-error
// index.
//
// Thread safety: one thread uses a block.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/com/automation/dispatch.h"

struct EventArgument {
  enum class Kind { Long, Short, Text };
  EventArgument(LONG value) : kind(Kind::Long), longValue(value) {}
  EventArgument(SHORT value) : kind(Kind::Short), shortValue(value) {}
  EventArgument(const OLECHAR* value) : kind(Kind::Text), text(value) {}

  Kind kind;
  LONG longValue = 0;
  SHORT shortValue = 0;
  const OLECHAR* text = nullptr;  // the firer's; copied for every sink
};

class EventArguments {
 public:
  explicit EventArguments(std::initializer_list<EventArgument> arguments);
  // Frees the text copies.
  ~EventArguments();
  EventArguments(const EventArguments&) = delete;
  EventArguments& operator=(const EventArguments&) = delete;

  // Fills the block afresh and calls `sink`'s Invoke with it. Returns Invoke's result.
  HRESULT invoke(IDispatch* sink, DISPID dispid);

 private:
  void clear();

  std::vector<EventArgument> arguments;  // declaration order
  std::vector<VARIANT> block;            // reversed
};
