// The emulated PC's display hardware and input surroundings as the program meets them:
// the VESA BIOS's answers, conventional memory, the retrace bit, input scripts and frames.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "io/endian.h"
#include "platform/capture.h"
#include "platform/framewatch.h"
#include "platform/host.h"
#include "platform/idle.h"
#include "platform/inputscript.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/machine.h"
#include "platform/service.h"
#include "platform/sim/host_sim.h"
#include "platform/vbe.h"
#include "platform/vga.h"
#include "support/pc_fixture.h"
#include "support/testdir.h"

namespace {

using MachineTest = PcTest;

// Issues a VBE call through DPMI's simulated real-mode interrupt and returns the registers it
// left. The expectation covers only the DPMI call; VBE's own verdict is in AX, 0x004F for done and
// 0x014F for refused, which the callers check. CX comes before BX because the mode query takes its
// mode number in CX, while setting a mode takes it in BX.
machine::realregs_t Vbe(uint16_t ax, uint16_t segment, uint32_t cx = 0, uint32_t bx = 0) {
    machine::realregs_t r;
    r.eax = ax;
    r.ebx = bx;
    r.ecx = cx;
    r.es = segment;
    EXPECT_EQ(machine::DpmiSimulateRealModeInterrupt(0x10, &r), 0);
    return r;
}

TEST_F(MachineTest, VbeControllerAndModeInfoFollowTheVbe2Layout) {
    uint16_t sel = 0;
    // DOS memory is counted in 16-byte paragraphs, so 33 of them are 528 bytes, enough for the
    // 512-byte VBE 2.0 controller block. The segment times 16 is the block's linear address.
    const int seg = machine::DpmiAllocDosMemory(33, &sel);
    ASSERT_GT(seg, 0);
    // The signature must be in the buffer before the call: it is how a caller asks for the
    // 512-byte VBE 2.0 block instead of the 256-byte older one.
    machine::DosMemPut(uint32_t(seg) * 16, 4, "VBE2");
    auto r = Vbe(0x4F00, uint16_t(seg));
    EXPECT_EQ(machine::AX(r), 0x004F);
    uint8_t info[512];
    ASSERT_TRUE(machine::DosMemGet(uint32_t(seg) * 16, 512, info));
    EXPECT_EQ(std::memcmp(info, "VESA", 4), 0);
    EXPECT_EQ(GetLE16(info + 4), 0x0200u);
    // The mode list is given as a real-mode far pointer, offset at 14 and segment at 16, so the
    // segment is shifted by four bits to make a linear address.
    const uint32_t list = (GetLE16(info + 16) << 4) + GetLE16(info + 14);
    std::vector<uint16_t> modes;
    // The size of the vector doubles as the read position. The walk ends at the 0xFFFF terminator,
    // or where the address leaves DOS memory, so a list without a terminator fails the comparison
    // below and does not loop forever.
    for (uint8_t e[2];
         machine::DosMemGet(list + 2 * uint32_t(modes.size()), 2, e) && GetLE16(e) != 0xFFFF;) {
        modes.push_back(uint16_t(GetLE16(e)));
    }
    EXPECT_EQ(modes, machine::sim::Stage().modeList);

    struct modecase_t {
        uint16_t mode;
        int bits, pitch;
    };
    // The pitch is 640 pixels times the whole bytes each takes: 15 and 16 bits both need two,
    // giving 1280, 24 bits give 1920 and 32 bits 2560.
    for (const auto& c : {modecase_t{0x110, 15, 1280}, modecase_t{0x111, 16, 1280},
                          modecase_t{0x112, 24, 1920}, modecase_t{0x129, 32, 2560}}) {
        r = Vbe(0x4F01, uint16_t(seg), c.mode);
        ASSERT_EQ(machine::AX(r), 0x004F) << c.mode;
        ASSERT_TRUE(machine::DosMemGet(uint32_t(seg) * 16, 256, info));
        // Bit 7 of the mode attributes announces a linear frame buffer; its physical address is at
        // offset 40. Offsets 16, 18, 20 and 25 hold the pitch, width, height and bits per pixel.
        EXPECT_TRUE(GetLE16(info) & 0x80) << c.mode;
        EXPECT_EQ(GetLE16(info + 16), uint32_t(c.pitch)) << c.mode;
        EXPECT_EQ(GetLE16(info + 18), 640u);
        EXPECT_EQ(GetLE16(info + 20), 480u);
        EXPECT_EQ(info[25], c.bits);
        EXPECT_EQ(GetLE32(info + 40), machine::kLfbPhysical);
    }
    EXPECT_EQ(machine::AX(Vbe(0x4F01, uint16_t(seg), 0x1FF)), 0x014F) << "unknown mode";
    // Bit 14 (0x4000) of BX asks for the linear frame buffer and the low bits are the mode, so
    // this is the unknown mode 0x1FF again. A refused set must leave the screen closed, which is
    // checked before the first valid one.
    EXPECT_EQ(machine::AX(Vbe(0x4F02, 0, 0, 0x41FF)), 0x014F);
    EXPECT_EQ(machine::AX(Vbe(0x4F07, 0)), 0x014F) << "unsupported function";
    EXPECT_FALSE(machine::sim::VideoIsOpen());

    EXPECT_EQ(machine::AX(Vbe(0x4F02, 0, 0, 0x4111)), 0x004F);
    EXPECT_TRUE(machine::sim::VideoIsOpen());
    EXPECT_EQ(machine::sim::Display().bitsPerPixel, 16);
    machine::realregs_t text;
    // AH 0 is the plain VGA mode set and AL 3 the text mode; this one goes to the BIOS handler
    // directly, without DPMI.
    text.eax = 0x0003;
    machine::Int10(text);
    EXPECT_FALSE(machine::sim::VideoIsOpen()) << "mode 03h closes the screen";
}

TEST_F(MachineTest, VbeOnePointTwoHasNoLinearFrameBuffers) {
    StageItems("vbe12");
    uint16_t sel = 0;
    // 17 paragraphs are 272 bytes, enough for the 256-byte mode information block.
    const int seg = machine::DpmiAllocDosMemory(17, &sel);
    ASSERT_EQ(machine::AX(Vbe(0x4F01, uint16_t(seg), 0x111)), 0x004F);
    uint8_t info[256];
    machine::DosMemGet(uint32_t(seg) * 16, 256, info);
    EXPECT_FALSE(GetLE16(info) & 0x80);
    EXPECT_EQ(GetLE16(info + 40), 0u);
    // The same mode 0x111 is tried with and without bit 14, so the refusal can only come from the
    // request for a linear buffer.
    EXPECT_EQ(machine::AX(Vbe(0x4F02, 0, 0, 0x4111)), 0x014F) << "no linear buffer to give";
    EXPECT_EQ(machine::AX(Vbe(0x4F02, 0, 0, 0x0111)), 0x004F) << "the banked mode still sets";
}

TEST_F(MachineTest, ConventionalMemoryBlocksAndTheirLimits) {
    uint16_t a = 0, b = 0;
    const int sa = machine::DpmiAllocDosMemory(33, &a);
    const int sb = machine::DpmiAllocDosMemory(17, &b);
    ASSERT_GT(sa, 0);
    ASSERT_GT(sb, 0);
    EXPECT_NE(a, b);
    // Segments count paragraphs, so a first block of 33 ends at sa + 33, and the second may start
    // there at the earliest.
    EXPECT_GE(sb, sa + 33) << "blocks do not overlap";
    EXPECT_EQ(machine::DpmiFreeDosMemory(a), 0);
    EXPECT_EQ(machine::DpmiFreeDosMemory(a), -1) << "a released selector names nothing";
    EXPECT_EQ(machine::DpmiFreeDosMemory(0), -1);
    // A recognisable value goes in first, to show that a failed allocation leaves the caller's
    // selector alone. 0x10000 paragraphs would be a whole megabyte.
    uint16_t c = 0x1234;
    EXPECT_EQ(machine::DpmiAllocDosMemory(0x10000, &c), -1);
    EXPECT_EQ(c, 0x1234);
    uint8_t byte = 0;
    // The last byte of DOS memory can be read, but a range that runs one byte past it is refused
    // whole. The buffer here holds one byte, so the refusal has to come before anything is copied.
    EXPECT_TRUE(machine::DosMemGet(machine::kDosMemorySize - 1, 1, &byte));
    EXPECT_FALSE(machine::DosMemGet(machine::kDosMemorySize - 1, 2, &byte));
    // In 32 bits this address plus 2 wraps round to 1, so a bounds check that simply added the two
    // would let it through.
    EXPECT_FALSE(machine::DosMemPut(0xFFFFFFFFu, 2, &byte));

    uintptr_t linear = 0;
    EXPECT_EQ(machine::DpmiMapPhysical(0x1000, 4096, &linear), -1) << "not the card's memory";
    // One byte more than the card has: the end of the range is checked, not just its start.
    EXPECT_EQ(
        machine::DpmiMapPhysical(machine::kLfbPhysical, machine::kVideoMemorySize + 1, &linear),
        -1);
    // A mapping may begin inside the video memory; the pointer returned keeps the same offset of
    // 16 bytes from its start.
    ASSERT_EQ(machine::DpmiMapPhysical(machine::kLfbPhysical + 16, 64, &linear), 0);
    EXPECT_EQ(linear, reinterpret_cast<uintptr_t>(machine::VideoMemory()) + 16);
    EXPECT_EQ(machine::DpmiUnmapPhysical(linear), 0);
    EXPECT_EQ(machine::DpmiUnmapPhysical(linear), -1);
}

TEST_F(MachineTest, RetraceBitFollowsTheSixtyHertzRefresh) {
    // With steps of 100 microseconds, the second measured below takes about 10,000 reads, some 167
    // to a refresh, fine enough to time a retrace of 1.43 ms.
    machine::sim::SetStep_ns(100'000);
    int risingEdges = 0;
    int64_t setTime_ns = 0;
    // Starting as if the bit had been set keeps a retrace already under way from counting as a
    // rising edge, hence 59 edges for 60 refreshes.
    bool previous = true;
    const int64_t start = machine::sim::Now_ns();
    // Each read is a service point and lets one step pass.
    while (machine::sim::Now_ns() - start < 1'000'000'000) {
        // Bit 3 of the VGA's input status port is the vertical retrace.
        const bool retrace = machine::InPortB(0x3DA) & 0x08;
        if (retrace && !previous) ++risingEdges;
        if (retrace) setTime_ns += 100'000;
        previous = retrace;
    }
    EXPECT_EQ(risingEdges, 59) << "the first retrace was already on at the start";
    // The summed time is shared among 60 retraces. The tolerance is one step of 100 microseconds,
    // as reads that far apart cannot place an edge more exactly.
    EXPECT_NEAR(double(setTime_ns) / 60, 1.43e6, 0.1e6);
    EXPECT_EQ(machine::InPortB(0x3C0), 0xFF);
}

TEST_F(MachineTest, FramesAreNumberedByRefreshFromTheFirstAfterTheModeSet) {
    const testdir_t captures;
    const std::filesystem::path dir = captures.path();
    machine::SetCaptureDirectory(dir.c_str());
    machine::sim::RunFor_ns(20'000'000);  // text mode: nothing is presented
    EXPECT_EQ(machine::sim::PresentedFrames(), 0);
    OpenDisplay(16);
    std::memset(vesa->frameBuffer, 0xFF, 2);  // one white pixel at (0, 0)
    // Refreshes come about every 16.7 ms. The mode was set at 20 ms, inside frame 1, and this runs
    // to 60 ms, passing the starts of frame 2 at 33.3 ms and frame 3 at 50 ms.
    machine::sim::RunFor_ns(40'000'000);      // the mode was set in frame 1: 2 and 3 follow
    EXPECT_EQ(machine::sim::PresentedFrames(), 2);
    // Frames are written in the background, so the queue has to be finished before the folder is
    // listed.
    EXPECT_TRUE(machine::FinishCapture());
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        names.push_back(f.path().filename());
    }
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000002.png", "frame-000003.png"}));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "frame-000002.png").c_str()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    // libpng fills in the header's own format when it begins the read; the wanted one is set after
    // that and before PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // Six bytes are the first two pixels: the white one drawn above and its black neighbour.
    EXPECT_EQ((std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6)),
              (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
    machine::SetCaptureDirectory(nullptr);
}

TEST_F(MachineTest, CaptureCanBeLimitedToSomeFrames) {
    const testdir_t captures;
    const std::filesystem::path dir = captures.path();
    // In turn: no number, a range running backwards, a missing start, a wrong separator and a
    // range without an end.
    for (const char* bad : {"x", "5-3", "-1", "3;4", "2-"}) {
        EXPECT_FALSE(machine::SetCaptureFrames(bad)) << bad;
    }
    // Refresh 4 lies between the chosen ones and 2 and 7 outside them, so a gap and both ends of
    // the selection are tested.
    ASSERT_TRUE(machine::SetCaptureFrames("3,5-6"));
    machine::SetCaptureDirectory(dir.c_str());
    OpenDisplay(32);
    machine::sim::RunFor_ns(120'000'000);  // refreshes 2 to 7
    EXPECT_TRUE(machine::FinishCapture());
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        names.push_back(f.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000003.png", "frame-000005.png",
                                               "frame-000006.png"}));
    machine::SetCaptureDirectory(nullptr);
    // The selection is kept apart from the folder, so it is cleared as well; otherwise it would
    // still apply to a later capture.
    machine::SetCaptureFrames(nullptr);
}

