/*
 * Finds a picture's orientation and capture date by walking nested byte formats. ReadPictureExif
 * picks the container by its first bytes, then steps over JPEG segments (ScanJpegHeader) or PNG
 * chunks until the TIFF block turns up. ParseExif reads that block through tiff_c, whose byte
 * order comes from the block's own first two bytes. A malformed length or offset ends the walk it
 * belongs to, leaving what was found so far or the defaults.
 */
#include "exif.h"

#include <cstring>

namespace {

constexpr uint16_t TAG_ORIENTATION = 0x0112;
constexpr uint16_t TAG_DATETIME = 0x0132;
constexpr uint16_t TAG_EXIF_IFD = 0x8769;
constexpr uint16_t TAG_DATETIME_ORIGINAL = 0x9003;
constexpr uint16_t TYPE_ASCII = 2, TYPE_SHORT = 3, TYPE_LONG = 4, TYPE_IFD = 13;
constexpr size_t DATE_LENGTH = 19;  // "YYYY:MM:DD HH:MM:SS"

class tiff_c {
  public:
    tiff_c(const uint8_t* d, size_t n, bool big) : data(d), size(n), bigEndian(big) {}

    // Subtracts rather than adds, so a huge offset plus length cannot wrap round and pass. U16 and
    // U32 check nothing themselves: their callers must have tested the range first.
    bool Has(uint64_t offset, uint64_t length) const {
        return offset <= size && length <= size - offset;
    }
    uint16_t U16(size_t at) const {
        return bigEndian ? static_cast<uint16_t>(data[at] << 8 | data[at + 1])
                         : static_cast<uint16_t>(data[at + 1] << 8 | data[at]);
    }
    uint32_t U32(size_t at) const {
        return bigEndian ? static_cast<uint32_t>(U16(at)) << 16 | U16(at + 2)
                         : static_cast<uint32_t>(U16(at + 2)) << 16 | U16(at);
    }

    // Calls f(tag, type, count, at) for each whole entry of the IFD at offset, at being the
    // entry's value field.
    template <typename F>
    void Entries(uint32_t offset, F f) const {
        if (!Has(offset, 2)) return;
        unsigned count = U16(offset);
        for (unsigned i = 0; i < count; ++i) {
            // Worked in 64 bits because offset comes from the file and may be near the 32-bit
            // limit. With offset 8, entry 1 starts at 8 + 2 + 12 = 22 and its value field at 30.
            uint64_t entry = uint64_t{offset} + 2 + uint64_t{i} * 12;
            if (!Has(entry, 12)) return;
            size_t at = static_cast<size_t>(entry);
            f(U16(at), U16(at + 2), U32(at + 4), at + 8);
        }
    }

    // An ASCII value that holds a date; "" for anything else.
    std::string Date(uint16_t type, uint32_t count, size_t at) const {
        if (type != TYPE_ASCII || count < DATE_LENGTH) return "";
        uint64_t where = count <= 4 ? at : U32(at);
        if (!Has(where, DATE_LENGTH)) return "";
        std::string text(reinterpret_cast<const char*>(data + where), DATE_LENGTH);
        return IsDate(text) ? text : "";
    }

