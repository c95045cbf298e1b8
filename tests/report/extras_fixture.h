// The simulated PC with a display, an event queue and pictures of our own, for running the
// intro, the outro and the gag page in the test process.
#pragma once

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/timebase.h"
#include "gfx/font.h"
#include "gfx/jpeg_fixture.h"
#include "music/assetdir.h"
#include "music/music.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/service.h"
#include "platform/sim/host_sim.h"
#include "support/events.h"
#include "support/pc_fixture.h"

namespace extras {

struct rgb_t {
    uint8_t r, g, b;
};

// A JPEG of the given size whose pixel (x, y) has the colour colour(x, y). At the highest
// quality, areas of one colour decode to within a step or two of it.
inline std::vector<uint8_t> MakeJpeg(int width, int height,
                                     const std::function<rgb_t(int, int)>& colour) {
    return RgbJpeg(width, height, 100, [&colour](int x, int y, JSAMPLE* rgb) {
        const rgb_t p = colour(x, y);
        rgb[0] = p.r;
        rgb[1] = p.g;
        rgb[2] = p.b;
    });
}

inline std::vector<uint8_t> SolidJpeg(rgb_t colour, int width = 640, int height = 480) {
    return MakeJpeg(width, height, [colour](int, int) { return colour; });
}

// Bytes blue, green, red, alpha of a 32-bit pixel.
inline uint32_t Pixel(const surface_c& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.pixels + (static_cast<size_t>(y) * s.width + x) * 4, 4);
    return v;
}
inline int Blue(uint32_t p) {
    return p & 255;
}
inline int Green(uint32_t p) {
    return (p >> 8) & 255;
}
inline int Red(uint32_t p) {
    return (p >> 16) & 255;
}

inline bool Near(uint32_t p, rgb_t c, int tolerance = 3) {
    return std::abs(Red(p) - c.r) <= tolerance && std::abs(Green(p) - c.g) <= tolerance &&
           std::abs(Blue(p) - c.b) <= tolerance;
}

// A font whose every glyph is an opaque white block 8 pixels wide, so that a line of text
// shows as a white band of known width (a space leaves a 6-pixel gap).
inline image_c* BlockFont() {
    auto* font = new image_c(8, FONT_GLYPHS * FONT_LINE_HEIGHT, 32);
    std::memset(font->pixels, 255, static_cast<size_t>(font->width) * font->height * 4);
    return font;
}

// Copies of the back buffer (or of the visible screen) taken at given virtual times, at the
// service points where the program lets time pass; and events put into the queue at given
// times. Times count from the object's creation.
class snapshots_t {
  public:
    explicit snapshots_t(std::vector<double> seconds, bool ofScreen = false)
        : due(std::move(seconds)), screen(ofScreen) {
        taken.resize(due.size());
        origin_ns = machine::sim::Now_ns();
        active = this;
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            machine::AddServiceHook(1000, [](int64_t) {
                if (active) active->Take();
            });
        }
    }
    ~snapshots_t() { active = nullptr; }

    std::vector<std::vector<uint8_t>> taken;  // empty where the time never came

    void PutEventAt(double seconds, event_t event) { events.push_back({seconds, event, false}); }
    void DoAt(double seconds, void (*action)()) { actions.push_back({seconds, action}); }

  private:
    struct timedevent_t {
        double seconds;
        event_t event;
        bool done;
    };

    void Take() {
        const double now = (machine::sim::Now_ns() - origin_ns) / 1e9;
        for (size_t i = 0; i < due.size(); ++i) {
            if (!taken[i].empty() || now < due[i] || !vesa) continue;
            const surface_c* s = screen ? &vesa->screen : vesa->backBuffer;
            if (!s || !s->pixels) continue;
            taken[i].assign(s->pixels, s->pixels + static_cast<size_t>(s->width) * s->height *
                                                       s->bytesPerPixel);
        }
        for (auto& [seconds, action] : actions) {
            if (action && now >= seconds) std::exchange(action, nullptr)();
        }
        for (timedevent_t& e : events) {
            if (!e.done && now >= e.seconds && eventManager) {
                eventManager->PutEvent(e.event);
                e.done = true;
            }
        }
    }

    std::vector<double> due;
    bool screen;
    std::vector<timedevent_t> events;
    std::vector<std::pair<double, void (*)()>> actions;
    int64_t origin_ns = 0;
    static inline snapshots_t* active = nullptr;
};

inline uint32_t PixelOf(const std::vector<uint8_t>& frame, int x, int y) {
    uint32_t v;
    std::memcpy(&v, frame.data() + (static_cast<size_t>(y) * 640 + x) * 4, 4);
    return v;
}

inline double SecondsSince(int64_t start_ns) {
    return (machine::sim::Now_ns() - start_ns) / 1e9;
}

}  // namespace extras

// The display set, an event queue, no mouse driver object (the screens run with the cursor
// hidden), the music idle. A DOS break (a wait that can never end) ends in Exit, which the
// test program turns into a failure of the test.
class ExtrasTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        eventManager = new eventmanager_c;
        fineTimeUsers = 0;
        currentSong = wantedSong = -1;
        musicVolume = targetVolume = 0;
    }
    void TearDown() override {
        FreeFont();
        fineTimeUsers = 0;
        currentSong = wantedSong = -1;
        musicVolume = targetVolume = 0;
        PcTest::TearDown();
    }

    // Plain files in a directory of the test's own, found by OpenAsset.
    void Assets(const std::vector<testmodules::member_t>& files) {
        assets = std::make_unique<testmodules::assetdir_t>(
            files, std::vector<testmodules::member_t>{}, std::vector<testmodules::member_t>{});
    }

    std::unique_ptr<testmodules::assetdir_t> assets;
};
