// EventFiring.h - sending one event to every sink of a connection point: the body of each
// Fire_<Event> operation of a control's event proxy.
//
// The slot count is read once; each slot's sink is fetched (getAt: the plain point's sink, or
// the multithreaded point's sink from the global interface table in the firing thread's
// apartment), called, and released. An empty slot, or a sink that cannot be fetched, is skipped;
// a sink's failure does not keep the following sinks from the event. A slot added while the loop
// runs beyond the count read is not reached.
//
// Point is IConnectionPointImpl (atlconnpoint.h) or IConnectionPointImplMT: it has
// sinkSlotCount() and getAt(index), which adds a reference for the caller.
//
// Thread safety: the plain point on the control's thread; the multithreaded point from any
// thread that entered an apartment. No lock is held while a sink is called.
#pragma once

#include "common/EventArguments.h"

// `report` is called with each sink's result, in slot order.
template <class Point, class Report>
void fireEvent(Point& point, DISPID dispid, std::initializer_list<EventArgument> arguments, Report report) {
  EventArguments block(arguments);
  const int count = point.sinkSlotCount();
  for (int i = 0; i < count; ++i) {
    IUnknown* const sink = point.getAt(i);
    if (sink == nullptr) continue;
    report(block.invoke(static_cast<IDispatch*>(sink), dispid));
    sink->Release();
  }
}

template <class Point>
void fireEvent(Point& point, DISPID dispid, std::initializer_list<EventArgument> arguments) {
  fireEvent(point, dispid, arguments, [](HRESULT) {});
}
