#include "io/binfpaq.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "base/errorlog.h"
#include "io/kpaq.h"
#include "io/subfile.h"

dosfile paqArchiveFile;
int32_t paqPresent = 0;
dosfile pakArchiveFile;
pakentry_t* pakDirectory = nullptr;
int32_t pakDirectoryCount = 0;

namespace {

constexpr const char* MODULE = "binfpaq";

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(const char* a, const char* b, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// The part after the last ":", then after the last "\", then after the last "/".
const char* LastComponent(const char* name) {
    for (const char sep : {':', '\\', '/'}) {
        if (const char* p = std::strrchr(name, sep)) name = p + 1;
    }
    return name;
}

}  // namespace

// --- paq -----------------------------------------------------------------------------------

paq::paq()
    : header{},
      directory(nullptr),
      archiveValid(0),
      storedData(nullptr),
      archive(nullptr),
      entryCount(0) {}

paq::~paq() {
    close();
    releaseContent();
    releaseDirectory();
}

void paq::releaseContent() {
    delete[] storedData;
    storedData = nullptr;
}

void paq::releaseDirectory() {
    delete[] directory;
    directory = nullptr;
    entryCount = 0;
    archiveValid = 0;
}

const paqentry_t* paq::Entry(int32_t index) const {
    if (!archiveValid || index < 0 || index >= entryCount) return nullptr;
    return &directory[index];
}

int paq::setArchive(binfile* newArchive) {
    close();
    releaseContent();
    releaseDirectory();
    archive = newArchive;
    if (!archive || archive->seek(0) != 0) {
        ReportError(ERR_WARNING, MODULE, "paq::setArchive: ERROR - archive file is not seekable");
        return 0;
    }
    if (archive->read(&header, PAQ_HEADER_SIZE) < PAQ_HEADER_SIZE) {
        ReportError(ERR_WARNING, MODULE, "paq::setArchive: ERROR - could not read archive header");
        return 0;
    }
    if (std::memcmp(header.signature, PAQ_SIGNATURE, sizeof PAQ_SIGNATURE) != 0) {
        ReportError(ERR_WARNING, MODULE,
                    "paq::setArchive: ERROR - file doesn't seem to be in PAQ format");
        return 0;
    }
    const uint32_t count = header.Count();
    // A directory longer than what follows the header cannot be read whole; asking for
    // memory for it first would let a damaged count allocate without bound.
    const int64_t room = int64_t{archive->control(CTL_LENGTH, nullptr, 0)} - PAQ_HEADER_SIZE;
    if (count == 0 || int64_t{count} * PAQ_ENTRY_SIZE > room) {
        ReportError(ERR_WARNING, MODULE,
                    "paq::setArchive: ERROR - couldn't read archive directory");
        return 0;
    }
    directory = new (std::nothrow) paqentry_t[count + 1];
    if (!directory) {
        ReportError(ERR_WARNING, MODULE,
                    "paq::setArchive: ERROR - couldn't allocate directory structures");
        return 0;
    }
    std::memset(directory, 0, sizeof(paqentry_t) * (count + 1));
    const int32_t bytes = static_cast<int32_t>(count) * PAQ_ENTRY_SIZE;
    if (archive->read(directory, bytes) < bytes) {
        releaseDirectory();
        ReportError(ERR_WARNING, MODULE,
                    "paq::setArchive: ERROR - couldn't read archive directory");
        return 0;
    }
    entryCount = static_cast<int32_t>(count);
    archiveValid = 1;
    return 1;
}

int paq::openMember(const char* name) {
    close();
    releaseContent();
    if (!name) return -1;
    if (plainFile.open(name, 2) == 0) {
        const int32_t size = plainFile.control(CTL_LENGTH, nullptr, 0);
        auto* content = new (std::nothrow) uint8_t[size > 0 ? size : 1];
        if (!content) {
            plainFile.close();
            return -1;
        }
        // A file that delivers less than its length is served as far as it went.
        const int32_t got = plainFile.read(content, size);
        plainFile.close();
        return adopt(content, got);
    }
    if (!archiveValid) {
        ReportError(ERR_FAILURE, MODULE, "file %s not found!", name);
        return -1;
    }
    char wanted[PAQ_NAME + 1] = {};
    const char* last = LastComponent(name);
    // Only the first 13 bytes take part in the comparison.
    for (int i = 0; i < PAQ_NAME && last[i]; ++i) wanted[i] = Upper(last[i]);
    for (int32_t i = entryCount - 1; i >= 0; --i) {
        if (std::strncmp(directory[i].name, wanted, PAQ_NAME) == 0) return openEntry(i);
    }
    return -1;
}

int paq::openEntry(int32_t index) {
    close();
    releaseContent();
    const paqentry_t* entry = Entry(index);
    if (!entry || !archive) return -1;
    const bool compressed = (entry->flags & PAQ_COMPRESSED) != 0;
    const uint32_t offset = entry->Offset();
    const uint32_t storedSize = entry->StoredSize();
    const uint32_t size = entry->Size();
    const int64_t archiveLength = archive->control(CTL_LENGTH, nullptr, 0);
    // Stored bytes that lie past the end of the archive, or a content too large to
    // address, cannot be served whole.
    if (offset > archiveLength || storedSize > archiveLength - offset ||
        (compressed && size > static_cast<uint32_t>(PAQ_MEMBER_LIMIT))) {
        ReportError(ERR_FAILURE, MODULE, "failed. just FAILED.");
        return -1;
    }
    storedData = new (std::nothrow) uint8_t[storedSize > 0 ? storedSize : 1];
    if (!storedData) return -1;
    const int32_t want = static_cast<int32_t>(storedSize);
    if (archive->seek(static_cast<int32_t>(offset)) != static_cast<int32_t>(offset) ||
        archive->read(storedData, want) != want) {
        releaseContent();
        ReportError(ERR_FAILURE, MODULE, "failed. just FAILED.");
        return -1;
    }
    if (compressed) {
        const int32_t contentSize = static_cast<int32_t>(size);
        auto* content = new (std::nothrow) uint8_t[contentSize > 0 ? contentSize : 1];
        const bool decoded = content && DecodeMember(storedData, want, content, contentSize);
        delete[] storedData;
        storedData = nullptr;
        if (!decoded) {
            delete[] content;
            ReportError(ERR_FAILURE, MODULE, "failed. just FAILED.");
            return -1;
        }
        return adopt(content, contentSize);
    }
    auto* content = storedData;
    storedData = nullptr;
    // An entry claiming more content than it stores is served with what it stores.
    return adopt(content, static_cast<int32_t>(size < storedSize ? size : storedSize));
}

// --- pakfile ---------------------------------------------------------------------------------

pakfile::~pakfile() {
    close();
}

int pakfile::open(const char* name) {
    close();
    inner = nullptr;
    if (!name) return -1;
    auto* plain = new (std::nothrow) dosfile;
    if (!plain) return -1;
    if (plain->open(name, 2) == 0) {
        inner = plain;
    } else {
        delete plain;
        const pakentry_t* found = nullptr;
        for (int32_t i = 0; i < pakDirectoryCount && !found; ++i) {
            if (SameIgnoringCase(pakDirectory[i].name, name, PAK_NAME)) found = &pakDirectory[i];
        }
        if (!found) return -1;
        auto* window = new (std::nothrow) subfile;
        if (!window) return -1;
        const uint32_t offset = found->Offset();
        const uint32_t length = found->Length();
        // Values beyond the 32-bit positions lie past any archive; the window shrinks to
        // nothing there.
        const int32_t o = offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(offset);
        const int32_t l = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
        if (window->open(&pakArchiveFile, o, l) != 0) {
            delete window;
            return -1;
        }
        inner = window;
    }
    forwardTo(inner, 1, 0, -1, -1, -1);
    return 0;
}

// --- the archives of the run -------------------------------------------------------------

int ReadPakDirectory() {
    delete[] pakDirectory;
    pakDirectory = nullptr;
    pakDirectoryCount = 0;
    if (pakArchiveFile.seek(0) != 0 || pakArchiveFile.getU32() != GetLE32(PAK_SIGNATURE)) return 0;
    const uint32_t offset = pakArchiveFile.getU32();
    const uint32_t size = pakArchiveFile.getU32();
    int32_t count = static_cast<int32_t>(size) / PAK_ENTRY_SIZE;
    if (count < 0) return 0;
    // Entries past the end of the file would be dropped after reading anyway; leaving
    // them out before allocating keeps a damaged size from asking for gigabytes.
    const int64_t length = pakArchiveFile.control(CTL_LENGTH, nullptr, 0);
    const int64_t room = offset > length ? 0 : (length - offset) / PAK_ENTRY_SIZE;
    if (count > room) count = static_cast<int32_t>(room);
    pakDirectory = new (std::nothrow) pakentry_t[count > 0 ? count : 1];
    if (!pakDirectory) return 0;
    if (count > 0) {
        pakArchiveFile.seek(static_cast<int32_t>(offset));
        const int32_t got = pakArchiveFile.read(pakDirectory, count * PAK_ENTRY_SIZE);
        count = got / PAK_ENTRY_SIZE;
    }
    for (int32_t i = 0; i < count; ++i) {
        for (char& c : pakDirectory[i].name) {
            if (c == '/') c = '\\';
        }
    }
    pakDirectoryCount = count;
    return 1;
}

namespace {

// A whole PAK archive: its directory lies within the file, in whole entries, and so does
// every member. One cut short (a broken download, a full disk) or with a damaged
// directory counts as missing, so that the log says so at once instead of each member
// failing on its own later.
bool PakArchiveWhole() {
    const int64_t length = pakArchiveFile.control(CTL_LENGTH, nullptr, 0);
    if (pakArchiveFile.seek(4) != 4) return false;
    const uint64_t offset = pakArchiveFile.getU32();
    const uint64_t size = pakArchiveFile.getU32();
    if (size % PAK_ENTRY_SIZE != 0 || offset + size > static_cast<uint64_t>(length)) return false;
    for (int32_t i = 0; i < pakDirectoryCount; ++i) {
        const uint64_t end = uint64_t{pakDirectory[i].Offset()} + pakDirectory[i].Length();
        if (end > static_cast<uint64_t>(length)) return false;
    }
    return true;
}

// The same for a KPAQ archive: the signature, a directory within the file and every
// member's stored bytes within it.
bool PaqArchiveWhole() {
    const int64_t length = paqArchiveFile.control(CTL_LENGTH, nullptr, 0);
    uint8_t header[8];
    if (paqArchiveFile.seek(0) != 0 || paqArchiveFile.read(header, 8) != 8 ||
        std::memcmp(header, "KPAQ", 4) != 0)
        return false;
    const uint32_t count = GetLE32(header + 4);
    if (8 + int64_t{count} * PAQ_ENTRY_SIZE > length) return false;
    for (uint32_t i = 0; i < count; ++i) {
        paqentry_t entry;
        if (paqArchiveFile.read(&entry, PAQ_ENTRY_SIZE) != PAQ_ENTRY_SIZE) return false;
        if (uint64_t{entry.Offset()} + entry.StoredSize() > static_cast<uint64_t>(length))
            return false;
    }
    return true;
}

}  // namespace

int LoadPakDirectory() {
    delete[] pakDirectory;
    pakDirectory = nullptr;
    pakDirectoryCount = 0;
    if (pakArchiveFile.open("kw3.pak", 2) != 0) return 0;
    if (!ReadPakDirectory() || !PakArchiveWhole()) {
        FreePakDirectory();
        return 0;
    }
    return 1;
}

void OpenPaqArchive() {
    if (paqArchiveFile.open("kw3.paq", 2) != 0 || !PaqArchiveWhole()) {
        paqArchiveFile.close();
        paqPresent = 0;
        ReportError(ERR_WARNING, "main", "kw3.paq is missing or corrupted!");
        return;
    }
    paqPresent = 1;
}

void FreePakDirectory() {
    delete[] pakDirectory;
    pakDirectory = nullptr;
    pakDirectoryCount = 0;
    pakArchiveFile.close();
}

void ClosePaqArchive() {
    paqArchiveFile.close();
}

binfile* OpenAsset(const char* name) {
    if (paqPresent == 1) {
        paq* member = new (std::nothrow) paq;
        if (!member) return nullptr;
        member->setArchive(&paqArchiveFile);
        if (member->openMember(name) == 0) return member;
        delete member;
    }
    pakfile* member = new (std::nothrow) pakfile;
    if (!member) return nullptr;
    if (member->open(name) == 0) return member;
    delete member;
    return nullptr;
}
