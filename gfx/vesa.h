// The display: the VESA BIOS's modes, the linear frame buffer of the mode set, and the
// 32-bit back buffer that everything is drawn into and that Flip copies to the screen.
#pragma once

#include <cstdint>

#include "gfx/image.h"

// Offsets of the VBE mode information block's fields that the program reads.
inline constexpr int VBE_MODEATTRIBUTES = 0;
inline constexpr int VBE_BYTESPERSCANLINE = 16;
inline constexpr int VBE_XRESOLUTION = 18;
inline constexpr int VBE_YRESOLUTION = 20;
inline constexpr int VBE_BITSPERPIXEL = 25;
inline constexpr int VBE_PHYSBASEPTR = 40;
inline constexpr int VBE_MODES = 512;

class vesa_c {
  public:
    // Reads the controller information and records every listed mode. Failures are logged;
    // the object can always be destroyed.
    vesa_c();
    virtual ~vesa_c();
    vesa_c(const vesa_c&) = delete;
    vesa_c& operator=(const vesa_c&) = delete;

    // Records the information block of one mode number (the constructor's helper).
    void AddMode(int mode);
    // Sets the mode with its linear frame buffer, maps it, makes the back buffer. 1 or 0.
    int SetModeDirect(int mode);
    // The lowest recorded mode of exactly this size and depth with a linear frame buffer
    // that can be set. 1 when one was set.
    int SetMode(int width, int height, int bitsPerPixel);
    // Copies the back buffer's dirty rectangle to the screen and empties it.
    void Flip();

    // Little-endian fields of a recorded information block.
    int ModeWord(int mode, int offset) const;
    uint32_t ModeDword(int mode, int offset) const;

    uint8_t modeInfo[VBE_MODES][256];
    int32_t modePresent[VBE_MODES];
    int32_t dosBlock = 0;  // low 16 bits selector, high 16 bits real-mode segment
    int32_t currentMode = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    uint8_t* frameBuffer = nullptr;  // where the frame buffer is mapped; null while none is
    surface_c screen;                // the frame buffer as a picture; owns nothing
    image_c* backBuffer = nullptr;

  private:
    void ReleaseDosBlock();
};

// The display driver of the run; null until the start-up chain creates it.
extern vesa_c* vesa;
