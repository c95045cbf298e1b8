// The queue of mouse events between the mouse handler and the screens' loops.
#pragma once

#include <cstdint>

class ringbufferclass;

enum : uint8_t {
    EVENT_MOVE = 0,
    EVENT_LEFT_DOWN = 1,
    EVENT_LEFT_UP = 2,
    EVENT_RIGHT_DOWN = 3,
    EVENT_RIGHT_UP = 4,
    EVENT_MIDDLE_DOWN = 5,
    EVENT_MIDDLE_UP = 6,
    EVENT_NONE = 255,  // never queued: what GetEvent returns when nothing waits
};

// Queued and copied as these 13 raw bytes, little-endian.
#pragma pack(push, 1)
struct event_t {
    uint8_t kind = EVENT_NONE;
    int32_t x = 0;  // pointer position after the event, screen pixels
    int32_t y = 0;
    int32_t buttons = 0;  // after the event: bit 0 left, bit 1 right, bit 2 middle
};
#pragma pack(pop)
static_assert(sizeof(event_t) == 13);

class eventmanager_c {
  public:
    eventmanager_c();  // room for 64 records, of which 63 can wait
    virtual ~eventmanager_c();
    eventmanager_c(const eventmanager_c&) = delete;
    eventmanager_c& operator=(const eventmanager_c&) = delete;

    // From the mouse handler only; a full queue refuses the record ("overflow!").
    void PutEvent(const event_t& event);
    // Bytes waiting; non-zero means at least one record.
    int Pending() const;
    // The oldest record, removed; the EVENT_NONE record when nothing waits.
    event_t GetEvent();

  private:
    ringbufferclass* ring = nullptr;
};

// The queue the mouse handler fills; null until the start-up chain creates it.
extern eventmanager_c* eventManager;
