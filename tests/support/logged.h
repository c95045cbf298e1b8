// The error log's messages in their order, as the tests compare them.
#pragma once

#include <string>
#include <vector>

#include "base/errorlog.h"

inline std::vector<std::string> Messages() {
    std::vector<std::string> v;
    for (int i = 0; i < ErrorLogCount(); ++i) v.push_back(ErrorLogEntry(i).message);
    return v;
}
