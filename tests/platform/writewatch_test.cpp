// Writes into watched memory are seen through real faults of read-only pages, and a still
// screen is then looked at only where the program wrote.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/capture.h"
#include "platform/dosfiles.h"
#include "platform/framewatch.h"
#include "platform/rawcapture.h"
#include "platform/sim/host_sim.h"
#include "platform/sim/video_sim.h"
#include "platform/vbe.h"
#include "platform/writewatch.h"
#include "support/pc_fixture.h"
#include "support/testdir.h"

namespace {

using runs_t = std::vector<std::pair<size_t, size_t>>;

runs_t Runs() {
    runs_t runs;
    machine::WriteWatchRuns([&](size_t from, size_t end) { runs.emplace_back(from, end); });
    return runs;
}

// Four pages of their own, watched, and let go again however the test ends.
class WriteWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!machine::WriteWatchCanProtect()) GTEST_SKIP() << "no page protection here";
        page = machine::WriteWatchPageSize();
        void* p =
            mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        region = static_cast<volatile uint8_t*>(p);
        ASSERT_TRUE(machine::WriteWatchStart(const_cast<uint8_t*>(region), 4 * page));
    }
    void TearDown() override {
        machine::WriteWatchStop();
        if (region) munmap(const_cast<uint8_t*>(region), 4 * page);
    }
    size_t page = 0;
    volatile uint8_t* region = nullptr;
};

TEST_F(WriteWatchTest, StoresAreSeenAsRunsOfWrittenPages) {
    struct writecase_t {
        const char* name;
        std::vector<std::pair<int, int>> at;  // page and byte in it (-1: its last)
        std::vector<std::pair<int, int>> pages;
    };
    const writecase_t cases[] = {
        {"nothing written", {}, {}},
        {"the last byte of the last page", {{3, -1}}, {{3, 4}}},
        {"the first and the last page", {{0, 0}, {3, 7}}, {{0, 1}, {3, 4}}},
        {"two neighbours, one twice", {{1, 5}, {2, 0}, {2, 9}}, {{1, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(machine::WriteWatchStart(const_cast<uint8_t*>(region), 4 * page));
        for (const auto& [index, byte] : c.at) {
            const size_t offset = index * page + (byte < 0 ? page - 1 : static_cast<size_t>(byte));
            region[offset] = static_cast<uint8_t>(region[offset] + 1);
        }
        runs_t want;
        for (const auto& [from, end] : c.pages) want.emplace_back(from * page, end * page);
        EXPECT_EQ(Runs(), want);
    }
}

TEST_F(WriteWatchTest, ARestartWatchesTheWrittenPagesAgainAndAStopEndsIt) {
    region[page] = 1;
    EXPECT_EQ(Runs(), (runs_t{{page, 2 * page}}));
    machine::WriteWatchRestart();
    EXPECT_TRUE(Runs().empty());
    region[page + 1] = 2;  // the same page faults again
    EXPECT_EQ(Runs(), (runs_t{{page, 2 * page}}));
    EXPECT_EQ(region[page], 1);
    EXPECT_EQ(region[page + 1], 2);
    machine::WriteWatchStop();
    EXPECT_FALSE(machine::WriteWatchActive());
    region[0] = 3;  // writable, and nothing is noted
    EXPECT_TRUE(Runs().empty());
}

// The browser's way: the pages stay writable, stores go unnoticed, and only the writes
// declared beforehand count, cut to the region.
TEST_F(WriteWatchTest, WithoutProtectionOnlyDeclaredWritesCount) {
    ASSERT_TRUE(machine::WriteWatchStart(const_cast<uint8_t*>(region), 4 * page, false));
    region[0] = 1;
    region[3 * page] = 2;
    EXPECT_TRUE(Runs().empty());
    machine::WriteWatchOpen(const_cast<uint8_t*>(region) + page - 1, 2);  // across two pages
    machine::WriteWatchOpen(const_cast<uint8_t*>(region) + 3 * page + 5, 16 * page);
    EXPECT_EQ(Runs(), (runs_t{{0, 2 * page}, {3 * page, 4 * page}}));
    machine::WriteWatchRestart();
    EXPECT_TRUE(Runs().empty());
    region[2 * page] = 3;
    EXPECT_TRUE(Runs().empty());
}

// The kernel does not fault on a read-only page: it fails the read. Opened first, the
// read lands, and its pages count as written.
TEST_F(WriteWatchTest, AFileReadIntoWatchedPagesLands) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char text[] = "frame";
    ASSERT_EQ(write(fds[1], text, sizeof text), static_cast<ssize_t>(sizeof text));
    uint8_t* into = const_cast<uint8_t*>(region) + 2 * page - 2;  // across two pages
    EXPECT_EQ(machine::DosRead(fds[0], into, sizeof text), static_cast<int>(sizeof text));
    EXPECT_EQ(std::memcmp(into, text, sizeof text), 0);
    EXPECT_EQ(Runs(), (runs_t{{page, 3 * page}}));
    close(fds[0]);
    close(fds[1]);
}

// A fault outside the watched region is not swallowed: the process still dies of it.
TEST_F(WriteWatchTest, AStrayStoreElsewhereStillFaults) {
    void* p = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    volatile uint8_t* elsewhere = static_cast<volatile uint8_t*>(p);
    EXPECT_DEATH({ *elsewhere = 1; }, "");
    munmap(p, page);
}

class FrameWatchTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        if (!machine::WriteWatchCanProtect()) GTEST_SKIP() << "no page protection here";
    }
    static uint8_t* Pixels() { return machine::VideoMemory(); }

    // A 32-bit screen that stood still until it was watched, and half a second more:
    // nothing written, nothing compared, nothing shown.
    void OpenStillScreen() {
        OpenDisplay(32);
        machine::sim::RunFor_ns(100'000'000);
        ASSERT_TRUE(machine::FrameWatched());
        presents = machine::sim::VideoPresents();
        compared = machine::FrameRowsCompared();
        machine::sim::RunFor_ns(500'000'000);
        EXPECT_EQ(machine::FrameRowsCompared(), compared) << "nothing written, nothing compared";
        EXPECT_EQ(machine::sim::VideoPresents(), presents);
    }
    static constexpr size_t kPitch = 640 * 4;
    // The most rows a written page can touch.
    static int64_t RowsPerPage() {
        return static_cast<int64_t>(machine::WriteWatchPageSize() / kPitch) + 2;
    }
    int presents = 0;
    int64_t compared = 0;
};

