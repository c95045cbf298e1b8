/*
 * Passes whole 13-byte event records through a byte ring, so a non-zero count means a complete
 * record; without a ring, puts are dropped and gets return EVENT_NONE.
 */
#include "input/eventmanager.h"

#include <new>

#include "input/ring.h"

eventmanager_c* eventManager = nullptr;

eventmanager_c::eventmanager_c() : ring(new (std::nothrow) ringbufferclass(832)) {}

eventmanager_c::~eventmanager_c() {
    delete ring;
    ring = nullptr;
}

void eventmanager_c::PutEvent(const event_t& event) {
    if (ring) ring->Put(&event, sizeof event);
}

int eventmanager_c::Pending() const {
    return ring ? ring->Count() : 0;
}

event_t eventmanager_c::GetEvent() {
    event_t event;
    if (Pending()) ring->Get(&event, sizeof event);
    return event;
}
