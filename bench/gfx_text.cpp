// DrawText of a three-line caption into a 640x480 back buffer with a font of typical
// glyph sizes (8 to 13 pixels wide, antialiased edges). Anchor: the alpha blend row
// (Row32Blend32) over the box the caption covers, the per-pixel work drawing it cannot
// avoid.
#include <cstring>

#include "gfx/blend.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx_ratio.h"

namespace {

image_c* MakeFont() {
    image_c* font = new image_c(16, FONT_GLYPHS * FONT_LINE_HEIGHT, 32);
    std::memset(font->pixels, 0, static_cast<size_t>(font->width) * font->height * 4);
    for (int g = 1; g <= FONT_GLYPHS; ++g) {
        const int w = 8 + g % 6;
        for (int y = 3; y < 17; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                const uint32_t alpha = (x == 1 || x == w - 2) ? 96 : 255;
                const uint32_t p = alpha << 24 | 0xF0E0D0;
                std::memcpy(font->pixels + ((static_cast<size_t>(g - 1) * 20 + y) * 16 + x) * 4, &p,
                            4);
            }
        }
    }
    return font;
}

const char* const CAPTION =
    "The second day began with fog over the harbour, and the\n"
    "teams met at the old customs house before the first race\n"
    "of the morning. By noon the wind had turned to the west.";

void DrawCaption(benchmark::State& state) {
    if (!blendTable) InitBlendTables();
    SetFontImage(MakeFont());
    image_c back(640, 480, 32);
    std::memset(back.pixels, 0x40, 640 * 480 * 4);
    for (auto _ : state) {
        DrawText(&back, 20, 400, CAPTION);
        benchmark::DoNotOptimize(back.pixels);
        benchmark::ClobberMemory();
    }
    FreeFont();
}

void BlendCaptionBox(benchmark::State& state) {
    if (!blendTable) InitBlendTables();
    SetFontImage(MakeFont());
    point_c box;
    MeasureText(box, CAPTION);
    FreeFont();
    image_c back(640, 480, 32), glyphs(640, 480, 32);
    std::memset(back.pixels, 0x40, 640 * 480 * 4);
    std::memset(glyphs.pixels, 0x80, 640 * 480 * 4);
    const int32_t w = box.x < 1 ? 1 : box.x > 620 ? 620 : box.x;
    const int32_t h = box.y < 1 ? 1 : box.y > 80 ? 80 : box.y;
    for (auto _ : state) {
        for (int32_t y = 400; y < 400 + h; ++y) {
            const size_t at = (static_cast<size_t>(y) * 640 + 20) * 4;
            Row32Blend32(w, glyphs.pixels + at, back.pixels + at);
        }
        benchmark::DoNotOptimize(back.pixels);
        benchmark::ClobberMemory();
    }
    state.counters["box_w"] = w;
    state.counters["box_h"] = h;
}

}  // namespace

BENCHMARK(DrawCaption)->Name("DrawText_three_lines");
BENCHMARK(BlendCaptionBox)->Name("Row32Blend32_caption_box");

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"DrawText_three_lines", "Row32Blend32_caption_box"}});
}
