// kw3pack: create, list, extract and verify KPAQ (.paq) and PAK (.pak) archives, and build
// a report folder into the show's two archives.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "common/toolargs.h"
#include "io/binfpaq.h"
#include "io/dosfile.h"
#include "io/subfile.h"
#include "kpaq/archivewriter.h"
#include "kpaq/paqencoder.h"
#include "reportbuild/build.h"

namespace fs = std::filesystem;

namespace {

constexpr int EXIT_CHECK = 1;
constexpr int EXIT_USAGE = TOOL_EXIT_USAGE;
// Names shorter than their fields, so that each ends in a zero byte.
constexpr size_t KPAQ_NAME_MAX = PAQ_NAME - 1;
constexpr size_t PAK_NAME_MAX = PAK_NAME - 1;

const char* const USAGE =
    "usage: kw3pack create OUT.paq|OUT.pak FILE...\n"
    "       kw3pack list ARCHIVE\n"
    "       kw3pack extract ARCHIVE DIR\n"
    "       kw3pack verify ARCHIVE\n"
    "       kw3pack build FOLDER OUTDIR\n"
    "       kw3pack --help | --version\n"
    "\n"
    "The archive format follows the extension: .paq is KPAQ (members compressed where that\n"
    "makes them smaller, names in upper case, at most 12 characters), .pak is PAK (stored,\n"
    "names as given, at most 55 bytes). Members are named after the files' last path\n"
    "components. verify checks the directory and decodes every member. extract never\n"
    "writes through a symbolic link and keeps, of members with the same name, the one the\n"
    "show reads. build turns a report folder (FOLDER/report.toml, its photographs and\n"
    "modules) into OUTDIR/kw3.pak and OUTDIR/kw3.paq, both or neither; see kw3pack(1).\n"
    "Use -- before file names that start with '-'.\n"
    "Exit status: 0 success, 1 a failed check or a file that cannot be read or written,\n"
    "2 bad usage.\n";

enum class format_t { KPAQ, PAK, NONE };

format_t FormatOf(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (ext == ".paq") return format_t::KPAQ;
    if (ext == ".pak") return format_t::PAK;
    return format_t::NONE;
}

// Names from a damaged archive may hold any byte; the terminal gets them escaped.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

int Fail(const std::string& file, const std::string& what, int status = EXIT_CHECK) {
    std::fprintf(stderr, "kw3pack: %s: %s\n", Printable(file).c_str(), what.c_str());
    return status;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t w = ::write(fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

// An archive written to a file; false with errno set.
class filesink_t : public archivesink {
  public:
    explicit filesink_t(int fd) : fd(fd) {}
    bool write(const void* data, size_t size) override { return WriteAll(fd, data, size); }
    // Leaves the file position where it was.
    bool writeAt(uint64_t at, const void* data, size_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t w = ::pwrite(fd, p, size, static_cast<off_t>(at));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = EIO;
                return false;
            }
            p += w;
            at += static_cast<uint64_t>(w);
            size -= static_cast<size_t>(w);
        }
        return true;
    }

  private:
    int fd;
};

// Reads up to size bytes; fewer only at the end of the file.
ssize_t ReadFull(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, p + got, size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

std::string Errno() {
    return std::strerror(errno);
}

// --- files that appear whole or not at all ---------------------------------------------------

// A temporary file that still has a name on disk, removed when a signal ends the process.
volatile sig_atomic_t tempArmed = 0;
int tempDirFd = -1;
char tempName[512];

void RemoveTempAndDie(int signal) {
    if (tempArmed) ::unlinkat(tempDirFd, tempName, 0);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void HandleSignals() {
    // A signal the caller has set to be ignored stays ignored: the write then fails
    // and is reported like any other.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
        if (std::signal(s, RemoveTempAndDie) == SIG_IGN) std::signal(s, SIG_IGN);
    }
}

void ArmTemp(int dirfd, const std::string& name) {
    tempArmed = 0;
    tempDirFd = dirfd;
    std::snprintf(tempName, sizeof tempName, "%s", name.c_str());
    tempArmed = 1;
}

void DisarmTemp() {
    tempArmed = 0;
}

// The file is written without a name (or under a hidden temporary one where the file
// system cannot do that) and takes its real name only once it is complete, so a failure
// or an interruption leaves the old file or none, never a cut-short one. The final name
// is replaced, never followed, when it is a symbolic link.
class outfile_t {
  public:
    ~outfile_t() { Abandon(); }

    // False with errno set.
    bool Open(int dirfd, const std::string& name) {
        dir = dirfd;
        final = name;
        fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) return true;
        temp = FreshName();
        ArmTemp(dir, temp);
        fd =
            ::openat(dir, temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            DisarmTemp();
            temp.clear();
            errno = err;
            return false;
        }
        return true;
    }

    int Fd() const { return fd; }

    // False with errno set; the file is then gone.
    bool Commit(bool sync) {
        bool ok = !sync || ::fsync(fd) == 0;
        if (ok && temp.empty()) {
            temp = FreshName();
            ArmTemp(dir, temp);
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            ok = ::linkat(AT_FDCWD, self.c_str(), dir, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                 ::linkat(fd, "", dir, temp.c_str(), AT_EMPTY_PATH) == 0;
            if (!ok) {
                DisarmTemp();
                temp.clear();
            }
        }
        int err = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        fd = -1;
        if (ok && ::renameat(dir, temp.c_str(), dir, final.c_str()) != 0) {
            ok = false;
            err = errno;
        }
        if (ok) {
            temp.clear();
            DisarmTemp();
        }
        Abandon();
        errno = err;
        return ok;
    }

    void Abandon() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temp.empty()) ::unlinkat(dir, temp.c_str(), 0);
        temp.clear();
        DisarmTemp();
    }