TEST_F(MachineTest, SixteenAndFifteenBitPixelsWidenAsOnAMonitor) {
    struct widencase_t {
        int bits;
        uint16_t pixel;
        uint8_t r, g, b;
    };
    // Full intensity must reach 255, not 248 as a plain shift by three would give. In 0x8410 red
    // and blue are 16 of 31, which scales to 132, and green, with its sixth bit, is 32 of 63,
    // which gives 130. In 15 bits green has five bits too, so 0x4210 is an even grey of 132.
    for (const auto& c :
         {widencase_t{16, 0xFFFF, 255, 255, 255}, widencase_t{16, 0x8410, 132, 130, 132},
          widencase_t{16, 0xF800, 255, 0, 0}, widencase_t{16, 0x07E0, 0, 255, 0},
          widencase_t{15, 0x7FFF, 255, 255, 255}, widencase_t{15, 0x4210, 132, 132, 132},
          widencase_t{15, 0x001F, 0, 0, 255}}) {
        uint8_t bytes[2];
        PutLE16(bytes, c.pixel);
        machine::displaystate_t d;
        d.graphics = true;
        d.width = d.height = 1;
        d.bitsPerPixel = c.bits;
        d.bytesPerScanLine = 2;
        d.pixels = bytes;
        std::vector<uint8_t> rgb;
        machine::FrameToRgb(d, rgb);
        EXPECT_EQ(rgb, (std::vector<uint8_t>{c.r, c.g, c.b})) << c.bits << " " << c.pixel;
    }
}