  private:
    // The pattern test must come first: it leaves stoi nothing but digits. A blank "0000:00:00
    // 00:00:00" fails on month 0; day 31 passes in any month, and second 60 admits a leap second.
    static bool IsDate(const std::string& t) {
        static const char pattern[] = "dddd:dd:dd dd:dd:dd";
        for (size_t i = 0; i < DATE_LENGTH; ++i) {
            if (pattern[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != pattern[i]) return false;
        }
        auto n = [&](size_t at, size_t len) { return std::stoi(t.substr(at, len)); };
        return n(5, 2) >= 1 && n(5, 2) <= 12 && n(8, 2) >= 1 && n(8, 2) <= 31 && n(11, 2) <= 23 &&
               n(14, 2) <= 59 && n(17, 2) <= 60;
    }

    const uint8_t* data;
    size_t size;
    bool bigEndian;
};

uint32_t BE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

const uint8_t EXIF_HEADER[6] = {'E', 'x', 'i', 'f', 0, 0};
const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

exifinfo_t ParseExif(const uint8_t* data, size_t size) {
    exifinfo_t info;
    // A null block is what ScanJpegHeader leaves when it met no Exif segment. Eight bytes cover
    // the byte order mark, the 42 and the IFD0 offset read below.
    if (data == nullptr || size < 8) return info;
    bool big;
    if (data[0] == 'I' && data[1] == 'I') {
        big = false;
    } else if (data[0] == 'M' && data[1] == 'M') {
        big = true;
    } else {
        return info;
    }
    tiff_c t(data, size, big);
    if (t.U16(2) != 42) return info;
    std::string dateTime, original;
    uint32_t exifIfd = 0;
    t.Entries(t.U32(4), [&](uint16_t tag, uint16_t type, uint32_t count, size_t at) {
        if (tag == TAG_ORIENTATION && type == TYPE_SHORT && count >= 1) {
            // A SHORT fills the first two bytes of the four-byte value field in either byte order;
            // U32 would give 6 as 0x60000 in a big-endian block.
            int v = t.U16(at);
            if (v >= 1 && v <= 8) info.orientation = v;
        } else if (tag == TAG_DATETIME) {
            dateTime = t.Date(type, count, at);
        } else if (tag == TAG_EXIF_IFD && (type == TYPE_LONG || type == TYPE_IFD) && count == 1) {
            exifIfd = t.U32(at);
        }
    });
    // One pointer is followed, one level deep, so directories that point back at themselves cannot
    // cause a loop.
    if (exifIfd != 0) {
        t.Entries(exifIfd, [&](uint16_t tag, uint16_t type, uint32_t count, size_t at) {
            if (tag == TAG_DATETIME_ORIGINAL) original = t.Date(type, count, at);
        });
    }
    info.date = !original.empty() ? original : dateTime;
    return info;
}

// The exif pointer in the result points into data, so it lasts no longer than the caller's bytes.
jpegheader_t ScanJpegHeader(const uint8_t* data, size_t size) {
    jpegheader_t h;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return h;
    size_t pos = 2;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF) return h;  // not at a marker: leave the rest to the decoder
        while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= size) return h;
        int marker = data[pos++];
        if (marker == 0xD9 || marker == 0xDA) return h;  // the end, or the first scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (pos + 2 > size) return h;
        // The length counts its own two bytes but not the marker: 16 means 14 bytes of payload.
        // Testing it against size - pos keeps pos within data after the jump.
        size_t length = static_cast<size_t>(data[pos] << 8 | data[pos + 1]);
        if (length < 2 || length > size - pos) return h;
        const uint8_t* payload = data + pos + 2;
        size_t payloadSize = length - 2;
        if (marker == 0xE1 && h.exif == nullptr && payloadSize >= sizeof EXIF_HEADER &&
            std::memcmp(payload, EXIF_HEADER, sizeof EXIF_HEADER) == 0) {
            h.exif = payload + sizeof EXIF_HEADER;
            h.exifSize = payloadSize - sizeof EXIF_HEADER;
        }
        // C4, C8 and CC lie among the SOF codes but do not start a frame.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && h.frameMarker == 0) h.frameMarker = marker;
        pos += length;
    }
    return h;
}

exifinfo_t ReadPictureExif(const uint8_t* data, size_t size) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        jpegheader_t h = ScanJpegHeader(data, size);
        return ParseExif(h.exif, h.exifSize);
    }
    if (size < sizeof PNG_SIGNATURE || std::memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0)
        return {};
    size_t pos = sizeof PNG_SIGNATURE;
    // The 12 bytes are the length, type and CRC around a payload; the CRC is not verified. The
    // length test keeps pos from passing size, so the unsigned subtraction cannot wrap. A 13-byte
    // IHDR moves pos from 8 to 33.
    while (size - pos >= 12) {
        uint32_t length = BE32(data + pos);
        const uint8_t* type = data + pos + 4;
        if (length > size - pos - 12) break;
        const uint8_t* payload = data + pos + 8;
        if (std::memcmp(type, "eXIf", 4) == 0) {
            // Some writers keep the JPEG segment's header in front of the TIFF structure.
            if (length >= sizeof EXIF_HEADER &&
                std::memcmp(payload, EXIF_HEADER, sizeof EXIF_HEADER) == 0)
                return ParseExif(payload + sizeof EXIF_HEADER, length - sizeof EXIF_HEADER);
            return ParseExif(payload, length);
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        pos += 12 + static_cast<size_t>(length);
    }
    return {};
}
