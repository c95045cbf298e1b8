#include "report/outro.h"

#include <cstring>
#include <new>

#include "base/timebase.h"
#include "gfx/blend.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/vesa.h"
#include "input/mouse.h"
#include "music/music.h"
#include "platform/machine.h"

const credit_t* creditsTable = defaultCreditsTable;
int32_t creditCount = CREDITS_ROWS;
int32_t creditsScrollEnd = CREDITS_SCROLL_END;
int32_t creditsSong = CREDITS_SONG;

void TintRow(int32_t count, uint8_t* pixels) {
    for (int32_t i = 0; i < count; ++i, pixels += 4) {
        const int32_t s = (4 * pixels[0] + 4 * pixels[1] + 2 * pixels[2]) / 10;
        pixels[0] = static_cast<uint8_t>(s);
        pixels[1] = static_cast<uint8_t>(s / 2);
        pixels[2] = static_cast<uint8_t>(s / 2);
        pixels[3] = 0;
    }
}

int32_t CreditX(const credit_t& row, int32_t width) {
    return row.x == -1 ? (640 - width) / 2 : row.x;
}

void CreditOffsets(int32_t offsets[CREDITS_ROW_LIMIT]) {
    int32_t offset = 0;
    for (int32_t i = 0; i < creditCount && i < CREDITS_ROW_LIMIT; ++i) {
        offset = static_cast<int32_t>(creditsTable[i].advance * 30.0 + offset);
        offsets[i] = offset;
    }
}

int32_t CreditsScrollEnd(const credit_t* rows, int32_t count) {
    int32_t last = 0;
    for (int32_t i = 0; i < count; ++i) last = static_cast<int32_t>(rows[i].advance * 30.0 + last);
    // The scroll stops once the opening line stands this far above the top: base = -end,
    // so the last line is at -end + last.
    return last - 240;
}

void CrossFadeScreen(int32_t k, const image_c& a, const image_c& b, image_c& back) {
    FillFadeTable(k);
    CrossFadeRow(640 * 480, a.pixels, b.pixels, back.pixels);
    back.AddDirty(rect_c(0, 0, 640, 480, 640, 480));
}

namespace {

constexpr size_t kScreenBytes = static_cast<size_t>(640) * 480 * 4;

// The rates of the outro's clocks, per second: the credits' pixels, the fade steps k
// (0..255) of the cross-fade to the tint and of the fade to white.
constexpr int32_t CREDITS_RATE = 36;
constexpr int32_t TINT_FADE_RATE = 96;
constexpr int32_t WHITE_FADE_RATE = 128;
// The credits' song plays this many tenths of a second before the tint fades in.
constexpr int32_t HANDOVER_TENTHS = 3;

int32_t FadeStep(int32_t t0, int32_t rate) {
    const int32_t k = ElapsedScaled(t0, rate);
    return k < 0 ? 0 : k > 255 ? 255 : k;
}

// Puts the tinted background back under a line's old place. The area is cut to the screen
// here rather than by the blit, which would read a negative source position as its
// default 0 and so paint a line leaving the top with the background of row 0 onwards.
void EraseLine(const image_c& tinted, image_c& back, int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t x2 = x + w, y2 = y + h;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x2 > back.width) x2 = back.width;
    if (y2 > back.height) y2 = back.height;
    if (x2 <= x || y2 <= y) return;
    back.Blit(x, y, &tinted, x, y, x2 - x, y2 - y, -1, -1, -1, -1);
}

// The credits move up 36 pixels a second; each line is erased, drawn and flipped on its own.
// A key ends the scroll at once; without one it stops with the closing line in the middle
// of the screen and waits for a key.
void ScrollCredits(const image_c& tinted, image_c& back) {
    const int32_t t0 = GetTime();
    int32_t offsets[CREDITS_ROW_LIMIT];
    CreditOffsets(offsets);
    bool drawn = false;
    int32_t previous = 0;
    for (;;) {
        if (machine::KeyWaiting()) return;
        const int32_t e = ElapsedScaled(t0, CREDITS_RATE);
        if (machine::KeyWaiting()) return;
        const int32_t base = CreditsBase(e);
        for (int32_t i = 0; i < creditCount; ++i) {
            const credit_t& row = creditsTable[i];
            point_c size;
            MeasureText(size, row.text);
            const int32_t x = CreditX(row, size.x);
            if (drawn) EraseLine(tinted, back, x, previous + offsets[i], size.x, size.y);
            DrawText(&back, x, base + offsets[i], row.text);
            vesa->Flip();
        }
        previous = base;
        drawn = true;
        if (-base >= creditsScrollEnd) {
            machine::ReadKey();
            return;
        }
    }
}

}  // namespace

void PlayOutro() {
    SelectSong(-1);
    if (mouse) mouse->Hide();
    image_c* back = vesa ? vesa->backBuffer : nullptr;
    if (!back || !back->pixels || back->width != 640 || back->height != 480) return;

    image_c* tinted = new (std::nothrow) image_c(640, 480, 32);
    image_c* plain = new (std::nothrow) image_c(640, 480, 32);
    if (!tinted || !tinted->pixels || !plain || !plain->pixels) {
        delete tinted;
        delete plain;
        return;
    }
    tinted->Blit(0, 0, back);
    plain->Blit(0, 0, back);

    // The show's music goes on fading while the tint is made. Silence is noted whenever it
    // comes: once the song is stopped at volume 0 the music control turns the volume up
    // again, so a fade that ends during the tint (a song that had only just started, a slow
    // machine) would otherwise leave the wait below waiting for ever.
    bool silent = musicVolume == 0;
    for (int32_t y = 0; y < 480; ++y) {
        TintRow(640, tinted->pixels + static_cast<size_t>(y) * 640 * 4);
        UpdateMusic();
        if (musicVolume == 0) silent = true;
    }
    // A key cuts the fade-out short; it stays waiting, so the scroll is skipped as well.
    while (!silent && !machine::KeyWaiting()) {
        UpdateMusic();
        if (musicVolume == 0) silent = true;
    }

    if (currentSong != -1) StopMusic();
    wantedSong = creditsSong;
    PlayMusicFile(musicFiles[creditsSong]);
    musicVolume = 63;
    targetVolume = 63;

    int32_t t0 = GetTime();
    while (ElapsedScaled(t0, 10) < HANDOVER_TENTHS) UpdateMusic();

    t0 = GetTime();
    int32_t k = 0;
    do {
        k = FadeStep(t0, TINT_FADE_RATE);
        CrossFadeScreen(k, *tinted, *plain, *back);
        vesa->Flip();
    } while (k != 255);

    // From here on, for the rest of the run, time comes from the sound kit's timer.
    fineTimeUsers = 1;
    ScrollCredits(*tinted, *back);
    while (machine::KeyWaiting()) machine::ReadKey();

    SelectSong(-1);
    std::memcpy(tinted->pixels, back->pixels, kScreenBytes);
    std::memset(plain->pixels, 255, kScreenBytes);
    t0 = GetTime();
    do {
        k = FadeStep(t0, WHITE_FADE_RATE);
        if (playerKind != 0) SetPlayerVolume(WhiteFadeVolume(k));
        CrossFadeScreen(255 - k, *tinted, *plain, *back);
        vesa->Flip();
    } while (k != 255);

    delete tinted;
    delete plain;
    StopMusic();
}
