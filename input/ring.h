// A fixed-capacity byte queue between one producer (the mouse handler) and one consumer
// (the main loop). No lock: each side publishes its own index with one store after its
// copy is complete.
#pragma once

#include <atomic>
#include <cstdint>

class ringbufferclass {
  public:
    // Allocates requestedSize bytes, or 1024 fewer each time the allocation fails.
    explicit ringbufferclass(int requestedSize);
    virtual ~ringbufferclass();
    ringbufferclass(const ringbufferclass&) = delete;
    ringbufferclass& operator=(const ringbufferclass&) = delete;

    // All or nothing; a refusal is recorded in the error log.
    void Put(const void* source, int length);
    void Get(void* destination, int length);
    void Peek(void* destination, int length);

    int Count() const;  // bytes stored
    int Space() const;  // bytes a Put may still store: one byte always stays free
    int Size() const;   // capacity of the storage obtained

    // For tests: allocations of more than maxBytes fail as if memory had run out (-1: no
    // limit). Returns the previous limit.
    static int32_t SetAllocationLimit(int32_t maxBytes);

  private:
    void CopyOut(void* destination, int length, int32_t from) const;

    uint8_t* storage = nullptr;
    std::atomic<int32_t> readIndex{0};
    std::atomic<int32_t> writeIndex{0};
    int32_t size = 0;
};
