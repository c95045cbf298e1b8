#pragma once

#include <cstdint>

class eventmanager_c;

class mouse_c {
public:
    mouse_c() = default;
    virtual ~mouse_c() = default;
    void SetCursor(const uint32_t*, int, int, int, int) {}
    void SetPosition(int, int) {}
    void SetEventManager(eventmanager_c*) {}
};
