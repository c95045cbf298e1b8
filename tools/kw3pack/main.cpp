// kw3pack: create, list, extract and verify KPAQ (.paq) and PAK (.pak) archives.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/errorlog.h"
#include "io/binfpaq.h"
#include "io/dosfile.h"
#include "io/paqencoder.h"
#include "io/subfile.h"

namespace fs = std::filesystem;

namespace {

constexpr int EXIT_CHECK = 1;
constexpr int EXIT_USAGE = 2;
constexpr size_t KPAQ_NAME_MAX = 12;
constexpr size_t PAK_NAME_MAX = 55;

const char* const USAGE =
    "usage: kw3pack create OUT.paq|OUT.pak FILE...\n"
    "       kw3pack list ARCHIVE\n"
    "       kw3pack extract ARCHIVE DIR\n"
    "       kw3pack verify ARCHIVE\n"
    "\n"
    "The archive format follows the extension: .paq is KPAQ (members compressed where that\n"
    "makes them smaller, names in upper case, at most 12 characters), .pak is PAK (stored,\n"
    "names as given, at most 55 bytes). Members are named after the files' last path\n"
    "components. verify decodes every member and checks its size.\n"
    "Exit status: 0 success, 1 a failed check, 2 bad usage.\n";

enum class format_t { KPAQ, PAK, NONE };

format_t FormatOf(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (ext == ".paq") return format_t::KPAQ;
    if (ext == ".pak") return format_t::PAK;
    return format_t::NONE;
}

int Fail(const std::string& file, const std::string& what, int status = EXIT_CHECK) {
    std::fprintf(stderr, "kw3pack: %s: %s\n", file.c_str(), what.c_str());
    return status;
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A progress line once packing has taken more than a second, rewritten in place.
class progress_t {
  public:
    void Show(size_t done, size_t total, const std::string& name) {
        if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) return;
        std::fprintf(stderr, "\rkw3pack: packing %zu/%zu %-40.40s", done, total, name.c_str());
        shown = true;
    }
    ~progress_t() {
        if (shown) std::fprintf(stderr, "\n");
    }

  private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool shown = false;
};

struct input_t {
    std::string path;
    std::string name;
    std::vector<uint8_t> bytes;
};

// --- create ---------------------------------------------------------------------------------

int Create(const std::string& out, const std::vector<std::string>& files) {
    const format_t format = FormatOf(out);
    if (format == format_t::NONE)
        return Fail(out, "the archive must end in .paq or .pak", EXIT_USAGE);
    std::vector<input_t> inputs;
    for (const std::string& path : files) {
        input_t in{path, fs::path(path).filename().string(), {}};
        if (in.name.empty()) return Fail(path, "not a file name", EXIT_USAGE);
        if (format == format_t::KPAQ) {
            if (in.name.size() > KPAQ_NAME_MAX) {
                return Fail(path, "name longer than 12 characters; KPAQ members cannot hold it",
                            EXIT_USAGE);
            }
            // The reader looks members up by the part after the last ":" or "\".
            if (in.name.find_first_of(":\\") != std::string::npos) {
                return Fail(path, "a KPAQ member name cannot contain \":\" or \"\\\"", EXIT_USAGE);
            }
            std::transform(in.name.begin(), in.name.end(), in.name.begin(), [](unsigned char c) {
                return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
            });
        } else if (in.name.size() > PAK_NAME_MAX) {
            return Fail(path, "name longer than 55 bytes; PAK members cannot hold it", EXIT_USAGE);
        }
        for (const input_t& other : inputs) {
            // The reader serves only one of two equal names; the other would be lost.
            const bool same = format == format_t::KPAQ
                                  ? other.name == in.name
                                  : strcasecmp(other.name.c_str(), in.name.c_str()) == 0;
            if (same) return Fail(path, "same member name as " + other.path, EXIT_USAGE);
        }
        if (!ReadWhole(path, in.bytes)) return Fail(path, "cannot be read");
        if (in.bytes.size() > static_cast<size_t>(INT32_MAX)) return Fail(path, "larger than 2 GB");
        inputs.push_back(std::move(in));
    }

    std::vector<uint8_t> image;
    progress_t progress;
    if (format == format_t::KPAQ) {
        image.assign(8 + 26 * inputs.size(), 0);
        std::memcpy(image.data(), "KPAQ", 4);
        Put32(image, 4, static_cast<uint32_t>(inputs.size()));
        for (size_t i = 0; i < inputs.size(); ++i) {
            progress.Show(i + 1, inputs.size(), inputs[i].name);
            const std::vector<uint8_t>& content = inputs[i].bytes;
            std::vector<uint8_t> coded;
            const bool packed =
                EncodeMember(content.data(), static_cast<int32_t>(content.size()), coded);
            const std::vector<uint8_t>& stored = packed ? coded : content;
            const size_t e = 8 + 26 * i;
            std::memcpy(image.data() + e, inputs[i].name.data(), inputs[i].name.size());
            image[e + 13] = packed ? PAQ_COMPRESSED : 0;
            if (image.size() + stored.size() > static_cast<size_t>(INT32_MAX)) {
                return Fail(out, "archive would be larger than 2 GB");
            }
            Put32(image, e + 14, static_cast<uint32_t>(image.size()));
            Put32(image, e + 18, static_cast<uint32_t>(stored.size()));
            Put32(image, e + 22, static_cast<uint32_t>(content.size()));
            image.insert(image.end(), stored.begin(), stored.end());
        }
    } else {
        image.assign(12, 0);
        std::memcpy(image.data(), "PACK", 4);
        std::vector<uint8_t> directory;
        for (size_t i = 0; i < inputs.size(); ++i) {
            progress.Show(i + 1, inputs.size(), inputs[i].name);
            std::vector<uint8_t> entry(64, 0);
            std::memcpy(entry.data(), inputs[i].name.data(), inputs[i].name.size());
            if (image.size() + inputs[i].bytes.size() + 64 * inputs.size() >
                static_cast<size_t>(INT32_MAX)) {
                return Fail(out, "archive would be larger than 2 GB");
            }
            Put32(entry, 56, static_cast<uint32_t>(image.size()));
            Put32(entry, 60, static_cast<uint32_t>(inputs[i].bytes.size()));
            directory.insert(directory.end(), entry.begin(), entry.end());
            image.insert(image.end(), inputs[i].bytes.begin(), inputs[i].bytes.end());
        }
        Put32(image, 4, static_cast<uint32_t>(image.size()));
        Put32(image, 8, static_cast<uint32_t>(directory.size()));
        image.insert(image.end(), directory.begin(), directory.end());
    }

    // Written beside the target and renamed into place, so a failure leaves either the
    // old archive or none, never half of a new one.
    const fs::path target(out);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return Fail(out, std::string("cannot create a file beside it: ") + std::strerror(errno));
    size_t written = 0;
    while (written < image.size()) {
        const ssize_t w = ::write(fd, image.data() + written, image.size() - written);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        written += static_cast<size_t>(w);
    }
    // mkstemp makes the file private; an archive is as readable as any file the user writes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool ok = written == image.size() && ::fchmod(fd, 0666 & ~mask) == 0 && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    std::error_code ec;
    if (ok) fs::rename(temp, target, ec);
    if (!ok || ec) {
        fs::remove(temp);
        return Fail(out,
                    std::string("cannot be written: ") + (ok ? ec.message() : std::strerror(err)));
    }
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

    // Empty text on success, else what went wrong.
    std::string Open(const std::string& path) {
        format = FormatOf(path);
        if (format == format_t::NONE) return "the archive must end in .paq or .pak";
        dosfile& file = format == format_t::KPAQ ? paqArchiveFile : pakArchiveFile;
        if (file.open(path.c_str(), 2) != 0)
            return std::string("cannot be opened: ") + std::strerror(errno);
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
        const int32_t length = stream->control(CTL_LENGTH, nullptr, 0);
        out.resize(static_cast<size_t>(length));
        const int32_t got = length > 0 ? stream->read(out.data(), length) : 0;
        stream->close();
        return got == length && static_cast<uint32_t>(length) == members[index].size;
    }

    format_t format = format_t::NONE;
    std::vector<member_t> members;

  private:
    static std::string LastLogMessage() {
        const int n = ErrorLogCount();
        return n ? ErrorLogEntry(n - 1).message : "not a KPAQ archive";
    }
    paq member;
};

int List(const std::string& path) {
    reader_t reader;
    if (std::string e = reader.Open(path); !e.empty()) return Fail(path, e);
    for (const member_t& m : reader.members) {
        if (reader.format == format_t::KPAQ) {
            std::printf("%-12s %10u %10u %s\n", m.name.c_str(), m.size, m.stored,
                        m.compressed ? "packed" : "stored");
        } else {
            std::printf("%-55s %10u\n", m.name.c_str(), m.size);
        }
    }
    return 0;
}

int Verify(const std::string& path) {
    reader_t reader;
    if (std::string e = reader.Open(path); !e.empty()) return Fail(path, e);
    int status = 0;
    std::vector<uint8_t> content;
    for (size_t i = 0; i < reader.members.size(); ++i) {
        if (!reader.Read(i, content)) {
            status = Fail(path, "member " + reader.members[i].name + " does not read back at " +
                                    std::to_string(reader.members[i].size) + " bytes");
        }
    }
    return status;
}

// A member's name as a path inside the extraction directory, or empty when it would
// lead anywhere else.
fs::path SafeRelative(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) {
        return {};
    }
    fs::path rel;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return {};
        rel /= part;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return rel;
}

int Extract(const std::string& path, const std::string& dir) {
    reader_t reader;
    if (std::string e = reader.Open(path); !e.empty()) return Fail(path, e);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Fail(dir, "cannot be created: " + ec.message());
    int status = 0;
    std::vector<uint8_t> content;
    for (size_t i = 0; i < reader.members.size(); ++i) {
        const std::string& name = reader.members[i].name;
        const fs::path rel = SafeRelative(name);
        if (rel.empty()) {
            status =
                Fail(path, "member \"" + name + "\" would be written outside " + dir + "; skipped");
            continue;
        }
        if (!reader.Read(i, content)) {
            status = Fail(path, "member " + name + " does not read back; skipped");
            continue;
        }
        const fs::path target = fs::path(dir) / rel;
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) status = Fail(target.string(), "cannot be written");
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (args.size() >= 3 && args[0] == "create") {
        return Create(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    if (args.size() == 2 && args[0] == "list") return List(args[1]);
    if (args.size() == 2 && args[0] == "verify") return Verify(args[1]);
    if (args.size() == 3 && args[0] == "extract") return Extract(args[1], args[2]);
    std::fputs(USAGE, stderr);
    return EXIT_USAGE;
}
