// The two archives and the one way to open an asset by name. A plain file of the asked
// name wins; then a member of the KPAQ archive "kw3.paq" (possibly compressed); then a
// member of the PAK archive "kw3.pak".
#pragma once

#include <cstdint>

#include "io/binfile.h"
#include "io/dosfile.h"
#include "io/memfile.h"

inline constexpr int PAQ_NAME = 13;
inline constexpr int PAQ_ENTRY_SIZE = 26;
inline constexpr int PAK_NAME = 56;
inline constexpr int PAK_ENTRY_SIZE = 64;
inline constexpr uint8_t PAQ_COMPRESSED = 1;

// Little-endian fields are kept as bytes, so the records have their on-disk size and
// no alignment.
struct paqentry_t {
    char name[PAQ_NAME];
    uint8_t flags;
    uint8_t offset[4];
    uint8_t storedSize[4];
    uint8_t size[4];

    uint32_t Offset() const;
    uint32_t StoredSize() const;
    uint32_t Size() const;
};
static_assert(sizeof(paqentry_t) == PAQ_ENTRY_SIZE);

struct pakentry_t {
    char name[PAK_NAME];
    uint8_t offset[4];
    uint8_t length[4];

    uint32_t Offset() const;
    uint32_t Length() const;
};
static_assert(sizeof(pakentry_t) == PAK_ENTRY_SIZE);

// Decoded members larger than this are refused: a few stored bytes can describe an
// enormous member, and the show's largest asset is a small fraction of it.
inline constexpr int32_t PAQ_MEMBER_LIMIT = 256 << 20;

// The decoder's context: the hash of the last three bytes produced, x the newest. The
// encoder works out the same predictions, so both take it from here.
inline uint32_t PaqContextHash(uint32_t prev2, uint32_t prev1, uint32_t x) {
    return (prev2 * 15625u + prev1 * 27861u + x * 41679u) & 0xFFFFu;
}

// A member of a KPAQ archive, read (and decoded) whole into memory when it is opened and
// then served as a memory stream that owns the content.
class paq : public memfile {
  public:
    paq();
    ~paq() override;

    // Reads the header and directory of archive, which stays the caller's. 1 on success.
    int setArchive(binfile* archive);
    // A plain file of that name, else the last directory entry with the name's last
    // component in upper case. 0 when the stream is open on it, -1 otherwise.
    int openMember(const char* name);
    // Opens directory entry index directly, without looking for a plain file.
    int openEntry(int32_t index);

    int32_t EntryCount() const { return archiveValid ? entryCount : 0; }
    const paqentry_t* Entry(int32_t index) const;

  private:
    void releaseContent();
    void releaseDirectory();

    uint8_t header[8];
    paqentry_t* directory;
    int32_t archiveValid;
    uint8_t* storedData;
    binfile* archive;
    dosfile plainFile;
    int32_t entryCount;
};

// A PAK member (a window on the open "kw3.pak") or a plain file of the same name; the
// pakfile forwards to it and owns it.
class pakfile : public binfile {
  public:
    pakfile() = default;
    ~pakfile() override;
    int open(const char* name);

  private:
    binfile* inner = nullptr;
};

// Decodes one compressed KPAQ member of storedSize bytes into size bytes of content.
bool DecodeMember(const uint8_t* stored, int32_t storedSize, uint8_t* content, int32_t size);

extern dosfile paqArchiveFile;
extern int32_t paqPresent;
extern dosfile pakArchiveFile;
extern pakentry_t* pakDirectory;
extern int32_t pakDirectoryCount;

int LoadPakDirectory();
// The directory part of LoadPakDirectory, on an already open pakArchiveFile.
int ReadPakDirectory();
void OpenPaqArchive();
void FreePakDirectory();
void ClosePaqArchive();
binfile* OpenAsset(const char* name);
