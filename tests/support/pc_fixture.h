// The simulated PC put back to its defaults around each test, with the program's display
// and mouse objects cleaned up however the test ended.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "gfx/blend.h"
#include "gfx/vesa.h"
#include "input/eventmanager.h"
#include "input/mouse.h"
#include "platform/sim/host_sim.h"
#include "platform/sim/stage.h"

class PcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::sim::Reset();
        ResetErrorLog();
        if (!blendTable) InitBlendTables();
    }
    void TearDown() override {
        delete mouse;
        mouse = nullptr;
        delete eventManager;
        eventManager = nullptr;
        delete vesa;
        vesa = nullptr;
        delete[] cursorBuffer;
        cursorBuffer = nullptr;
        machine::sim::Reset();
        ResetErrorLog();
    }

    // Applies KW3_SIM_STAGE items; a typo in a test is a failure, not a default PC.
    static void StageItems(const std::string& items) {
        std::string bad;
        ASSERT_TRUE(machine::sim::ApplyStage(items, &bad)) << bad;
    }

    // The display driver with 640x480 set at this depth, as start-up makes it.
    static void OpenDisplay(int bitsPerPixel) {
        vesa = new vesa_c;
        ASSERT_EQ(vesa->SetMode(640, 480, bitsPerPixel), 1);
        ASSERT_NE(vesa->frameBuffer, nullptr);
    }

    static std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        for (int i = 0; i < ErrorLogCount(); ++i) {
            const logentry_t& e = ErrorLogEntry(i);
            lines.push_back(std::to_string(e.level) + " " + e.module + ": " + e.message);
        }
        return lines;
    }

    // Every byte the card can show in the current mode, padding included.
    static std::vector<uint8_t> FrameBytes() {
        const auto& d = machine::sim::Display();
        return std::vector<uint8_t>(d.pixels, d.pixels + size_t(d.bytesPerScanLine) * d.height);
    }
};