TEST_F(MachineTest, ScriptKeysMovesAndButtonsArriveAtTheirTimes) {
    OpenDisplay(32);
    cursorBuffer = new uint8_t[CURSOR_BUFFER_SIZE];
    mouse = new mouse_c;
    eventManager = new eventmanager_c;
    mouse->SetEventManager(eventManager);
    const int errors = machine::ParseInputScript(
        "# a comment line\n"
        "0.010 key right   # trailing comment\n"
        "0.010 key 27\n"
        "0.020 move 320 240\n"
        "0.030 down left\n"
        "0.035 up left\n"
        "0.040 key f10\n"
        "\n"
        "soon key left\n"
        "0.050 key nosuchkey\n"
        "0.050 move 1\n"
        "0.050 wiggle\n"
        "0.050 key 256\n",
        "test-script");
    // The five refused lines are the time that is no number, the unknown key, the move without a
    // second coordinate, the unknown verb and the key code above 255. The good lines around them
    // are still taken.
    EXPECT_EQ(errors, 5);
    EXPECT_TRUE(machine::host::Idle()) << "events are still to come";
    EXPECT_EQ(machine::KeyWaiting(), 0);
    // At 15 ms only the two keys set for 10 ms have arrived, in script order. The right arrow
    // takes two reads, 0 and then scan code 77; the plain key 27 takes one.
    machine::sim::RunFor_ns(15'000'000);
    ASSERT_NE(machine::KeyWaiting(), 0);
    EXPECT_EQ(machine::ReadKey(), 0);
    EXPECT_EQ(machine::ReadKey(), 77);
    EXPECT_EQ(machine::ReadKey(), 27);
    EXPECT_EQ(machine::KeyWaiting(), 0);
    EXPECT_EQ(eventManager->Pending(), 0);
    // This reaches 45 ms, past the last good line at 40 ms but short of the refused ones at 50 ms.
    // The script counts as ended below, so the refused lines left no event behind.
    machine::sim::RunFor_ns(30'000'000);
    std::vector<int> kinds;
    while (eventManager->Pending()) kinds.push_back(eventManager->GetEvent().kind);
    EXPECT_EQ(kinds, (std::vector<int>{EVENT_MOVE, EVENT_LEFT_DOWN, EVENT_LEFT_UP}));
    EXPECT_EQ(machine::ReadKey(), 0);
    EXPECT_EQ(machine::ReadKey(), 68);
    EXPECT_FALSE(machine::host::Idle()) << "the script has ended";
}

