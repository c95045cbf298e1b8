/*
 * Finds out which module format some bytes are in and proves that libxmp can load them. The
 * library's quick test comes first, then a look at the format's own marks, and last a full load in
 * a context made just for that. The format is stored before the load, so it counts only when the
 * result is true.
 */
#include "reportbuild/songs.h"

#include <cstring>

#include <xmp.h>

namespace {

bool Tag(const std::vector<uint8_t>& b, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

// The four-character marks of the MOD variants the show's sound kit plays.
bool ModTag(const std::vector<uint8_t>& b) {
    // The mark fills bytes 1080 to 1083, so after this test all four can be read without further
    // checks.
    if (b.size() < 1084) return false;
    for (const char* t :
         {"M.K.", "M!K!", "M&K!", "FLT4", "4CHN", "FLT8", "8CHN", "OKTA", "OCTA", "CD81"})
        if (Tag(b, 1080, t)) return true;
    auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    const uint8_t* t = b.data() + 1080;
    // Accepts one digit as in "6CHN", and below it two digits as in "16CH" or "12CN".
    if (digit(t[0]) && std::memcmp(t + 1, "CHN", 3) == 0) return true;
    return digit(t[0]) && digit(t[1]) &&
           (std::memcmp(t + 2, "CH", 2) == 0 || std::memcmp(t + 2, "CN", 2) == 0);
}

}  // namespace

const char* SongExtension(songformat_t format) {
    switch (format) {
        case songformat_t::MOD: return "MOD";
        case songformat_t::S3M: return "S3M";
        case songformat_t::XM: return "XM";
        case songformat_t::IT: return "IT";
    }
    return "";
}

bool IdentifySong(const std::vector<uint8_t>& bytes, songformat_t& format, std::string& error) {
    xmp_test_info info{};
    if (bytes.empty() ||
        xmp_test_module_from_memory(bytes.data(), static_cast<long>(bytes.size()), &info) != 0) {
        error = "not a module the player knows";
        return false;
    }
    // Cut at the array's size in case no terminator is found; used only for the message.
    std::string type(info.type, strnlen(info.type, sizeof info.type));
    // The marks near the start of the file are tried first, the MOD mark deep inside it last.
    if (Tag(bytes, 0, "Extended Module: ")) {
        format = songformat_t::XM;
    } else if (Tag(bytes, 0, "IMPM")) {
        format = songformat_t::IT;
    } else if (Tag(bytes, 44, "SCRM")) {
        format = songformat_t::S3M;
    } else if (ModTag(bytes)) {
        format = songformat_t::MOD;
    } else {
        error = "a module of the kind \"" + type + "\": the show plays MOD, S3M, XM and IT";
        return false;
    }
    // The test reads only the header; the whole module must load, and have channels.
    xmp_context context = xmp_create_context();
    if (!context) {
        error = "the player has no memory for it";
        return false;
    }
    bool loaded =
        xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())) == 0;
    if (loaded) {
        xmp_module_info mi{};
        xmp_get_module_info(context, &mi);
        if (!mi.mod || mi.mod->chn <= 0) loaded = false;
        // Only a loaded module is released, but the context is freed either way.
        xmp_release_module(context);
    }
    xmp_free_context(context);
    if (!loaded) {
        error = "a " + std::string(SongExtension(format)) + " module that the player cannot load";
        return false;
    }
    return true;
}
