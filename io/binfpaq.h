// The two archives and the one way to open an asset by name. A plain file of the asked
// name wins; then a member of the KPAQ archive "kw3.paq" (possibly compressed); then a
// member of the PAK archive "kw3.pak".
#pragma once

#include <cstdint>

#include "io/archiveformat.h"
#include "io/binfile.h"
#include "io/dosfile.h"
#include "io/memfile.h"

// Decoded members larger than this are refused: a few stored bytes can describe an
// enormous member, and the show's largest asset is a small fraction of it.
inline constexpr int32_t PAQ_MEMBER_LIMIT = 256 << 20;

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

    paqheader_t header;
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