// Once the screen stood still for a few refreshes nothing is compared until the program
// writes; then only the rows of the written pages are, and a change is shown.
TEST_F(FrameWatchTest, AStillScreenIsComparedOnlyWhereTheProgramWrote) {
    ASSERT_NO_FATAL_FAILURE(OpenStillScreen());

    // A store of the same value: the page is looked at, nothing is shown, the watch stays.
    Pixels()[kPitch * 200] = Pixels()[kPitch * 200];
    machine::sim::RunFor_ns(20'000'000);
    EXPECT_EQ(machine::sim::VideoPresents(), presents);
    EXPECT_TRUE(machine::FrameWatched());
    EXPECT_GT(machine::FrameRowsCompared(), compared);
    EXPECT_LE(machine::FrameRowsCompared(), compared + RowsPerPage());

    // The last pixel of the screen, in the frame's last page.
    const machine::displaystate_t& d = machine::CurrentDisplay();
    Pixels()[kPitch * 479 + 4 * 639] = 0x80;
    EXPECT_TRUE(machine::FramePending(d));
    int first = -1, rows = -1;
    EXPECT_TRUE(machine::FrameChanged(d, &first, &rows));
    EXPECT_EQ(first, 479);
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(machine::FrameWatched()) << "a change ends the watch";
    EXPECT_FALSE(machine::FrameChanged(d));

    // Two pages far apart: both are seen, the rows between them are not compared.
    machine::sim::RunFor_ns(100'000'000);
    ASSERT_TRUE(machine::FrameWatched());
    const int64_t before = machine::FrameRowsCompared();
    Pixels()[kPitch * 10] = 0x11;
    Pixels()[kPitch * 400 + 8] = 0x22;
    EXPECT_TRUE(machine::FrameChanged(d, &first, &rows));
    EXPECT_EQ(first, 10);
    EXPECT_EQ(rows, 391);
    EXPECT_LE(machine::FrameRowsCompared(), before + 2 * RowsPerPage());
}

