// A stream whose device is a vector and which records every device call, so buffering can
// be checked by the calls it makes rather than by its results alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/binfile.h"

struct devicecall_t {
    char op;  // 'r' read, 'p' peek, 'w' write, 's' seek, 'c' close
    int32_t arg;
    bool operator==(const devicecall_t&) const = default;
};

class recfile : public binfile {
  public:
    explicit recfile(std::vector<uint8_t> content = {}) : bytes(std::move(content)) {}
    ~recfile() override { close(); }

    void open(int32_t mode) {
        close();
        at = 0;
        openStream(mode, 0, (mode & BF_SEEK) ? static_cast<int32_t>(bytes.size()) : 0);
        calls.clear();
    }

    std::vector<uint8_t> bytes;
    std::vector<devicecall_t> calls;
    int32_t at = 0;
    int32_t writeLimit = -1;  // bytes the device accepts in total before it stops storing

  protected:
    int deviceClose() override {
        dropBuffers();
        calls.push_back({'c', 0});
        return 0;
    }
    int32_t deviceRead(void* d, int32_t n) override {
        calls.push_back({'r', n});
        const int32_t k = Available(n);
        std::memcpy(d, bytes.data() + at, static_cast<size_t>(k));
        at += k;
        return k;
    }
    int32_t devicePeek(void* d, int32_t n) override {
        calls.push_back({'p', n});
        const int32_t k = Available(n);
        std::memcpy(d, bytes.data() + at, static_cast<size_t>(k));
        return k;
    }
    int32_t deviceWrite(const void* s, int32_t n) override {
        calls.push_back({'w', n});
        if (writeLimit >= 0 && n > writeLimit) n = writeLimit;
        if (writeLimit >= 0) writeLimit -= n;
        if (static_cast<size_t>(at + n) > bytes.size()) bytes.resize(static_cast<size_t>(at + n));
        std::memcpy(bytes.data() + at, s, static_cast<size_t>(n));
        at += n;
        return n;
    }
    int32_t deviceSeek(int32_t p) override {
        calls.push_back({'s', p});
        at = p < 0 ? 0
                   : (p > static_cast<int32_t>(bytes.size()) ? static_cast<int32_t>(bytes.size())
                                                             : p);
        return at;
    }

  private:
    int32_t Available(int32_t n) const {
        const int32_t left = static_cast<int32_t>(bytes.size()) - at;
        return n < left ? n : left;
    }
};

inline std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return v;
}
