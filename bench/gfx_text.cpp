// DrawText of a three-line caption into a 640x480 back buffer with a font of typical
// glyph sizes (8 to 13 pixels wide, antialiased edges). Anchor: the alpha blend row
// (Row32Blend32) over the box the caption covers, the per-pixel work drawing it cannot
// avoid; the two are also timed turn about. Then a pass of the credits' scroll against its
// copies alone.
#include <chrono>
#include <cstring>

#include "gfx/blend.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx_ratio.h"
#include "report/outro.h"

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

// The two above taken turn about within each iteration, so that both meet the same load
// of the other programs on the machine: the counters are DrawText's time over the box
// blend's, in total and for the fastest pass of each.
void DrawBesideBlend(benchmark::State& state) {
    if (!blendTable) InitBlendTables();
    SetFontImage(MakeFont());
    point_c box;
    MeasureText(box, CAPTION);
    image_c back(640, 480, 32), blended(640, 480, 32), glyphs(640, 480, 32);
    std::memset(back.pixels, 0x40, 640 * 480 * 4);
    std::memset(blended.pixels, 0x40, 640 * 480 * 4);
    std::memset(glyphs.pixels, 0x80, 640 * 480 * 4);
    const int32_t w = box.x < 1 ? 1 : box.x > 620 ? 620 : box.x;
    const int32_t h = box.y < 1 ? 1 : box.y > 80 ? 80 : box.y;
    using clock = std::chrono::steady_clock;
    double drawSeconds = 0, blendSeconds = 0, drawBest = 1e9, blendBest = 1e9;
    for (auto _ : state) {
        const auto t0 = clock::now();
        DrawText(&back, 20, 400, CAPTION);
        benchmark::DoNotOptimize(back.pixels);
        benchmark::ClobberMemory();
        const auto t1 = clock::now();
        for (int32_t y = 400; y < 400 + h; ++y) {
            const size_t at = (static_cast<size_t>(y) * 640 + 20) * 4;
            Row32Blend32(w, glyphs.pixels + at, blended.pixels + at);
        }
        benchmark::DoNotOptimize(blended.pixels);
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        const double draw = std::chrono::duration<double>(t1 - t0).count();
        const double blend = std::chrono::duration<double>(t2 - t1).count();
        drawSeconds += draw;
        blendSeconds += blend;
        if (draw < drawBest) drawBest = draw;
        if (blend < blendBest) blendBest = blend;
    }
    state.counters["draw_over_blend"] = drawSeconds / blendSeconds;
    state.counters["best_over_best"] = drawBest / blendBest;
    FreeFont();
}

// One pass of the credits' scroll over the compiled credits, as the outro makes it: every
// line erased from the tinted picture at its old place, drawn one row higher and flipped
// on its own (the flip is the display's copy of the dirty box to a 32-bit screen). The
// anchor is the same pass without the drawing: the copies the scroll cannot avoid.
void CreditsPass(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    if (!blendTable) InitBlendTables();
    SetFontImage(MakeFont());
    image_c tinted(640, 480, 32), back(640, 480, 32), screen(640, 480, 32);
    std::memset(tinted.pixels, 0x30, 640 * 480 * 4);
    std::memcpy(back.pixels, tinted.pixels, 640 * 480 * 4);
    back.dirty.x1 = -1;
    int32_t offsets[CREDITS_ROW_LIMIT];
    CreditOffsets(offsets);
    int32_t base = -200;  // the opening lines gone above the top, the rest coming up
    for (auto _ : state) {
        for (int32_t i = 0; i < CREDITS_ROWS; ++i) {
            const credit_t& row = defaultCreditsTable[i];
            point_c size;
            MeasureText(size, row.text);
            const int32_t x = CreditX(row, size.x);
            // The erase as the outro cuts it to the screen.
            int32_t ex = x, ey = base + offsets[i], ex2 = x + size.x, ey2 = ey + size.y;
            if (ex < 0) ex = 0;
            if (ey < 0) ey = 0;
            if (ex2 > 640) ex2 = 640;
            if (ey2 > 480) ey2 = 480;
            if (ex2 > ex && ey2 > ey) back.Blit(ex, ey, &tinted, ex, ey, ex2 - ex, ey2 - ey);
            if (draw) DrawText(&back, x, base - 1 + offsets[i], row.text);
            rect_c& d = back.dirty;
            if (d.x1 != -1) screen.Blit(d.x1, d.y1, &back, d.x1, d.y1, d.w, d.h);
            d.x1 = -1;
        }
        base = base == -200 ? -201 : -200;
        benchmark::DoNotOptimize(screen.pixels);
        benchmark::ClobberMemory();
    }
    FreeFont();
}

}  // namespace

BENCHMARK(DrawCaption)->Name("DrawText_three_lines");
BENCHMARK(BlendCaptionBox)->Name("Row32Blend32_caption_box");
BENCHMARK(DrawBesideBlend)
    ->Name("DrawText_beside_box_blend")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(CreditsPass)->Name("credits_pass")->Arg(1);
BENCHMARK(CreditsPass)->Name("credits_pass_copies_only")->Arg(0);

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"DrawText_three_lines", "Row32Blend32_caption_box"},
                          {"credits_pass/1", "credits_pass_copies_only/0",
                           "what drawing the lines adds to the erase and flip copies"}});
}