// The browser's way (no page protection): a still screen is not compared at all, stores of
// the program go unseen, and a Flip is compared and shown only in the rows it declared.
TEST_F(FrameWatchTest, WithoutProtectionOnlyTheDeclaredRowsAreCompared) {
    StageItems("nowatch");
    ASSERT_NO_FATAL_FAILURE(OpenStillScreen());

    vesa->backBuffer->dirty.x1 = -1;  // nothing drawn before
    std::memset(vesa->backBuffer->pixels + kPitch * 300, 0x7F, kPitch * 2);
    vesa->backBuffer->AddDirty(rect_c(0, 300, 640, 302, 640, 2));
    vesa->Flip();
    int first = -1, rows = -1;
    EXPECT_TRUE(machine::FrameChanged(machine::CurrentDisplay(), &first, &rows));
    EXPECT_EQ(first, 300);
    EXPECT_EQ(rows, 2);
    EXPECT_LE(machine::FrameRowsCompared(), compared + 2 * RowsPerPage());
    EXPECT_EQ(machine::sim::VideoPresents(), presents);
}

// A new mode is shown whole while the old one was watched, and its own frame is watched
// in turn.
TEST_F(FrameWatchTest, AModeChangeEndsTheWatchAndTheNewModeIsWatched) {
    OpenDisplay(32);
    machine::sim::RunFor_ns(100'000'000);
    ASSERT_TRUE(machine::FrameWatched());
    const int presents = machine::sim::VideoPresents();
    ASSERT_EQ(vesa->SetMode(640, 480, 16), 1);  // clears the watched memory
    machine::sim::RunFor_ns(20'000'000);
    EXPECT_EQ(machine::sim::VideoPresents(), presents + 1);
    machine::sim::RunFor_ns(100'000'000);
    ASSERT_TRUE(machine::FrameWatched());
    Pixels()[640 * 2 * 479 + 2 * 639] = 0xFF;  // the last pixel of the smaller frame
    machine::sim::RunFor_ns(20'000'000);
    EXPECT_EQ(machine::sim::VideoPresents(), presents + 2);
}

// The captures keep a frame they converted while the screen stands still, and must still
// see the change that ends it, through the watch, and the change back. Each capture gives
// the blue of the pixel at (0, 300) frame by frame; the values in a row that repeat are
// one phase.
TEST_F(FrameWatchTest, CapturesSeeEveryChangeOfAStillScreen) {
    enum class kind_t { raw, png };
    for (const kind_t kind : {kind_t::raw, kind_t::png}) {
        SCOPED_TRACE(kind == kind_t::raw ? "raw" : "png");
        machine::sim::Reset();
        const testdir_t captures;
        const std::string raw = captures / "frames.raw";
        if (kind == kind_t::raw) {
            ASSERT_TRUE(machine::OpenRawCapture(raw.c_str()));
        } else {
            machine::SetCaptureDirectory(captures.path().c_str());
        }
        OpenDisplay(32);
        uint8_t* pixel = Pixels() + 640 * 4 * 300;
        machine::sim::RunFor_ns(100'000'000);
        EXPECT_TRUE(machine::FrameWatched());
        *pixel = 0x40;
        machine::sim::RunFor_ns(100'000'000);
        *pixel = 0x00;
        machine::sim::RunFor_ns(50'000'000);
        *pixel = 0x40;  // the same change once more, after the screen stood still again
        machine::sim::RunFor_ns(100'000'000);

        std::vector<int> blues;
        if (kind == kind_t::raw) {
            machine::CloseRawCapture();
            std::ifstream in(raw, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            const size_t frame = 640 * 480 * 3;
            ASSERT_EQ(bytes.size() % frame, 0u);
            for (size_t at = 0; at < bytes.size(); at += frame) {
                blues.push_back(static_cast<uint8_t>(bytes[at + 640 * 3 * 300 + 2]));
            }
        } else {
            ASSERT_TRUE(machine::FinishCapture());
            machine::SetCaptureDirectory(nullptr);
            std::vector<std::string> names;
            for (const auto& f : std::filesystem::directory_iterator(captures.path())) {
                names.push_back(f.path().string());
            }
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                png_image image{};
                image.version = PNG_IMAGE_VERSION;
                ASSERT_TRUE(png_image_begin_read_from_file(&image, name.c_str()));
                image.format = PNG_FORMAT_RGB;
                std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
                ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
                blues.push_back(rgb[640 * 3 * 300 + 2]);
            }
        }
        std::vector<int> phases;
        for (const int b : blues) {
            if (phases.empty() || phases.back() != b) phases.push_back(b);
        }
        EXPECT_EQ(phases, (std::vector<int>{0, 0x40, 0, 0x40}));
        EXPECT_GE(blues.size(), 20u);
        delete vesa;  // the next kind opens its own
        vesa = nullptr;
    }
}

}  // namespace
