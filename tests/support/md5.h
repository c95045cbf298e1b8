// MD5 of a byte stream fed piece by piece, to print digests that compare with md5sum's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class md5_t {
  public:
    md5_t();
    void Add(const uint8_t* data, size_t size);
    // The digest as 32 lower-case hex digits; the object is finished after this.
    std::string Hex();

  private:
    void Block(const uint8_t* block);

    uint32_t state_[4];
    uint64_t length_ = 0;
    uint8_t buffer_[64];
    size_t used_ = 0;
};
