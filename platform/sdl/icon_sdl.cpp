/*
 * Decodes the icon PNG to RGBA with libpng's simplified API and hands it to SDL; a failed step
 * returns silently, leaving the window without it.
 */
#include "platform/sdl/icon_sdl.h"

#include <SDL.h>
#include <png.h>

#include <string>
#include <vector>

#include "platform/datadir.h"

namespace machine::sdlhost {

void SetWindowIcon(SDL_Window* window) {
    const std::string path = ProgramIconFile();
    if (!window || path.empty()) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return;
    // PNG_IMAGE_SIZE depends on this format: 4 bytes a pixel, so 64x64 needs 16384.
    image.format = PNG_FORMAT_RGBA;
    // An icon is small; anything larger is not ours.
    if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
        // Needed on this exit because png_image_finish_read, which otherwise releases the image,
        // is never reached.
        png_image_free(&image);
        return;
    }
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return;
    // The surface borrows the vector's memory, so pixels must outlive it.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
        static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace machine::sdlhost
