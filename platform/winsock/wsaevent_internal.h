// wsaevent_internal.h - how the ATM endpoints reach the layer's network events.
#pragma once

#include <memory>

#include "platform/winsock/wsaevent.h"

namespace winsock {
class AtmEndpoint;
}

namespace winsock::wsaevents {

// Sets `event` when it is open.
void signal(WSAEVENT event);
// Lets waits on `event` look at `endpoint`'s circuit; detach undoes it. Both ignore a closed event.
void attach(WSAEVENT event, const std::shared_ptr<AtmEndpoint>& endpoint);
void detach(WSAEVENT event, const AtmEndpoint* endpoint);

}  // namespace winsock::wsaevents