  private:
    // The final name is cut where the whole would not fit in a name of the folder's file
    // system: a final name near the limit must not make its temporary one too long.
    std::string FreshName() {
        static unsigned counter = 0;
        const std::string tail =
            ".kw3pack-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const long limit = ::fpathconf(dir, _PC_NAME_MAX);
        const size_t max = limit > 0 ? static_cast<size_t>(limit) : size_t{NAME_MAX};
        const size_t room = max > tail.size() + 1 ? max - tail.size() - 1 : 0;
        return "." + final.substr(0, room) + tail;
    }

    int dir = AT_FDCWD;
    int fd = -1;
    std::string final;
    std::string temp;
};

// A progress line once packing has taken more than a second, rewritten in place. Only a
// terminal shows it: in a log file or a pipe each rewrite would be a line of its own.
class progress_t {
  public:
    void Show(size_t done, size_t total, const std::string& name) {
        if (!terminal || std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) return;
        std::fprintf(stderr, "\rkw3pack: packing %zu/%zu %-40.40s", done, total, name.c_str());
        shown = true;
    }
    ~progress_t() {
        if (shown) std::fprintf(stderr, "\n");
    }

  private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool terminal = ::isatty(STDERR_FILENO) == 1;
    bool shown = false;
};

// --- create ---------------------------------------------------------------------------------

struct input_t {
    std::string path;
    std::string name;
};

// An input file, open and checked to be a regular file of a size an archive can hold.
class infile_t {
  public:
    ~infile_t() {
        if (fd >= 0) ::close(fd);
    }
    // Empty text on success, else what went wrong; usage is set for mistakes of the caller.
    std::string Open(const std::string& path, bool& usage) {
        usage = false;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            usage = true;
            return "is a folder; give the files to pack, not the folder";
        }
        // Opened without waiting: a FIFO would otherwise block the open until a writer
        // came, and is refused below like any other file that is not regular.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return "cannot be read: " + Errno();
        if (::fstat(fd, &st) != 0) return "cannot be read: " + Errno();
        if (!S_ISREG(st.st_mode)) {
            usage = true;
            return "is not a regular file";
        }
        if (const int fl = ::fcntl(fd, F_GETFL);
            fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0)
            return "cannot be read: " + Errno();
        if (st.st_size > INT32_MAX) return "larger than 2 GB; an archive cannot hold it";
        size = static_cast<uint64_t>(st.st_size);
        return {};
    }
    int fd = -1;
    uint64_t size = 0;
};

