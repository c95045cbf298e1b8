#pragma once

class eventmanager_c {
public:
    eventmanager_c() = default;
    virtual ~eventmanager_c() = default;
};
