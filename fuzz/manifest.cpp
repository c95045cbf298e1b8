// report.toml from the input: read as a manifest, and every text that reached the end put
// through the code page and wrapped to its box, with a font of even letters.
#include <cstdint>
#include <string>
#include <string_view>

#include "reportbuild/manifest.h"
#include "reportbuild/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static const fontmetrics_t font = [] {
        fontmetrics_t f;
        for (int c = 0; c < 256; ++c) f.advance[c] = GlyphOfCode(static_cast<uint8_t>(c)) ? 9 : 0;
        f.advance[' '] = 6;
        return f;
    }();
    try {
        const manifest_t m =
            ParseManifest(std::string_view(reinterpret_cast<const char*>(data), size), "r.toml");
        std::string text, wrapped, why;
        for (const manifestchapter_t& c : m.chapters)
            for (const manifestslide_t& s : c.slides) {
                if (ToShowText(s.caption.value, font, true, text, why) &&
                    WrapText(text, font, CAPTION_BOX_WIDTH, wrapped, why)) {
                    if (WidestLine(wrapped, font) > CAPTION_BOX_WIDTH) __builtin_trap();
                }
                ToShowText(s.heading.value, font, false, text, why);
            }
    } catch (const reporterror_c&) {
    }
    return 0;
}