std::string CheckName(format_t format, input_t& in, const std::vector<input_t>& earlier) {
    if (in.name.empty() || in.name == "." || in.name == "..") return "not a file name";
    if (format == format_t::KPAQ) {
        if (in.name.size() > KPAQ_NAME_MAX)
            return "name longer than 12 characters; KPAQ members cannot hold it";
        // The reader looks members up by the part after the last ":" or "\".
        if (in.name.find_first_of(":\\") != std::string::npos)
            return "a KPAQ member name cannot contain \":\" or \"\\\"";
        std::transform(in.name.begin(), in.name.end(), in.name.begin(),
                       [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; });
    } else if (in.name.size() > PAK_NAME_MAX) {
        return "name longer than 55 bytes; PAK members cannot hold it";
    }
    for (const input_t& other : earlier) {
        // The reader serves only one of two equal names; the other would be lost.
        const bool same = format == format_t::KPAQ
                              ? other.name == in.name
                              : strcasecmp(other.name.c_str(), in.name.c_str()) == 0;
        if (same) return "same member name as " + Printable(other.path);
    }
    return {};
}

// True when path names the file out already is ("kw3pack create kw3.pak *" in the folder
// of an earlier kw3.pak): packing it would put the old archive inside the new one.
bool IsOwnOutput(const std::string& out, const std::string& path) {
    struct stat a {
    }, b{};
    return ::stat(out.c_str(), &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

int Create(const std::string& out, const std::vector<std::string>& files) {
    const format_t format = FormatOf(out);
    if (format == format_t::NONE)
        return Fail(out, "the archive must end in .paq or .pak", EXIT_USAGE);
    std::vector<input_t> inputs;
    for (const std::string& path : files) {
        if (IsOwnOutput(out, path))
            return Fail(path, "is the archive being made; it cannot pack itself", EXIT_USAGE);
        input_t in{path, fs::path(path).filename().string()};
        if (std::string e = CheckName(format, in, inputs); !e.empty())
            return Fail(path, e, EXIT_USAGE);
        bool usage = false;
        infile_t probe;
        if (std::string e = probe.Open(path, usage); !e.empty())
            return Fail(path, e, usage ? EXIT_USAGE : EXIT_CHECK);
        inputs.push_back(std::move(in));
    }

    const fs::path target(out);
    struct stat st {};
    if (::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return Fail(out, "is a folder; give the archive's file name", EXIT_USAGE);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const int dirfd = ::open(dir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (dirfd < 0) return Fail(out, "cannot be written in " + dir.string() + ": " + Errno());
    HandleSignals();
    outfile_t file;
    if (!file.Open(dirfd, target.filename().string())) {
        const std::string e = Errno();
        ::close(dirfd);
        return Fail(out, "cannot create a file beside it: " + e);
    }
    const int fd = file.Fd();
    // A member that cannot be read ends the run without an archive.
    const auto giveUp = [&](const std::string& path, const std::string& why, int status) {
        file.Abandon();
        ::close(dirfd);
        return Fail(path, why, status);
    };
    // Members are written one at a time; the writer fills in what describes them, whose
    // sizes are known only afterwards, at the end.
    std::string failure;
    progress_t progress;
    filesink_t sink(fd);
    if (format == format_t::KPAQ) {
        paqwriter writer(sink);
        if (!writer.begin(static_cast<uint32_t>(inputs.size())))
            failure = "cannot be written: " + Errno();
        std::vector<uint8_t> content, coded;
        for (size_t i = 0; i < inputs.size() && failure.empty(); ++i) {
            progress.Show(i + 1, inputs.size(), inputs[i].name);
            infile_t in;
            bool usage = false;
            if (std::string e = in.Open(inputs[i].path, usage); !e.empty())
                return giveUp(inputs[i].path, e, usage ? EXIT_USAGE : EXIT_CHECK);
            content.resize(in.size);
            if (ReadFull(in.fd, content.data(), content.size()) !=
                static_cast<ssize_t>(content.size())) {
                return giveUp(inputs[i].path, "cannot be read whole: it changed or failed",
                              EXIT_CHECK);
            }
            // The show refuses to decode members above its limit, so such a member is
            // stored as it is: it then reads back like any other.
            coded.clear();
            const bool packed =
                content.size() <= static_cast<size_t>(PAQ_MEMBER_LIMIT) &&
                EncodeMember(content.data(), static_cast<int32_t>(content.size()), coded);
            const std::vector<uint8_t>& stored = packed ? coded : content;
            if (writer.size() + stored.size() > static_cast<uint64_t>(INT32_MAX)) {
                failure = "archive would be larger than 2 GB";
                break;
            }
            if (!writer.add(inputs[i].name, packed ? PAQ_COMPRESSED : 0, stored.data(),
                            static_cast<uint32_t>(stored.size()),
                            static_cast<uint32_t>(content.size()))) {
                failure = "cannot be written: " + Errno();
            }
        }
        if (failure.empty() && !writer.finish()) failure = "cannot be written: " + Errno();
    } else {
        pakwriter writer(sink);
        if (!writer.begin()) failure = "cannot be written: " + Errno();
        std::vector<uint8_t> chunk(1 << 20);
        for (size_t i = 0; i < inputs.size() && failure.empty(); ++i) {
            progress.Show(i + 1, inputs.size(), inputs[i].name);
            infile_t in;
            bool usage = false;
            if (std::string e = in.Open(inputs[i].path, usage); !e.empty())
                return giveUp(inputs[i].path, e, usage ? EXIT_USAGE : EXIT_CHECK);
            if (writer.size() + in.size + PAK_ENTRY_SIZE * inputs.size() >
                static_cast<uint64_t>(INT32_MAX)) {
                failure = "archive would be larger than 2 GB";
                break;
            }
            writer.add(inputs[i].name, static_cast<uint32_t>(in.size));
            uint64_t left = in.size;
            while (left > 0 && failure.empty()) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
                if (ReadFull(in.fd, chunk.data(), want) != static_cast<ssize_t>(want)) {
                    return giveUp(inputs[i].path, "cannot be read whole: it changed or failed",
                                  EXIT_CHECK);
                }
                if (!writer.append(chunk.data(), want)) failure = "cannot be written: " + Errno();
                left -= want;
            }
        }
        if (failure.empty() && !writer.finish()) failure = "cannot be written: " + Errno();
    }
    if (failure.empty() && !file.Commit(true)) failure = "cannot be written: " + Errno();
    file.Abandon();
    ::close(dirfd);
    if (!failure.empty()) return Fail(out, failure);
    return 0;
}

// --- reading archives through the program's own reader --------------------------------------

struct member_t {
    std::string name;
    uint32_t size = 0;
    uint32_t stored = 0;
    bool compressed = false;
    uint32_t offset = 0;
};

// The archive stays open in the globals the program uses for it.
class reader_t {
  public:
    ~reader_t() {
        member.close();
        paqArchiveFile.close();
        FreePakDirectory();
    }

    // Empty text on success, else what went wrong; usage is set for mistakes of the caller.
    std::string Open(const std::string& path, bool& usage) {
        usage = false;
        format = FormatOf(path);
        if (format == format_t::NONE) {
            usage = true;
            return "the archive must end in .paq or .pak";
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return "cannot be opened: " + Errno();
        if (S_ISDIR(st.st_mode)) {
            usage = true;
            return "is a folder, not an archive";
        }
        if (!S_ISREG(st.st_mode)) return "is not a regular file";
        dosfile& file = format == format_t::KPAQ ? paqArchiveFile : pakArchiveFile;
        if (file.open(path.c_str(), 2) != 0) return "cannot be opened: " + Errno();
        length = file.control(CTL_LENGTH, nullptr, 0);
        if (format == format_t::KPAQ) {
            if (!member.setArchive(&paqArchiveFile)) return LastLogMessage();
            for (int32_t i = 0; i < member.EntryCount(); ++i) {
                const paqentry_t* e = member.Entry(i);
                member_t m;
                m.name.assign(e->name, strnlen(e->name, PAQ_NAME));
                m.size = e->Size();
                m.stored = e->StoredSize();
                m.compressed = (e->flags & PAQ_COMPRESSED) != 0;
                m.offset = e->Offset();
                members.push_back(m);
            }
        } else {
            if (!ReadPakDirectory()) return "not a PAK archive";
            for (int32_t i = 0; i < pakDirectoryCount; ++i) {
                const pakentry_t& e = pakDirectory[i];
                member_t m;
                m.name.assign(e.name, strnlen(e.name, PAK_NAME));
                m.size = m.stored = e.Length();
                m.offset = e.Offset();
                members.push_back(m);
            }
        }
        return {};
    }

    // Reads member index whole; false when it cannot be served or delivers another size.
    bool Read(size_t index, std::vector<uint8_t>& out) {
        out.clear();
        binfile* stream = nullptr;
        subfile window;
        if (format == format_t::KPAQ) {
            if (member.openEntry(static_cast<int32_t>(index)) != 0) return false;
            stream = &member;
        } else {
            const member_t& m = members[index];
            if (m.offset > INT32_MAX || m.size > INT32_MAX) return false;
            if (window.open(&pakArchiveFile, static_cast<int32_t>(m.offset),
                            static_cast<int32_t>(m.size)) != 0) {
                return false;
            }
            stream = &window;
        }
        const int32_t size = stream->control(CTL_LENGTH, nullptr, 0);
        out.resize(static_cast<size_t>(size));
        const int32_t got = size > 0 ? stream->read(out.data(), size) : 0;
        stream->close();
        return got == size && static_cast<uint32_t>(size) == members[index].size;
    }

    format_t format = format_t::NONE;
    std::vector<member_t> members;
    int64_t length = 0;

  private:
    static std::string LastLogMessage() {
        const int n = ErrorLogCount();
        return n ? ErrorLogEntry(n - 1).message : "not a KPAQ archive";
    }
    paq member;
};

int OpenOrFail(reader_t& reader, const std::string& path) {
    bool usage = false;
    if (std::string e = reader.Open(path, usage); !e.empty())
        return Fail(path, e, usage ? EXIT_USAGE : EXIT_CHECK);
    return 0;
}

int List(const std::string& path) {
    reader_t reader;
    if (int status = OpenOrFail(reader, path)) return status;
    for (const member_t& m : reader.members) {
        const std::string name = Printable(m.name);
        if (reader.format == format_t::KPAQ) {
            std::printf("%-12s %10u %10u %s\n", name.c_str(), m.size, m.stored,
                        m.compressed ? "packed" : "stored");
        } else {
            std::printf("%-55s %10u\n", name.c_str(), m.size);
        }
    }
    return 0;
}

// What the reader forgives in a PAK directory (a size that is no whole number of entries,
// entries past the end of the file, which it drops) is a damaged archive all the same.
// The header is read again from the archive the reader holds open.
std::string CheckPakDirectory(int64_t length) {
    if (length < PAK_HEADER_SIZE) return "shorter than a PAK header";
    pakheader_t header{};
    pakArchiveFile.seek(0);
    pakArchiveFile.read(&header, sizeof header);
    const uint64_t offset = header.DirectoryOffset();
    const uint64_t size = header.DirectorySize();
    if (size % PAK_ENTRY_SIZE != 0) {
        return "directory of " + std::to_string(size) + " bytes is not a whole number of " +
               std::to_string(PAK_ENTRY_SIZE) + "-byte entries";
    }
    if (offset < PAK_HEADER_SIZE || offset + size > static_cast<uint64_t>(length)) {
        return "directory at " + std::to_string(offset) + ", " + std::to_string(size) +
               " bytes, does not lie within the file of " + std::to_string(length) + " bytes";
    }
    return {};
}

// The tracker format a member's name promises and the one its content holds. The show
// picks the player by the name alone, so a song in another format plays as silence.
enum class module_t { NONE, MOD, S3M, XM, IT };

const char* ModuleName(module_t m) {
    switch (m) {
        case module_t::MOD: return "MOD";
        case module_t::S3M: return "S3M";
        case module_t::XM: return "XM";
        case module_t::IT: return "IT";
        default: return "no known";
    }
}

module_t ModuleOfName(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (ext == ".MOD") return module_t::MOD;
    if (ext == ".S3M") return module_t::S3M;
    if (ext == ".XM") return module_t::XM;
    if (ext == ".IT") return module_t::IT;
    return module_t::NONE;
}

module_t ModuleOfContent(const std::vector<uint8_t>& c) {
    const auto at = [&](size_t offset, const char* tag) {
        const size_t n = std::strlen(tag);
        return c.size() >= offset + n && std::memcmp(c.data() + offset, tag, n) == 0;
    };
    if (at(0, "Extended Module: ")) return module_t::XM;
    if (at(0, "IMPM")) return module_t::IT;
    if (at(44, "SCRM")) return module_t::S3M;
    if (c.size() >= 1084) {
        const std::string tag(reinterpret_cast<const char*>(c.data()) + 1080, 4);
        static const char* const known[] = {"M.K.", "M!K!", "M&K!", "FLT4", "FLT8",
                                            "CD81", "OKTA", "OCTA", "N.T."};
        for (const char* k : known) {
            if (tag == k) return module_t::MOD;
        }
        const bool digits2 = std::isdigit(static_cast<unsigned char>(tag[0])) &&
                             std::isdigit(static_cast<unsigned char>(tag[1]));
        if ((std::isdigit(static_cast<unsigned char>(tag[0])) && tag.compare(1, 3, "CHN") == 0) ||
            (digits2 && (tag.compare(2, 2, "CH") == 0 || tag.compare(2, 2, "CN") == 0)))
            return module_t::MOD;
    }
    return module_t::NONE;
}

// Empty when the member is no song or its content is the format its name says. A MOD of
// the oldest kind (15 samples) has no signature, so only a content of another known
// format is a mismatch there.
std::string CheckModule(const std::string& name, const std::vector<uint8_t>& content) {
    const module_t named = ModuleOfName(name);
    if (named == module_t::NONE) return {};
    const module_t found = ModuleOfContent(content);
    if (found == named || (named == module_t::MOD && found == module_t::NONE)) return {};
    return std::string("is named as ") + ModuleName(named) + " but holds " +
           (found == module_t::NONE ? std::string("no known module format")
                                    : std::string(ModuleName(found)));
}

int Verify(const std::string& path) {
    reader_t reader;
    if (int status = OpenOrFail(reader, path)) return status;
    int status = 0;
    if (reader.format == format_t::PAK) {
        if (std::string e = CheckPakDirectory(reader.length); !e.empty()) status = Fail(path, e);
    }
    std::vector<uint8_t> content;
    for (size_t i = 0; i < reader.members.size(); ++i) {
        const member_t& m = reader.members[i];
        if (uint64_t{m.offset} + m.stored > static_cast<uint64_t>(reader.length)) {
            status = Fail(path, "member " + Printable(m.name) + " lies past the end of the file");
        } else if (!reader.Read(i, content)) {
            status = Fail(path, "member " + Printable(m.name) + " does not read back at " +
                                    std::to_string(m.size) + " bytes");
        } else if (std::string e = CheckModule(m.name, content); !e.empty()) {
            status = Fail(path, "member " + Printable(m.name) + " " + e);
        }
    }
    return status;
}

// --- extract --------------------------------------------------------------------------------

// A member's name as folders and a file inside the extraction directory; empty with the
// reason set when the name cannot be one.
std::vector<std::string> SafeParts(const std::string& name, std::string& why,
                                   const std::string& dir) {
    std::vector<std::string> parts;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            why = "has control bytes in its name; skipped";
            return {};
        }
    }
    if (name.empty()) {
        why = "has an empty name; skipped";
        return {};
    }
    if (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) {
        why = "has an absolute name; it would be written outside " + dir + "; skipped";
        return {};
    }
    size_t start = 0;
    while (true) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") {
            why = "would be written outside " + dir + "; skipped";
            return {};
        }
        if (part.empty() || part == ".") {
            why = "has an empty or \".\" part in its name; skipped";
            return {};
        }
        parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// The folder of a member below dirfd, made where missing. Never follows a symbolic link,
// so nothing can be sent outside the extraction directory. -1 with why set on failure.
int OpenParents(int dirfd, const std::vector<std::string>& parts, std::string& why) {
    int fd = ::dup(dirfd);
    std::string walked;
    for (size_t i = 0; i + 1 < parts.size() && fd >= 0; ++i) {
        walked += (walked.empty() ? "" : "/") + parts[i];
        int next = ::openat(fd, parts[i].c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
                why = "folder " + walked + " cannot be made: " + Errno();
                ::close(fd);
                return -1;
            }
            next = ::openat(fd, parts[i].c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
        }
        if (next < 0) {
            struct stat st {};
            const bool link = ::fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(st.st_mode);
            why = link ? "folder " + walked + " is a symbolic link, which is not followed"
                       : "folder " + walked + " cannot be opened: " + Errno();
            ::close(fd);
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Whether the show's KPAQ reader can find the member at all: it upper-cases the name it is
// asked for, drops any path in front of it, and compares the rest exactly.
bool KpaqReadable(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || c == ':' || c == '\\' || c == '/';
    });
}

// Of members whose names differ only in case (one file in a folder the show reads, where
// every open ignores case), the one the show serves: PAK looks names up regardless of case
// and takes the first match, KPAQ takes the last entry of the exact upper-case name. A
// KPAQ name the show cannot find loses to one it can; where it can find none, the last.
std::vector<bool> ServedMembers(const reader_t& reader, const std::string& path) {
    std::vector<bool> served(reader.members.size(), false);
    std::map<std::string, std::vector<size_t>> groups;
    std::vector<std::string> order;
    for (size_t i = 0; i < reader.members.size(); ++i) {
        std::string key = reader.members[i].name;
        for (char& c : key) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (c == '/') c = '\\';
        }
        std::vector<size_t>& group = groups[key];
        if (group.empty()) order.push_back(key);
        group.push_back(i);
    }
    for (const std::string& key : order) {
        const std::vector<size_t>& group = groups[key];
        size_t chosen = group.front();
        const char* which = "the first, which the show reads";
        if (reader.format == format_t::KPAQ) {
            chosen = group.back();
            which = "the last, which the show reads";
            const auto readable = std::find_if(group.rbegin(), group.rend(), [&](size_t i) {
                return KpaqReadable(reader.members[i].name);
            });
            if (readable == group.rend()) {
                which = "the last; the show reads none of them";
            } else if (*readable != group.back()) {
                chosen = *readable;
                which = "the last in upper case, which the show reads";
            }
        }
        served[chosen] = true;
        if (group.size() == 1) continue;
        std::fprintf(stderr,
                     "kw3pack: %s: member \"%s\" appears more than once (case ignored); "
                     "extracting %s\n",
                     Printable(path).c_str(), Printable(reader.members[chosen].name).c_str(),
                     which);
    }
    return served;
}

int Extract(const std::string& path, const std::string& dir) {
    reader_t reader;
    if (int status = OpenOrFail(reader, path)) return status;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return Fail(dir, "is not a folder", EXIT_USAGE);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Fail(dir, "cannot be created: " + ec.message());
    const int dirfd = ::open(dir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (dirfd < 0) return Fail(dir, "cannot be opened: " + Errno());
    HandleSignals();
    const std::vector<bool> served = ServedMembers(reader, path);
    int status = 0;
    std::vector<uint8_t> content;
    for (size_t i = 0; i < reader.members.size(); ++i) {
        if (!served[i]) continue;
        const std::string& name = reader.members[i].name;
        const std::string shown = "member \"" + Printable(name) + "\" ";
        std::string why;
        const std::vector<std::string> parts = SafeParts(name, why, dir);
        if (parts.empty()) {
            status = Fail(path, shown + why);
            continue;
        }
        if (!reader.Read(i, content)) {
            status = Fail(path, shown + "does not read back; skipped");
            continue;
        }
        const int parent = OpenParents(dirfd, parts, why);
        if (parent < 0) {
            status = Fail(path, shown + "not written: " + why);
            continue;
        }
        outfile_t out;
        bool ok = out.Open(parent, parts.back()) &&
                  WriteAll(out.Fd(), content.data(), content.size()) && out.Commit(false);
        if (!ok) {
            const std::string e = Errno();
            out.Abandon();
            status = Fail((fs::path(dir) / Printable(name)).string(), "cannot be written: " + e);
        }
        ::close(parent);
    }
    ::close(dirfd);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const toolargs_t args = ParseToolArgs(argc, argv, "kw3pack", USAGE);
    if (args.status >= 0) return args.status;
    const std::vector<std::string>& a = args.operands;
    if (a.size() >= 3 && a[0] == "create") {
        return Create(a[1], std::vector<std::string>(a.begin() + 2, a.end()));
    }
    if (a.size() == 2 && a[0] == "list") return List(a[1]);
    if (a.size() == 2 && a[0] == "verify") return Verify(a[1]);
    if (a.size() == 3 && a[0] == "extract") return Extract(a[1], a[2]);
    if (a.size() == 3 && a[0] == "build") {
        std::string error;
        if (BuildReport(a[1], a[2], error)) return 0;
        std::fprintf(stderr, "kw3pack: %s\n", error.c_str());
        return EXIT_CHECK;
    }
    if (a.size() == 1 && a[0] == "help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    std::fputs(USAGE, stderr);
    return EXIT_USAGE;
}
