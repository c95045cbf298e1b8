// The PC's screen in a window: the frame buffer is uploaded into a streaming texture in the
// mode's own format whenever a refresh finds it changed, and shown integer-scaled and
// centred (scaled down smoothly, keeping its aspect, in a window smaller than the screen).
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/framewatch.h"
#include "platform/hostvideo.h"
#include "platform/sdl/icon_sdl.h"
#include "platform/sdl/video_sdl.h"
#include "platform/title.h"
#include "platform/vbe.h"

namespace machine {
namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
Uint32 textureFormat = 0;
int textureWidth = 0, textureHeight = 0;
bool videoReady = false;
int displayFd = -1;  // of the window, looked up when it opens
// Drawing talks to the window system, which may read events off the connection into a
// queue of its own, where no poll() sees them.
bool displayTouched = false;
bool videoFailed = false;
std::vector<Uint32> converted;  // 8- and 24-bit modes, which no texture format matches

int WindowScale(int w, int h) {
    if (const char* s = Environment().scale.get()) {
        if (int64_t v = 0; WholeNumber(s, 1, 16, &v)) return static_cast<int>(v);
        std::fprintf(stderr,
                     "kw3report: KW3_SCALE wants a whole number from 1 to 16; using the "
                     "largest scale that fits\n");
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // Comfortably: leave room for the window's frame and a bit of the desktop.
    int scale = 1;
    while (w * (scale + 1) * 10 <= usable.w * 9 && h * (scale + 1) * 10 <= usable.h * 9) ++scale;
    return scale;
}

// Whether the user named this video driver in SDL_VIDEODRIVER (a list, commas between).
bool DriverNamed(const char* driver) {
    const char* list = Environment().videoDriver.get();
    if (!list || !driver) return false;
    const size_t n = std::strlen(driver);
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len == n && SDL_strncasecmp(p, driver, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

// SDL falls back to drivers that show nothing when no display can be reached. Unasked
// for, they are no display: the show would run unseen until killed.
bool Headless(const char* driver) {
    static const char* const kHeadless[] = {"offscreen", "dummy", "evdev"};
    for (const char* h : kHeadless) {
        if (driver && SDL_strcasecmp(driver, h) == 0) return !DriverNamed(driver);
    }
    return false;
}

bool StartVideo() {
    if (videoReady) return true;
    if (videoFailed) return false;
    videoFailed = true;  // one message, however many modes are tried
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "kw3report: no display found: %s\n", SDL_GetError());
        sdlhost::EndIfOutOfMemory("SDL");
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (Headless(driver)) {
        std::fprintf(stderr,
                     "kw3report: no display found (SDL offers only its \"%s\" video driver; "
                     "set DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER=%s to run unseen)\n",
                     driver, driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    videoFailed = false;
    videoReady = true;
    return true;
}

// Whole scales where the window holds the screen at least once; below that the screen is
// scaled down to fit, keeping its aspect, and smoothly, so text stays readable.
void FitScreen() {
    if (!renderer || !texture) return;
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0) return;
    const bool whole = outW >= textureWidth && outH >= textureHeight;
    SDL_RenderSetIntegerScale(renderer, whole ? SDL_TRUE : SDL_FALSE);
    SDL_SetTextureScaleMode(texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

// The program's title when it set one, else the show's own name.
const char* WindowTitle() {
    return Title().empty() ? "KW3 Report" : Title().c_str();
}

bool OpenWindow(int w, int h) {
    if (!StartVideo()) return false;
    if (window) return true;
    const int scale = WindowScale(w, h);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (const char* f = Environment().fullscreen.get(); f && std::strcmp(f, "0") != 0) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow(WindowTitle(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              w * scale, h * scale, flags);
    if (!window) {
        std::fprintf(stderr, "kw3report: cannot open a window: %s\n", SDL_GetError());
        sdlhost::EndIfOutOfMemory("SDL");
        return false;
    }
    sdlhost::SetWindowIcon(window);
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "kw3report: cannot draw into the window: %s\n", SDL_GetError());
        sdlhost::EndIfOutOfMemory("SDL");
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    // Small enough for a corner of the desktop, large enough to read.
    SDL_SetWindowMinimumSize(window, w / 2, h / 2);
    // The program draws its own cursor.
    SDL_ShowCursor(SDL_DISABLE);
    displayFd = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display) {
        displayFd = ConnectionNumber(info.info.x11.display);
    }
#endif
    return true;
}

Uint32 FormatOf(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 16: return SDL_PIXELFORMAT_RGB565;
        case 15: return SDL_PIXELFORMAT_RGB555;
        default: return SDL_PIXELFORMAT_RGB888;  // XRGB8888; 8 and 24 bits are widened
    }
}

void Draw() {
    displayTouched = true;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

}  // namespace

namespace host {

bool VideoOpen(const displaystate_t& d) {
    if (!OpenWindow(d.width, d.height)) return false;
    // Logical size with whole scales: SDL centres the picture and maps the pointer back
    // into screen pixels.
    SDL_RenderSetLogicalSize(renderer, d.width, d.height);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    const Uint32 format = FormatOf(d.bitsPerPixel);
    if (!texture || format != textureFormat || d.width != textureWidth ||
        d.height != textureHeight) {
        if (texture) SDL_DestroyTexture(texture);
        texture =
            SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, d.width, d.height);
        textureFormat = format;
        textureWidth = d.width;
        textureHeight = d.height;
        if (!texture) {
            std::fprintf(stderr, "kw3report: no texture: %s\n", SDL_GetError());
            sdlhost::EndIfOutOfMemory("SDL");
            return false;
        }
    }
    FitScreen();
    Draw();
    return true;
}

void VideoPresent(const displaystate_t& d, int firstRow, int rowCount) {
    if (!renderer || !texture || !d.graphics) return;
    firstRow = std::clamp(firstRow, 0, d.height);
    rowCount = std::clamp(rowCount, 0, d.height - firstRow);
    // Only the rows that changed go to the texture.
    const SDL_Rect rows{0, firstRow, d.width, rowCount};
    if (d.bitsPerPixel == 8 || d.bitsPerPixel == 24) {
        converted.resize(static_cast<size_t>(d.width) * d.height);
        for (int y = firstRow; y < firstRow + rowCount; ++y) {
            Uint32* out = converted.data() + static_cast<size_t>(y) * d.width;
            RowToRgb(d, y, [&out](Uint32 r, Uint32 g, Uint32 b) { *out++ = r << 16 | g << 8 | b; });
        }
        if (rowCount > 0) {
            SDL_UpdateTexture(texture, &rows,
                              converted.data() + static_cast<size_t>(firstRow) * d.width,
                              d.width * 4);
        }
    } else if (rowCount > 0) {
        SDL_UpdateTexture(texture, &rows,
                          d.pixels + static_cast<size_t>(firstRow) * d.bytesPerScanLine,
                          d.bytesPerScanLine);
    }
    Draw();
}

void VideoTitle(const std::string&) {
    if (window) SDL_SetWindowTitle(window, WindowTitle());
}

void VideoClose() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    displayFd = -1;
}

}  // namespace host

namespace sdlhost {

bool HandleWindowEvent(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) {
        if (renderer && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                         event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            // The window changed: draw it again from the texture, which holds the frame last
            // presented. The live frame may differ from that and change back before the next
            // refresh, which would then see nothing to present and leave it standing.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) FitScreen();
            Draw();
        }
        return true;
    }
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        // The texture's contents may be gone: the next refresh presents the whole frame.
        ForgetFrame();
        return true;
    }
    if (event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT) &&
        (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
        if (window && !event.key.repeat) {
            const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return true;
    }
    return false;
}

int DisplayFd() {
    return displayFd;
}

bool TakeDisplayTouched() {
    const bool touched = displayTouched;
    displayTouched = false;
    return touched;
}

void ShutdownVideo() {
    host::VideoClose();
    if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoReady = false;
}

void EndIfOutOfMemory(const char* module) {
    // SDL_OutOfMemory's text, and a thread whose stack could not be mapped. SDL often hides
    // the cause behind a later one ("Couldn't find matching render driver"): a system that
    // cannot even lend the room of two screens for a moment is out of memory too.
    const char* error = SDL_GetError();
    bool lacking = error && (std::strstr(error, "Out of memory") || std::strstr(error, "thread"));
    if (!lacking) {
        void* probe = std::malloc(size_t{2} * 640 * 480 * 4);
        lacking = !probe;
        std::free(probe);
    }
    if (lacking) OutOfMemory(module);
}

}  // namespace sdlhost
}  // namespace machine
