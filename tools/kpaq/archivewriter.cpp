/*
 * Builds both archive formats on top of a sink that can append and overwrite. Each writer goes
 * through begin, then its members, then finish, and tracks in at the offset where the next bytes
 * land. The ok flag is shared by these steps: it is tested first in each chain, so after one
 * failure nothing more reaches the sink, and begin does not set it again.
 */
#include "kpaq/archivewriter.h"

#include <cstring>

namespace {

// Offsets and sizes are 32-bit fields.
bool Fits(uint64_t v) {
    return v <= UINT32_MAX;
}

}  // namespace

bool memorysink::write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    return true;
}

bool memorysink::writeAt(uint64_t at, const void* data, size_t size) {
    // Subtracting avoids the overflow that at + size could have. With 12 bytes held, 4 bytes at
    // offset 8 fit and 5 are refused; the vector never grows here.
    if (at > bytes.size() || size > bytes.size() - at) return false;
    if (size > 0) std::memcpy(bytes.data() + at, data, size);
    return true;
}

// --- KPAQ ------------------------------------------------------------------------------------

bool paqwriter::begin(uint32_t count) {
    paqheader_t header{};
    std::memcpy(header.signature, PAQ_SIGNATURE, sizeof header.signature);
    header.SetCount(count);
    // The entries as zeros, until their sizes are known.
    directory.assign(count, paqentry_t{});
    const size_t directoryBytes = directory.size() * sizeof(paqentry_t);
    ok = ok && sink.write(&header, sizeof header) && sink.write(directory.data(), directoryBytes);
    at = sizeof header + directoryBytes;
    added = 0;
    return ok;
}

bool paqwriter::add(std::string_view name, uint8_t flags, const uint8_t* stored,
                    uint32_t storedSize, uint32_t size) {
    // Only the member's start must fit in 32 bits. The entry is filled in after the write
    // succeeds, so a failed one leaves no record.
    ok = ok && added < directory.size() && Fits(at) && sink.write(stored, storedSize);
    if (!ok) return false;
    paqentry_t& entry = directory[added++];
    entry.SetName(name);
    entry.flags = flags;
    entry.SetOffset(static_cast<uint32_t>(at));
    entry.SetStoredSize(storedSize);
    entry.SetSize(size);
    at += storedSize;
    return true;
}

bool paqwriter::finish() {
    ok = ok && added == directory.size() &&
         sink.writeAt(PAQ_HEADER_SIZE, directory.data(), directory.size() * sizeof(paqentry_t));
    return ok;
}

// --- PAK -------------------------------------------------------------------------------------

bool pakwriter::begin() {
    pakheader_t header{};
    std::memcpy(header.signature, PAK_SIGNATURE, sizeof header.signature);
    directory.clear();
    ok = ok && sink.write(&header, sizeof header);
    at = sizeof header;
    owed = 0;
    return ok;
}

bool pakwriter::add(std::string_view name, uint32_t length) {
    // A new member is refused while the last still waits for bytes; one of length 0 owes nothing
    // and can be followed at once.
    ok = ok && owed == 0 && Fits(at);
    if (!ok) return false;
    pakentry_t entry{};
    entry.SetName(name);
    entry.SetOffset(static_cast<uint32_t>(at));
    entry.SetLength(length);
    directory.push_back(entry);
    owed = length;
    return true;
}

bool pakwriter::append(const void* data, size_t size) {
    // After add with length 10, appending 6 leaves 4 owed; appending 5 more then fails, and so
    // does every later call.
    ok = ok && size <= owed && sink.write(data, size);
    if (!ok) return false;
    owed -= size;
    at += size;
    return true;
}

bool pakwriter::finish() {
    const uint64_t directoryBytes = directory.size() * sizeof(pakentry_t);
    ok = ok && owed == 0 && Fits(at) && Fits(directoryBytes);
    if (!ok) return false;
    pakheader_t header{};
    std::memcpy(header.signature, PAK_SIGNATURE, sizeof header.signature);
    header.SetDirectoryOffset(static_cast<uint32_t>(at));
    header.SetDirectorySize(static_cast<uint32_t>(directoryBytes));
    // The header goes last, so it points to a directory only once that directory has been written.
    ok = sink.write(directory.data(), directoryBytes) && sink.writeAt(0, &header, sizeof header);
    if (ok) at += directoryBytes;
    return ok;
}