TEST_F(MachineTest, KeyNamesAndCodes) {
    struct keycase_t {
        const char* word;
        int key;
    };
    // An extended key is its scan code with 0x100 added, which keeps it apart from the character
    // codes 0 to 255. Since 0 is a valid code, an unknown word gives -1. Names are matched in
    // lower case only.
    for (const auto& c : {keycase_t{"left", 0x100 | 75},
                          keycase_t{"right", 0x100 | 77},
                          keycase_t{"up", 0x100 | 72},
                          keycase_t{"down", 0x100 | 80},
                          keycase_t{"home", 0x100 | 71},
                          keycase_t{"end", 0x100 | 79},
                          keycase_t{"pgup", 0x100 | 73},
                          keycase_t{"pgdn", 0x100 | 81},
                          keycase_t{"ins", 0x100 | 82},
                          keycase_t{"del", 0x100 | 83},
                          keycase_t{"f1", 0x100 | 59},
                          keycase_t{"f10", 0x100 | 68},
                          keycase_t{"esc", 27},
                          keycase_t{"enter", 13},
                          keycase_t{"backspace", 8},
                          keycase_t{"tab", 9},
                          keycase_t{"space", 32},
                          keycase_t{"248", 248},
                          keycase_t{"0", 0},
                          keycase_t{"f11", -1},
                          keycase_t{"-1", -1},
                          keycase_t{"LEFT", -1}}) {
        EXPECT_EQ(machine::ParseKey(c.word), c.key) << c.word;
    }
    // A recording names the keys the scripts name, and only those.
    for (const char* name : {"left", "pgdn", "f10", "esc", "space"}) {
        EXPECT_STREQ(machine::KeyName(machine::ParseKey(name)), name);
    }
    EXPECT_EQ(machine::KeyName(0x100 | 84), nullptr);
    EXPECT_EQ(machine::KeyName('a'), nullptr);
    // The page names the keys as the browser does; space it types as text.
    struct browsercase_t {
        machine::pckey_t key;
        const char* name;
    };
    for (const auto& c : {browsercase_t{machine::pckey_t::left, "ArrowLeft"},
                          browsercase_t{machine::pckey_t::pgdn, "PageDown"},
                          browsercase_t{machine::pckey_t::f10, "F10"},
                          browsercase_t{machine::pckey_t::esc, "Escape"}}) {
        EXPECT_STREQ(machine::BrowserName(c.key), c.name);
    }
    EXPECT_EQ(machine::BrowserName(machine::pckey_t::space), nullptr);
    EXPECT_EQ(machine::UnicodeToCp437(0xB0), 248) << "degree sign";
    EXPECT_EQ(machine::UnicodeToCp437('a'), 'a');
    EXPECT_EQ(machine::UnicodeToCp437(0xE4), 0x84);
    EXPECT_EQ(machine::UnicodeToCp437(0x20AC), -1) << "no euro in code page 437";
}

}  // namespace

