#include "report/intro.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/errorlog.h"
#include "base/random.h"
#include "base/timebase.h"
#include "gfx/image.h"
#include "gfx/jpeg.h"
#include "gfx/rect.h"
#include "gfx/vesa.h"
#include "input/eventmanager.h"
#include "platform/machine.h"

uint8_t* divideTable = nullptr;

namespace {

int32_t divideWidth = 0;  // the n divideTable was built for; 0 while there is none

}  // namespace

void BuildDivideTable(int32_t n) {
    if (n <= 0) return;
    // The table for the width already built is the same table; the smear asks for one
    // every frame, mostly for the width it already has.
    if (n == divideWidth && divideTable) return;
    delete[] divideTable;
    divideWidth = 0;
    divideTable = new (std::nothrow) uint8_t[static_cast<size_t>(n) * 256];
    if (!divideTable) return;
    // Entry k = k / n: the n entries from q * n on all hold q, so no division is needed.
    for (int32_t q = 0; q < 256; ++q) std::memset(divideTable + static_cast<size_t>(q) * n, q, n);
    divideWidth = n;
}

int32_t SmearWidth(int32_t a) {
    // 3.141 stands for pi, as it always has here; the angle runs from 0 to a quarter turn.
    const double product = std::cos(a * 0.001953125 * 3.141) * 1600;
    int32_t n = std::abs(static_cast<int32_t>(product));
    if (n == 0 || a > 255) n = 1;
    return n;
}

void SmearRun(const uint8_t* src, int32_t count, int32_t n, uint8_t* dst) {
    // A running sum keeps the cost per pixel the same for every width: one addition, one
    // look-up, one subtraction.
    const uint8_t* table = divideTable;
    uint32_t sum = 0;
    for (int32_t i = 0; i < n - 1; ++i) sum += src[static_cast<size_t>(i) * 4];
    const uint8_t* enter = src + static_cast<size_t>(n - 1) * 4;
    for (int32_t i = 0; i < count; ++i) {
        // Both bytes are read before the store, since dst might alias src as far as the
        // compiler knows; and the sum moves by one addition per pixel, so the look-up never
        // waits for a subtraction.
        const uint32_t entering = enter[static_cast<size_t>(i) * 4];
        const uint32_t leaving = src[static_cast<size_t>(i) * 4];
        const uint32_t grey = table[sum + entering] * 0x01010101u;
        sum += entering - leaving;
        std::memcpy(dst + static_cast<size_t>(i) * 4, &grey, 4);
    }
}

void SmearFrame(const image_c& picture, image_c& back, int32_t n) {
    if (!divideTable || divideWidth != n) return;
    const size_t rowStart = static_cast<size_t>(SMEAR_FIRST_ROW) * INTRO_WIDTH;
    // With n at most 1600 the reads end in row 477 and the centred writes in row 476, both
    // inside a 640 x 480 picture; the caller makes sure both are that size.
    SmearRun(picture.pixels + rowStart * 4, SMEAR_RUN, n,
             back.pixels + (rowStart + static_cast<size_t>(n / 2)) * 4);
    back.AddDirty(rect_c(0, SMEAR_FIRST_ROW, INTRO_WIDTH, SMEAR_FIRST_ROW + SMEAR_ROWS, INTRO_WIDTH,
                         SMEAR_ROWS));
}

void FillWaveMap(uint8_t* map) {
    for (int32_t y = 0; y < INTRO_HEIGHT; ++y) {
        for (int32_t x = 0; x < INTRO_WIDTH; ++x) {
            const double value =
                std::cos((x + y) / 17.5) * 32 + std::sin(x / 10.0) * 25 + x / 5 + 64;
            map[y * INTRO_WIDTH + x] = static_cast<uint8_t>(static_cast<int32_t>(value));
        }
    }
}

void FillNoiseMap(uint8_t* map) {
    for (int32_t i = 0; i < INTRO_PIXELS; ++i) map[i] = static_cast<uint8_t>(Random() % 256);
    for (int32_t y = 0; y < INTRO_HEIGHT; ++y) {
        map[y * INTRO_WIDTH] = 0;
        map[y * INTRO_WIDTH + INTRO_WIDTH - 1] = 0;
    }
    std::memset(map, 0, INTRO_WIDTH);
    std::memset(map + (INTRO_HEIGHT - 1) * INTRO_WIDTH, 0, INTRO_WIDTH);
    // In place on purpose: each pass already sees what it smoothed above and to the left,
    // which drags the blobs down and to the right a little.
    for (int pass = 0; pass < 10; ++pass) {
        for (int32_t y = 1; y < INTRO_HEIGHT - 1; ++y) {
            uint8_t* row = map + y * INTRO_WIDTH;
            const uint8_t* above = row - INTRO_WIDTH;
            const uint8_t* below = row + INTRO_WIDTH;
            for (int32_t x = 1; x < INTRO_WIDTH - 1; ++x) {
                const int32_t sum = above[x - 1] + above[x] + above[x + 1] + row[x - 1] +
                                    row[x + 1] + below[x - 1] + below[x] + below[x + 1];
                row[x] = static_cast<uint8_t>(sum / 8);
            }
        }
    }
}

int32_t DissolveStartOffset(dissolvemap_t kind) {
    return kind == DISSOLVE_NOISE ? 100 : 0;
}

