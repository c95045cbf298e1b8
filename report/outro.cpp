#include "report/outro.h"

#include <cstring>

#include "gfx/blend.h"
#include "gfx/image.h"

// The left column of the thanks must stay narrower than 100 pixels, or it runs into the
// right one.
const credit_t creditsTable[CREDITS_ROWS] = {
    {"VORN PRESENTS: THE KW3 REPORT", -1, 0},
    {"code and pictures by Zarnik", -1, 1},
    {"texts by Pellwurm and Ilvy", -1, 1},
    {"music by Oktaven", -1, 1},
    {"many thanks to", -1, 1},
    {"Wenna", 100, 1},
    {"for the hut, the stove and the soup", 200, 0},
    {"Torvid", 100, 1},
    {"for the sledge and the long way up", 200, 0},
    {"greetings go out to", -1, 2},
    {"everyone who came up to KW3", -1, 2},
    {"down in the village:", -1, 2},
    {"the innkeeper and the baker", -1, 1},
    {"and the driver of the snow plough", -1, 1},
    {"the groups:", -1, 2},
    {"Glimmerfrost - Tannenbit", -1, 2},
    {"Polarwelle - Kufenklang", -1, 1},
    {"Firnlicht - Rodelwerk", -1, 1},
    {"Pistenpixel - Bergmond", -1, 1},
    {"Loipenfuchs - Eiszapf", -1, 1},
    {"and the lone wolves:", -1, 2},
    {"Quarzel", -1, 1},
    {"Fenrik", -1, 1},
    {"Holmgrim", -1, 1},
    {"Sprudel", -1, 1},
    {"Wintertak", -1, 1},
    {"Mirabold", -1, 1},
    {"and not to forget", -1, 2},
    {"the ski lift that never ran", -1, 1},
    {"see you next winter!", -1, 25},
};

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

void CreditOffsets(int32_t offsets[CREDITS_ROWS]) {
    int32_t offset = 0;
    for (int32_t i = 0; i < CREDITS_ROWS; ++i) {
        offset = static_cast<int32_t>(creditsTable[i].advance * 30.0 + offset);
        offsets[i] = offset;
    }
}

void CrossFadeScreen(int32_t k, const image_c& a, const image_c& b, image_c& back) {
    FillFadeTable(k);
    CrossFadeRow(640 * 480, a.pixels, b.pixels, back.pixels);
    back.AddDirty(rect_c(0, 0, 640, 480, 640, 480));
}

void PlayOutro() {}