namespace {

// An extended key is 0 and its scan code: with one byte free it is not stored at all, so
// the program never takes the next key for a scan code. With two free it is stored whole.
TEST_F(MachineTest, AnExtendedKeyIsStoredWholeOrNotAtAll) {
    // The buffer holds 64 codes. With 62 filled the arrow takes the last two places and the K is
    // lost; with 63 the arrow does not fit and the K takes the last place; with 64 both are lost.
    for (const int filled : {62, 63, 64}) {
        SCOPED_TRACE(filled);
        machine::ClearKeys();
        for (int i = 0; i < filled; ++i) machine::PushKey('a');
        machine::InputKey(machine::ParseKey("left"));
        machine::InputKey('K');
        std::vector<int> tail;
        while (machine::KeyWaiting()) tail.push_back(machine::ReadKey());
        // Checked first because erasing more elements than the vector holds would be undefined.
        ASSERT_GE(tail.size(), static_cast<size_t>(filled));
        tail.erase(tail.begin(), tail.begin() + filled);
        const std::vector<int> want = filled == 62   ? std::vector<int>{0, 75}
                                      : filled == 63 ? std::vector<int>{'K'}
                                                     : std::vector<int>{};
        EXPECT_EQ(tail, want);
    }
}

// A refresh hands the host a frame only when the frame buffer changed; the refreshes, and
// the frames captured, go on as before.
TEST_F(MachineTest, OnlyAChangedFrameIsPresented) {
    OpenDisplay(32);
    machine::sim::RunFor_ns(100'000'000);
    const int64_t refreshes = machine::sim::PresentedFrames();
    EXPECT_GE(refreshes, 5);
    EXPECT_EQ(machine::sim::VideoPresents(), 1) << "the first frame of the mode, then nothing new";
    // A change in the very last pixel is missed by any comparison that stops short of the end of
    // the buffer.
    vesa->frameBuffer[640 * 4 * 479 + 4 * 639] = 0x80;  // the last pixel
    machine::sim::RunFor_ns(100'000'000);
    EXPECT_EQ(machine::sim::VideoPresents(), 2);
    EXPECT_GT(machine::sim::PresentedFrames(), refreshes);
    ASSERT_EQ(vesa->SetMode(640, 480, 16), 1);  // a new mode is shown, even all black
    machine::sim::RunFor_ns(100'000'000);
    EXPECT_EQ(machine::sim::VideoPresents(), 3);
}

// Between two looks at a still screen the program has to run for anything to change; once
// it ran, what it drew is seen, by a look that remembers nothing and by one that does.
TEST_F(MachineTest, AStillScreenIsLookedAtAgainOnlyAfterTheProgramRan) {
    OpenDisplay(32);
    machine::sim::RunFor_ns(100'000'000);
    const machine::displaystate_t& d = machine::CurrentDisplay();
    EXPECT_FALSE(machine::FramePending(d));
    vesa->frameBuffer[640 * 4 * 300] = 0x40;  // drawn by the program, then it reaches...
    machine::NoteProgramRan();                // ...a service point
    EXPECT_TRUE(machine::FramePending(d));
    // Asking whether a frame is pending does not use up the change; FrameChanged below does, by
    // remembering what it saw, and also reports the first changed row and how many there are.
    EXPECT_TRUE(machine::FramePending(d)) << "nothing was shown in between";
    int first = -1, rows = -1;
    EXPECT_TRUE(machine::FrameChanged(d, &first, &rows));
    EXPECT_EQ(first, 300);
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(machine::FramePending(d));
    EXPECT_FALSE(machine::FrameChanged(d));
    vesa->frameBuffer[640 * 4 * 10] = 0x40;
    machine::sim::RunFor_ns(20'000'000);  // the refresh after it shows it
    EXPECT_FALSE(machine::FramePending(d));
    // One for the mode's first frame and one for row 10. The change in row 300 was taken by the
    // direct call to FrameChanged before any refresh could present it.
    EXPECT_EQ(machine::sim::VideoPresents(), 2);
}

// When the host may rest: after a few polls in quick succession that found nothing, and
// never past what the program polls for. Input, a waiting key or polls spread out by work
// (a loop drawing frames) keep it busy.
TEST_F(MachineTest, IdlePollsLetTheHostRestUntilWhatIsPolledChanges) {
    // Makes `count` polls `step_ns` apart and returns the answer to the last one only, the rest
    // allowed in nanoseconds, where 0 means keep running.
    const auto polls = [](int64_t at, int step_ns, int count, bool busy = false) {
        int64_t wait = 0;
        for (int i = 0; i < count; ++i) wait = machine::IdlePoll(at + int64_t{i} * step_ns, busy);
        return wait;
    };
    const int64_t t0 = machine::RefreshStart_ns() + 5 * machine::kRefreshPeriod_ns + 2'000'000;
    machine::ResetIdle();
    EXPECT_EQ(polls(t0, 1000, machine::kIdlePolls - 1), 0) << "not yet";
    EXPECT_EQ(machine::IdlePoll(t0 + 5000, false), machine::kIdleWaitMax_ns)
        << "spinning in text mode, polling nothing but the keyboard";
    // Granting a rest starts the count over, so the next polls again get none.
    EXPECT_EQ(polls(t0 + 10'000, 1000, machine::kIdlePolls - 1), 0) << "counting again";
    machine::ResetIdle();
    EXPECT_EQ(polls(t0, 1'000'000, 10), 0) << "a poll per millisecond is a loop at work";
    machine::ResetIdle();
    EXPECT_EQ(polls(t0, 1000, 10, true), 0) << "a key waits";
    machine::ResetIdle();
    polls(t0, 1000, machine::kIdlePolls - 1);
    // Input wipes out the polls counted so far: the next one would have earned a rest and does
    // not.
    machine::NoteInput();
    EXPECT_EQ(machine::IdlePoll(t0 + 5000, false), 0) << "input came";

    // Each case polls from `at` (relative to the start of a refresh) after reading `source`
    // `readBefore` earlier; the rest ends `wait` after the last poll.
    using machine::polled_t;
    const int64_t frame = machine::RefreshStart_ns() + 9 * machine::kRefreshPeriod_ns;
    // The time from the first to the last of kIdlePolls polls a microsecond apart. Starting that
    // much earlier puts the last poll exactly at `at`, from where the expected wait is counted.
    const int64_t lastPoll = 1000 * (machine::kIdlePolls - 1);
    // The division rounds down to a hundredth and one more is added, so the tick is always after
    // the frame: a frame at 153 ms gives a tick at 160 ms.
    const int64_t hundredth = 10'000'000, tick = frame / hundredth * hundredth + hundredth;
    enum screen_t { TEXT, PENDING, SHOWN };
    struct rest_t {
        const char* what;
        screen_t screen;
        bool busy;  // something was shown or heard just before
        polled_t source;
        int64_t readBefore, at, wait;
    } cases[] = {
        {"the retrace begins", TEXT, false, polled_t::statusPort, 0, -300'000, 300'000},
        {"the retrace ends", TEXT, false, polled_t::statusPort, 0, machine::kRetrace_ns - 200'000,
         200'000},
        {"too short to rest", TEXT, false, polled_t::statusPort, 0, -20'000, 0},
        {"the port was read long ago", TEXT, false, polled_t::statusPort, machine::kIdlePolled_ns,
         -300'000, machine::kIdleWaitMax_ns},
        {"a busy PC sees the coarse clock's next hundredth", TEXT, true, polled_t::coarseClock, 0,
         tick - frame - 3'000'000, 3'000'000 + machine::kIdleLate_ns},
        {"a calm PC rests past it", TEXT, false, polled_t::coarseClock, 0, tick - frame - 3'000'000,
         machine::kIdleWaitMax_ns},
        {"the fine counter", TEXT, false, polled_t::fineCounter, 0, 2'000'000,
         machine::kIdleFineWait_ns},
        {"the next refresh shows what was drawn", PENDING, false, polled_t::statusPort,
         machine::kIdlePolled_ns, 2'000'000,
         machine::kRefreshPeriod_ns - 2'000'000 + machine::kIdleLate_ns},
        {"a still screen waits for nothing", SHOWN, false, polled_t::statusPort,
         machine::kIdlePolled_ns, 2'000'000, machine::kIdleWaitMax_ns},
    };
    // The display is opened at the first case that needs it and stays open, so a text mode case
    // placed after that would no longer run in text mode.
    for (const rest_t& c : cases) {  // text mode first
        SCOPED_TRACE(c.what);
        if (c.screen != TEXT && !vesa) OpenDisplay(32);
        // Looking at the screen marks it as seen, so nothing is left to show; ForgetFrame does the
        // opposite and makes even an unchanged screen pending.
        if (c.screen == SHOWN) machine::FrameChanged(machine::CurrentDisplay());
        if (c.screen == PENDING) machine::ForgetFrame();
        machine::ResetIdle();
        const int64_t start = frame + c.at - lastPoll;
        machine::NotePoll(c.source, start - c.readBefore);
        if (c.busy) machine::NoteActivity(start);
        EXPECT_EQ(polls(start, 1000, machine::kIdlePolls), c.wait);
    }
}

// The program read the clock, then the next hundredth began while it polled something
// else: the rest waits for that hundredth, which the program has yet to see, not the one
// after it, and a poll already past it does not rest at all.
TEST_F(MachineTest, ARestEndsAtTheHundredthTheProgramHasNotReadYet) {
    // Reading the clock here fixes what the program has seen. If it returns 7, the next hundredth
    // begins at 80,000,000 ns.
    const int64_t next = (int64_t{machine::CoarseClock()} + 1) * 10'000'000;
    const int64_t lastPoll = 1000 * (machine::kIdlePolls - 1);
    for (const int64_t after : {int64_t{200'000}, machine::kIdleLate_ns + 100'000}) {
        SCOPED_TRACE(after);
        machine::ResetIdle();
        const int64_t start = next + after - lastPoll;
        machine::NotePoll(machine::polled_t::coarseClock, start);
        machine::NoteActivity(start);
        int64_t wait = -1;
        for (int i = 0; i < machine::kIdlePolls; ++i)
            wait = machine::IdlePoll(start + 1000 * i, false);
        // The rest aims at kIdleLate_ns past the unread hundredth. A last poll 200,000 ns into it
        // waits for what remains of that; one 100,000 ns beyond the aim gets 0, not a wait for the
        // hundredth after.
        EXPECT_EQ(wait, after < machine::kIdleLate_ns ? machine::kIdleLate_ns - after : 0);
    }
}

// A read of the coarse clock that finds a new hundredth found something, as a key status
// that finds a key: the loop acts on it before it may rest (a fade's step reads the clock
// twice more before it sets the volume; a rest between would put the step off a hundredth).
TEST_F(MachineTest, AReadThatFindsANewHundredthIsNoEmptyPoll) {
    constexpr int64_t hundredth = 10'000'000;
    machine::sim::SetStep_ns(1000);
    while (machine::sim::Now_ns() % hundredth < hundredth - 1000) machine::ServicePoint();
    const auto before = static_cast<uint32_t>(machine::sim::Now_ns() / hundredth);
    machine::ResetIdle();
    machine::NoteActivity(machine::sim::Now_ns());
    EXPECT_EQ(machine::IdlePoll(machine::sim::Now_ns(), false), 0);
    ASSERT_EQ(machine::CoarseClock(), before + 1);  // its service point is the second poll
    const int64_t now = machine::sim::Now_ns();
    // The count starts afresh after the read: kIdlePolls - 1 polls get nothing and the next may
    // rest. Had the earlier polls still counted, a rest would have come sooner.
    for (int i = 1; i < machine::kIdlePolls; ++i) {
        EXPECT_EQ(machine::IdlePoll(now + 1000 * i, false), 0) << i;
    }
    EXPECT_GT(machine::IdlePoll(now + 1000 * machine::kIdlePolls, false), 0)
        << "polling on with nothing new, it may rest";
}

// How long the PC has been calm counts from the last thing seen, heard or typed.
TEST_F(MachineTest, CalmForCountsFromTheLastChange) {
    const int64_t t0 = 50'000'000'000;
    machine::ResetIdle();
    EXPECT_EQ(machine::CalmFor(t0), t0) << "nothing changed since power-on";
    machine::NoteActivity(t0);
    // Until kIdleCalm_ns has passed the answer is 0; from then on it is the whole time since the
    // change, not just the part beyond the threshold.
    EXPECT_EQ(machine::CalmFor(t0 + machine::kIdleCalm_ns - 1), 0) << "busy just after a change";
    EXPECT_EQ(machine::CalmFor(t0 + 3 * machine::kIdleCalm_ns), 3 * machine::kIdleCalm_ns);
    machine::NoteInput();
    // NoteInput is given no time, so the new count runs from this call. Asked again at six calm
    // periods, the answer is two, from the four here.
    EXPECT_EQ(machine::CalmFor(t0 + 4 * machine::kIdleCalm_ns), 0) << "a key starts it afresh";
    EXPECT_EQ(machine::CalmFor(t0 + 6 * machine::kIdleCalm_ns), 2 * machine::kIdleCalm_ns);
}

}  // namespace