void DissolveStep(const uint8_t* map, int32_t level, surface_c& screen, const image_c* picture) {
    if (!screen.pixels) return;
    // The screen is addressed as 640 x 480 without gaps, the way Flip fills it; a smaller
    // surface is not written past its end.
    int32_t count = INTRO_PIXELS;
    if (screen.width * screen.height < count) count = screen.width * screen.height;
    if (picture && picture->width * picture->height < count) {
        count = picture->width * picture->height;
    }
    // The card is told what the step may store into, for a PC that cannot see stores.
    machine::VideoMemoryWrite(screen.pixels, static_cast<size_t>(count) * screen.bytesPerPixel);
    if (screen.bytesPerPixel == 4) {
        uint8_t* out = screen.pixels;
        const uint8_t* in = picture ? picture->pixels : nullptr;
        for (int32_t i = 0; i < count; ++i) {
            if (map[i] > level) continue;
            if (in) {
                std::memcpy(out + static_cast<size_t>(i) * 4, in + static_cast<size_t>(i) * 4, 4);
            } else {
                std::memset(out + static_cast<size_t>(i) * 4, 0, 4);
            }
        }
    } else if (screen.bytesPerPixel == 2) {
        uint8_t* out = screen.pixels;
        for (int32_t i = 0; i < count; ++i) {
            if (map[i] <= level) std::memset(out + static_cast<size_t>(i) * 2, 0, 2);
        }
    }
}

namespace {

// The phases' clocks, in steps a second.
constexpr int32_t SMEAR_RATE = 64;
constexpr int32_t PAUSE_RATE = 72;
constexpr int32_t PAUSE_END = 256;
constexpr int32_t DISSOLVE_RATE = 72;

// Until the end of a vertical retrace: first into one, then out of it, so that a pass
// starts just as the picture begins to be scanned out.
void WaitForRetraceEnd() {
    while (!(machine::InPortB(machine::VGA_INPUT_STATUS_1) & machine::VGA_VRETRACE)) {
    }
    while (machine::InPortB(machine::VGA_INPUT_STATUS_1) & machine::VGA_VRETRACE) {
    }
}

// The 72-steps-a-second wait after each of the first two phases, about 3.57 seconds.
void Pause() {
    const int32_t t0 = GetTime();
    while (ElapsedScaled(t0, PAUSE_RATE) <= PAUSE_END) {
    }
}

// The smear and the dissolve go over 640 x 480 pixels whatever the file holds. A picture
// of another size is placed top left on black and cut at the edges, so nothing reads past
// it; a picture that cannot be loaded at all is null and its phase is left out.
image_c* LoadIntroPicture(const char* name) {
    image_c* picture = LoadJPG(name);
    if (!picture || (picture->width == INTRO_WIDTH && picture->height == INTRO_HEIGHT)) {
        return picture;
    }
    ReportError(ERR_NOTE, "PlayIntro()", "%s is %dx%d, shown as 640x480", name,
                static_cast<int>(picture->width), static_cast<int>(picture->height));
    image_c* fitted = new (std::nothrow) image_c(INTRO_WIDTH, INTRO_HEIGHT, 32);
    if (fitted && fitted->pixels) {
        std::memset(fitted->pixels, 0, static_cast<size_t>(INTRO_PIXELS) * 4);
        fitted->Blit(0, 0, picture);
    } else {
        delete fitted;
        fitted = nullptr;
    }
    delete picture;
    return fitted;
}

void ClearTopRows(image_c& picture) {
    std::memset(picture.pixels, 0, static_cast<size_t>(10) * INTRO_WIDTH * 4);
}

// Phase 1. Only a release of the left button cuts it short, after the frame in progress;
// every other event is taken, one a frame, and dropped.
void Smear(image_c& picture, image_c& back) {
    ClearTopRows(picture);
    ClearTopRows(back);
    const int32_t t0 = GetTime();
    bool released = false;
    int32_t a = 0;
    do {
        a = ElapsedScaled(t0, SMEAR_RATE);
        const int32_t n = SmearWidth(a);
        BuildDivideTable(n);
        if (eventManager && eventManager->Pending()) {
            if (eventManager->GetEvent().kind == EVENT_LEFT_UP) released = true;
        }
        SmearFrame(picture, back, n);
        vesa->Flip();
    } while (a <= 255 && !released);
}

}  // namespace

void DissolveScreen(dissolvemap_t kind, const image_c* picture) {
    if (!vesa) return;
    uint8_t* map = new (std::nothrow) uint8_t[INTRO_PIXELS];
    if (!map) return;
    if (kind == DISSOLVE_WAVE) {
        FillWaveMap(map);
    } else {
        FillNoiseMap(map);
    }
    const int32_t start = DissolveStartOffset(kind);
    const int32_t t0 = GetTime();
    int32_t level = 0;
    do {
        level = ElapsedScaled(t0, DISSOLVE_RATE) + start;
        WaitForRetraceEnd();
        DissolveStep(map, level, vesa->screen, picture);
    } while (level <= 256);
    delete[] map;
}

void PlayIntro() {
    image_c* back = vesa ? vesa->backBuffer : nullptr;
    if (!back || !back->pixels || back->width != INTRO_WIDTH || back->height != INTRO_HEIGHT) {
        return;
    }

    if (image_c* first = LoadIntroPicture("vorn.jpg")) {
        Smear(*first, *back);
        delete first;
        Pause();
    }

    if (image_c* second = LoadIntroPicture("in1.jpg")) {
        if (vesa->screen.bpp == 32) {
            DissolveScreen(DISSOLVE_WAVE, second);
        } else {
            // A 15- or 16-bit screen cannot take the picture's pixels as they are: it goes
            // to black along the wave, then shows the picture at once.
            DissolveScreen(DISSOLVE_WAVE, nullptr);
            back->Blit(0, 0, second, 0, 0, INTRO_WIDTH, INTRO_HEIGHT, -1, -1, -1, -1);
            vesa->Flip();
        }
        delete second;
        Pause();
    }

    DissolveScreen(DISSOLVE_NOISE, nullptr);
}
