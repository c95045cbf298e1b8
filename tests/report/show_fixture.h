// Small screens, pictures and a font for the widget and slide tests.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "gfx/blend.h"
#include "gfx/font.h"
#include "gfx/gfx_helpers.h"
#include "gfx/image.h"
#include "gfx/vesa.h"
#include "input/mouse.h"
#include "support/events.h"

inline image_c* MakePicture(int w, int h, uint32_t colour) {
    auto* picture = new image_c(w, h, 32);
    Fill(*picture, colour);
    return picture;
}

// The letter 'A' is a solid white block 8 pixels wide; every other glyph is empty, and the
// space advances 6 as always.
inline constexpr uint32_t TEST_GLYPH_COLOUR = 0xFFFFFFFFu;
inline constexpr int32_t TEST_GLYPH_WIDTH = 8;

inline void UseTestFont() {
    auto* font = MakePicture(TEST_GLYPH_WIDTH, FONT_GLYPHS * FONT_LINE_HEIGHT, 0);
    const int band = glyphIndex[static_cast<unsigned char>('A')] - 1;
    for (int y = band * FONT_LINE_HEIGHT; y < (band + 1) * FONT_LINE_HEIGHT; ++y) {
        for (int x = 0; x < TEST_GLYPH_WIDTH; ++x) SetPixel(*font, x, y, TEST_GLYPH_COLOUR);
    }
    SetFontImage(font);
}

// Widgets flip and move the cursor through the global display and mouse; these tests draw
// into a picture of their own with neither present.
class WidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        NeedBlendTables();
        savedVesa = vesa;
        savedMouse = mouse;
        vesa = nullptr;
        mouse = nullptr;
        UseTestFont();
    }
    void TearDown() override {
        FreeFont();
        vesa = savedVesa;
        mouse = savedMouse;
    }

    vesa_c* savedVesa = nullptr;
    mouse_c* savedMouse = nullptr;
};
