/*
 * Turns staging text into changes of the shared PcConfig(), which vbe.cpp reads when it answers,
 * and gives tests access to the clock and the display. ApplyStage cuts the text at commas and
 * hands the items in order to ApplyItem, which edits the configuration in place, with ParseMode
 * and ParseNumber checking the values. Items that change the whole mode table touch only the modes
 * present at that moment, so their order matters.
 */
#include "platform/sim/stage.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/capture.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/sim/host_sim.h"
#include "platform/vbe.h"
#include "platform/vga.h"

namespace machine::sim {
namespace {

// strtol leaves end at the first character it could not use, so trailing text such as 12x fails.
// Empty text needs its own test, as it would otherwise pass as 0. *out is written only on success.
bool ParseNumber(const std::string& text, int base, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (*end || v < 0) return false;
    *out = v;
    return true;
}

// An empty part between two separators is kept, but a trailing separator adds none and empty text
// gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// 111:640x480x16:pitch=1408 splits into the number 111h, the size and one option. The mode is
// built in a local copy, so *mode stays untouched on failure.
bool ParseMode(const std::string& spec, vbemodedef_t* mode) {
    const auto parts = Split(spec, ':');
    if (parts.size() < 2) return false;
    long number = 0;
    if (!ParseNumber(parts[0], 16, &number) || number > 0xFFFF) return false;
    const auto size = Split(parts[1], 'x');
    long w = 0, h = 0, b = 0;
    if (size.size() != 3 || !ParseNumber(size[0], 10, &w) || !ParseNumber(size[1], 10, &h) ||
        !ParseNumber(size[2], 10, &b) || w > 4096 || h > 4096 || b > 32) {
        return false;
    }
    vbemodedef_t m;
    m.number = static_cast<uint16_t>(number);
    m.width = static_cast<uint16_t>(w);
    m.height = static_cast<uint16_t>(h);
    m.bitsPerPixel = static_cast<uint8_t>(b);
    m.physBase = kLfbPhysical;
    for (size_t i = 2; i < parts.size(); ++i) {
        const size_t eq = parts[i].find('=');
        if (eq == std::string::npos) return false;
        const std::string key = parts[i].substr(0, eq);
        long v = 0;
        if (!ParseNumber(parts[i].substr(eq + 1), key == "pitch" ? 10 : 16, &v)) return false;
        if (key == "attr" && v <= 0xFFFF) {
            m.attributes = static_cast<uint16_t>(v);
        } else if (key == "phys" && v <= 0xFFFFFFFFL) {
            m.physBase = static_cast<uint32_t>(v);
        } else if (key == "pitch" && v <= 0xFFFF) {
            m.bytesPerScanLine = static_cast<uint16_t>(v);
        } else if (key == "info" && v <= 0xFFFF) {
            m.infoResult = static_cast<uint16_t>(v);
        } else if (key == "set" && v <= 0xFFFF) {
            m.setResult = static_cast<uint16_t>(v);
        } else {
            return false;
        }
    }
    *mode = m;
    return true;
}

bool ApplyItem(const std::string& item, bool* customModes) {
    pcconfig_t& pc = PcConfig();
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    const bool hasValue = eq != std::string::npos;
    long v = 0;
    if (!hasValue) {
        if (key == "nomouse") {
            pc.mousePresent = false;
        } else if (key == "nolock") {
            pc.lockRefused = true;
        } else if (key == "nomap") {
            pc.mapRefused = true;
        } else if (key == "nounmap") {
            pc.unmapRefused = true;
        } else if (key == "nowatch") {
            pc.storesUnseen = true;
        } else if (key == "vbe12") {
            pc.vbeVersion = 0x0102;
            for (auto& m : pc.modes) {
                // Clears bit 7, the linear frame buffer flag that SetVbeMode tests: 9Bh becomes
                // 1Bh.
                m.attributes &= static_cast<uint16_t>(~0x80);
                m.physBase = 0;
            }
        } else if (key == "no16bit") {
            std::vector<vbemodedef_t> kept;
            std::vector<uint16_t> list;
            for (const auto& m : pc.modes) {
                if (m.bitsPerPixel != 16) kept.push_back(m);
            }
            // The list is filtered against the old table, so pc.modes must not be replaced before
            // this loop ends. Numbers that match no mode stay listed.
            for (const uint16_t n : pc.modeList) {
                bool sixteen = false;
                for (const auto& m : pc.modes) sixteen |= m.number == n && m.bitsPerPixel == 16;
                if (!sixteen) list.push_back(n);
            }
            pc.modes = kept;
            pc.modeList = list;
        } else {
            return false;
        }
        return true;
    }
    if (key == "sig") {
        if (value.size() > 4) return false;
        std::memset(pc.signature, 0, sizeof pc.signature);
        std::memcpy(pc.signature, value.data(), value.size());
        return true;
    }
    if (key == "mode") {
        vbemodedef_t m;
        // Parsed before the table is cleared, so a malformed first mode leaves the existing table
        // in place.
        if (!ParseMode(value, &m)) return false;
        if (!*customModes) {
            pc.modes.clear();
            pc.modeList.clear();
            *customModes = true;
        }
        pc.modes.push_back(m);
        pc.modeList.push_back(m.number);
        return true;
    }
    if (key == "list") {
        std::vector<uint16_t> list;
        for (const auto& n : Split(value, '/')) {
            if (!ParseNumber(n, 16, &v) || v > 0xFFFF) return false;
            list.push_back(static_cast<uint16_t>(v));
        }
        pc.modeList = list;
        return true;
    }
    const bool decimal = key == "pad" || key == "dosmem";
    if (!ParseNumber(value, decimal ? 10 : 16, &v) || v > 0xFFFF) return false;
    const auto word = static_cast<uint16_t>(v);
    if (key == "dosmem") {
        pc.dosFreeParagraphs = static_cast<int>(v);
    } else if (key == "intfail") {
        pc.interruptRefusedAx = word;
    } else if (key == "intnomem") {
        pc.interruptNoMemoryAx = word;
    } else if (key == "version") {
        pc.vbeVersion = word;
    } else if (key == "vbe00") {
        pc.controllerResult = word;
    } else if (key == "vbe01") {
        for (auto& m : pc.modes) m.infoResult = word;
    } else if (key == "vbe02") {
        for (auto& m : pc.modes) m.setResult = word;
    } else if (key == "pad") {
        for (auto& m : pc.modes) {
            // Computed from the width, not from the current pitch: 640 pixels at 16 bits with
            // pad=128 give 1280 + 128 = 1408, and a second pad replaces the first instead of
            // adding to it.
            m.bytesPerScanLine = static_cast<uint16_t>(m.width * BytesPerPixel(m.bitsPerPixel) + v);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

void Reset() {
    ResetClock();
    ResetPc(Now_ns());
    ResetVideo();
}

pcconfig_t& Stage() {
    return PcConfig();
}

bool ApplyStage(const std::string& text, std::string* error) {
    // Lives for one call: a later ApplyStage starts afresh, and its first mode item replaces the
    // table again.
    bool customModes = false;
    for (const auto& item : Split(text, ',')) {
        if (item.empty()) continue;
        if (!ApplyItem(item, &customModes)) {
            if (error) *error = item;
            return false;
        }
    }
    return true;
}

// Refers to the live state, which the next mode set changes; copy it to compare before and after.
const displaystate_t& Display() {
    return CurrentDisplay();
}

std::vector<uint8_t> ScreenRgb() {
    std::vector<uint8_t> rgb;
    FrameToRgb(CurrentDisplay(), rgb);
    return rgb;
}

int64_t PresentedFrames() {
    // The qualifier is needed: unqualified, the name would find this function and recurse without
    // end.
    return machine::PresentedFrames();
}

void RunFor_ns(int64_t duration_ns) {
    // The clock moves in whole steps, so at the default 1 ms step a request for 2,500,000 ns lasts
    // at least 3 ms. A duration of zero or less returns at once.
    const int64_t end = Now_ns() + duration_ns;
    while (Now_ns() < end) CoarseClock();
}

}  // namespace machine::sim
