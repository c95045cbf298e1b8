// The SDL window itself, on SDL's dummy video driver with its software renderer, read back
// pixel by pixel: what it shows after a repaint must be what the change detection holds as
// shown, or a row that returns to its old contents before the next refresh stays wrong.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bios.h"
#include "platform/environment.h"
#include "platform/framewatch.h"
#include "platform/hostvideo.h"
#include "platform/sdl/video_sdl.h"
#include "platform/vbe.h"

namespace {

constexpr int kPitch = 640 * 4;

SDL_Renderer* WindowRenderer() {
    for (Uint32 id = 1; id < 16; ++id) {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return SDL_GetRenderer(w);
    }
    return nullptr;
}

// The colour the window shows in the middle of row y of the screen (scale 1).
Uint32 Shown(int y) {
    SDL_Renderer* renderer = WindowRenderer();
    if (!renderer) return 0xDEADBEEF;
    Uint32 pixel = 0;
    const SDL_Rect at{320, y, 1, 1};
    if (SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGB888, &pixel, 4) != 0) {
        return 0xDEADBEEF;
    }
    return pixel & 0xFFFFFF;
}

// A refresh as the card does it: the host is given the frame only when it changed.
void Refresh() {
    const machine::displaystate_t& d = machine::CurrentDisplay();
    int first = 0, rows = 0;
    if (machine::FrameChanged(d, &first, &rows)) machine::host::VideoPresent(d, first, rows);
}

class SdlWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("KW3_SCALE", "1", 1);
        machine::ReadEnvironment();
        machine::ResetVbe();
        machine::ForgetFrame();
        machine::realregs_t regs;
        regs.eax = 0x4F02;
        regs.ebx = 0x4129;  // 640x480, 32 bits, linear
        machine::VbeCall(regs);
        ASSERT_EQ(machine::AX(regs), 0x004F) << SDL_GetError();
        ASSERT_NE(WindowRenderer(), nullptr);
        Refresh();
    }
    void TearDown() override {
        machine::ResetVbe();
        machine::ForgetFrame();
        machine::sdlhost::ShutdownVideo();
    }
    // A row drawn by the program, which then reaches a service point.
    static void Fill(int row, uint8_t value) {
        std::memset(machine::VideoMemory() + static_cast<size_t>(row) * kPitch, value, kPitch);
        machine::NoteProgramRan();
    }
};

TEST_F(SdlWindowTest, ARepaintShowsTheFrameLastPresented) {
    for (const Uint8 event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        SCOPED_TRACE(event == SDL_WINDOWEVENT_EXPOSED ? "exposed" : "resized");
        ASSERT_EQ(Shown(10), 0x000000u);
        // The program draws a row white, the window is repainted before the next refresh,
        // and the row is black again by then.
        Fill(10, 0xFF);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        EXPECT_TRUE(machine::sdlhost::HandleWindowEvent(e));
        Fill(10, 0x00);
        Refresh();
        EXPECT_EQ(Shown(10), 0x000000u);
        // A row that stays changed is shown by the refresh as ever.
        Fill(20, 0xFF);
        EXPECT_TRUE(machine::sdlhost::HandleWindowEvent(e));
        Refresh();
        EXPECT_EQ(Shown(20), 0xFFFFFFu);
        Fill(20, 0x00);
        Refresh();
    }
}

}  // namespace
