// Writing the two archives, for the archive tool and the tests; the show only reads them
// (io/binfpaq.h). A writer puts the bytes out in order and, once every member is known,
// writes the record that describes them all (the KPAQ directory, the PAK header) over the
// place it kept for it: a member's bytes never have to wait in memory for the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "io/archiveformat.h"

// Where a writer's bytes go.
class archivesink {
  public:
    virtual ~archivesink() = default;
    // False when not all of the bytes were written.
    virtual bool write(const void* data, size_t size) = 0;
    // Over bytes written before, at offset at from the start.
    virtual bool writeAt(uint64_t at, const void* data, size_t size) = 0;
};

// The archive in memory.
class memorysink : public archivesink {
  public:
    bool write(const void* data, size_t size) override;
    bool writeAt(uint64_t at, const void* data, size_t size) override;

    std::vector<uint8_t> bytes;
};

// KPAQ: the header, the directory (zero until finish), then the members' stored bytes in
// the order of their entries. Every call is false once one has failed.
class paqwriter {
  public:
    explicit paqwriter(archivesink& sink) : sink(sink) {}

    // The header and the room for count entries.
    bool begin(uint32_t count);
    // The next entry and its stored bytes: coded when flags holds PAQ_COMPRESSED, of a
    // content of size bytes. The name keeps as many bytes as its field holds.
    bool add(std::string_view name, uint8_t flags, const uint8_t* stored, uint32_t storedSize,
             uint32_t size);
    // The directory in its place; false unless all the entries begun with were added.
    bool finish();

    // Bytes written so far, which is where the next member's stored bytes go.
    uint64_t size() const { return at; }

  private:
    archivesink& sink;
    std::vector<paqentry_t> directory;
    size_t added = 0;
    uint64_t at = 0;
    bool ok = true;
};

// PAK: the header (zero but for its signature until finish), the members' bytes, then the
// directory. Every call is false once one has failed.
class pakwriter {
  public:
    explicit pakwriter(archivesink& sink) : sink(sink) {}

    bool begin();
    // The next entry, of length bytes that follow through append.
    bool add(std::string_view name, uint32_t length);
    // Bytes of the member last added, in order; no more than its length in all.
    bool append(const void* data, size_t size);
    // The directory and then the header; false unless every member got all its bytes.
    bool finish();

    // Bytes written so far.
    uint64_t size() const { return at; }

  private:
    archivesink& sink;
    std::vector<pakentry_t> directory;
    uint64_t at = 0;
    uint64_t owed = 0;  // bytes the last member still waits for
    bool ok = true;
};
