// The display driver against staged VESA BIOSes: which modes it records, which one it sets,
// what it logs, and what Flip copies.
#include <cstring>

#include "gfx/image.h"
#include "input/mouse.h"
#include "platform/machine.h"
#include "platform/vbe.h"
#include "support/pc_fixture.h"

namespace {

using VesaTest = PcTest;

// Walks the table by mode number, so the result is ascending and free of duplicates whatever order
// the BIOS listed the modes in. Expected lists have to be written sorted.
std::vector<int> PresentModes(const vesa_c& v) {
    std::vector<int> modes;
    for (int m = 0; m < VBE_MODES; ++m) {
        if (v.modePresent[m]) modes.push_back(m);
    }
    return modes;
}

TEST_F(VesaTest, DefaultCardRecordsItsListedModesAndPicksThe32BitOne) {
    vesa_c v;
    EXPECT_EQ(ErrorLogCount(), 0) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(PresentModes(v).size(), machine::sim::Stage().modes.size());
    ASSERT_EQ(v.SetMode(640, 480, 32), 1);
    EXPECT_EQ(v.currentMode, 0x129);
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.height, 480);
    EXPECT_EQ(v.bitsPerPixel, 32);
    EXPECT_EQ(v.screen.bpp, 32);
    EXPECT_EQ(v.screen.bytesPerPixel, 4);
    // The screen image has no pixels of its own: it points straight at the mapped video memory,
    // while drawing goes to the separate back buffer.
    EXPECT_EQ(v.screen.pixels, v.frameBuffer);
    EXPECT_EQ(v.frameBuffer, machine::VideoMemory());
    ASSERT_NE(v.backBuffer, nullptr);
    EXPECT_EQ(v.backBuffer->width, 640);
    EXPECT_EQ(v.backBuffer->bpp, 32);
    // An x1 of -1 marks the dirty box as empty, so a fresh back buffer has nothing to copy.
    EXPECT_EQ(v.backBuffer->dirty.x1, -1);
    EXPECT_TRUE(machine::sim::VideoIsOpen());
    EXPECT_EQ(machine::sim::Display().bitsPerPixel, 32);
}

// One BIOS mode list with the modes expected in the table, ascending, and the number of mode-info
// calls the scan may make.
struct scancase_t {
    const char* name;
    const char* stage;
    std::vector<int> recorded;
    int infoCalls;
};
// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const scancase_t& c, std::ostream* os) {
    *os << c.name;
}

class ModeScan : public PcTest, public ::testing::WithParamInterface<scancase_t> {};

TEST_P(ModeScan, RecordsWhatTheListNamesUpToItsEnd) {
    // The stage has to be set before the object exists, because the scan runs in the constructor.
    StageItems(GetParam().stage);
    vesa_c v;
    EXPECT_EQ(PresentModes(v), GetParam().recorded);
    // Counts calls of VBE function 01h. For the list 0111/0110/0111 it must be 2, so a repeated
    // number is not fetched again; a mode whose info call fails still counts.
    EXPECT_EQ(machine::VbeCalls(1), GetParam().infoCalls);
    EXPECT_EQ(ErrorLogCount(), 0) << ::testing::PrintToString(LogLines());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ModeScan,
    ::testing::Values(
        // 0x0300 is 512 or more: the scan ends there, 0x0101 is never looked at.
        scancase_t{"EndsAt0300", "list=0100/0300/0101", {0x100}, 1},
        scancase_t{"ListedTwiceFetchedOnce", "list=0111/0110/0111", {0x110, 0x111}, 2},
        // 0 and negative numbers (other than FFFFh) are passed over.
        scancase_t{"SkipsZeroAndNegative", "list=0000/8000/0110", {0x110}, 1},
        scancase_t{"StopsAtFFFF", "list=0110/FFFF/0111", {0x110}, 1},
        // 014Fh from 4F01h is the BIOS saying "no such mode": silent.
        scancase_t{
            "FailedInfoIsSilent", "mode=110:640x480x15:info=14F,mode=111:640x480x16", {0x111}, 2},
        scancase_t{"EmptyList", "list=", {}, 0}),
    [](const auto& info) { return info.param.name; });

struct choicecase_t {
    const char* name;
    const char* stage;
    int bits;
    int chosen;  // 0: none
};
void PrintTo(const choicecase_t& c, std::ostream* os) {
    *os << c.name;
}

class ModeChoice : public PcTest, public ::testing::WithParamInterface<choicecase_t> {};

TEST_P(ModeChoice, TakesTheLowestExactMatchThatCanBeSet) {
    StageItems(GetParam().stage);
    vesa_c v;
    const int set = v.SetMode(640, 480, GetParam().bits);
    // The table gives the mode number expected, while SetMode returns only 1 or 0.
    EXPECT_EQ(set, GetParam().chosen ? 1 : 0);
    if (GetParam().chosen) {
        EXPECT_EQ(v.currentMode, GetParam().chosen);
    }
}

// In HigherWhenLowerCannotBeSet, 0x120 matches first, but its mode set answers 14Fh, so the search
// goes on to 0x121. Attributes 1Bh lack bit 7 (80h), the linear frame buffer flag, so that mode is
// never chosen. A 15-bit request does not accept 16 bits although both take two bytes a pixel.
INSTANTIATE_TEST_SUITE_P(
    Rules, ModeChoice,
    ::testing::Values(
        choicecase_t{"LowerOfTwo", "mode=120:640x480x32,mode=121:640x480x32", 32, 0x120},
        choicecase_t{"HigherWhenLowerCannotBeSet",
                     "mode=120:640x480x32:set=14F,mode=121:640x480x32", 32, 0x121},
        choicecase_t{"FifteenDoesNotTakeSixteen", "mode=111:640x480x16", 15, 0},
        choicecase_t{"ThirtyTwoDoesNotTakeTwentyFour", "mode=112:640x480x24", 32, 0},
        choicecase_t{"NeedsTheLinearFrameBufferBit", "mode=129:640x480x32:attr=1B", 32, 0},
        choicecase_t{"OtherSizesDoNotCount", "mode=12E:800x600x32", 32, 0},
        choicecase_t{"NoSixteenBitModes", "no16bit", 16, 0},
        choicecase_t{"FifteenOnItsOwn", "", 15, 0x110},
        choicecase_t{"VersionOnePointTwoOffersNoLinearBuffer", "vbe12", 32, 0}),
    [](const auto& info) { return info.param.name; });

// Each expected log line starts with the level digit: 1 for a warning, 2 for a failure. Every row
// needs at least one line, because the test reads the first one.
struct failurecase_t {
    const char* name;
    const char* stage;
    std::vector<std::string> log;
    bool modesRecorded;
};
void PrintTo(const failurecase_t& c, std::ostream* os) {
    *os << c.name;
}

class ConstructionFailure : public PcTest, public ::testing::WithParamInterface<failurecase_t> {};

TEST_P(ConstructionFailure, IsLoggedAndLeavesAnObjectThatCanBeDestroyed) {
    StageItems(GetParam().stage);
    // Made with new so that the destructor can run inside the test and the DOS memory be examined
    // afterwards.
    auto* v = new vesa_c;
    EXPECT_EQ(LogLines(), GetParam().log);
    EXPECT_EQ(!PresentModes(*v).empty(), GetParam().modesRecorded);
    // Applies to failures of the constructor itself. After a warning the constructor goes on, and
    // an AddMode failure concerns the block for a single mode, so neither says anything about
    // dosBlock.
    if (GetParam().log.front()[0] == '2' &&
        GetParam().log.front().find("AddMode") == std::string::npos) {
        EXPECT_EQ(v->dosBlock, 0) << "the block is released and forgotten";
    }
    delete v;
    // Whatever happened, every block went back: the whole free memory can be taken again.
    uint16_t selector = 0;
    // Asks for all the free memory in one piece, which fails with -1 if even one block is still
    // held.
    EXPECT_NE(machine::DpmiAllocDosMemory(machine::sim::Stage().dosFreeParagraphs, &selector), -1);
}

// A dosmem of 32 is too little for the constructor's own block; 40 is enough for it, so the
// failure moves on to AddMode. VBE reports success as 004Fh in AX, so 024Fh is a failure. AddMode
// logs 24Fh, whereas 14Fh, used in the scan tests, stays silent.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstructionFailure,
    ::testing::Values(
        failurecase_t{"NoDosMemory",
                      "dosmem=32",
                      {"2 vesa_c::vesa_c(): error allocating dos memory."},
                      false},
        failurecase_t{"InterruptNotIssued",
                      "intfail=4F00",
                      {"2 vesa_c::vesa_c(): error while generating dos-interrupt."},
                      false},
        failurecase_t{"ControllerInfoFails",
                      "vbe00=024F",
                      {"2 vesa_c::vesa_c(): vesa function 00h failed, result: ax==0x024f"},
                      false},
        failurecase_t{"WrongSignature",
                      "sig=VBE2",
                      {"2 vesa_c::vesa_c(): error: VESASignature: VBE2"},
                      false},
        failurecase_t{"OldVersionWarnsAndGoesOn",
                      "version=0102",
                      {"1 vesa_c::vesa_c(): VBE Version is below 2.0! Use SDD/UNIVBE/...!"},
                      true},
        failurecase_t{"NoMemoryForTheModeBlock",
                      "dosmem=40,list=0110",
                      {"2 vesa_c::AddMode(): error allocating dos memory."},
                      false},
        failurecase_t{"ModeInterruptNotIssued",
                      "intfail=4F01,list=0110",
                      {"2 vesa_c::AddMode(): error while generating dos-interrupt."},
                      false},
        failurecase_t{"ModeInfoOtherError",
                      "mode=110:640x480x15:info=24F",
                      {"2 vesa_c::AddMode(): returned 24f"},
                      false}),
    [](const auto& info) { return info.param.name; });

// Both modes match and 0x120 is tried first. Its zero address is logged, and SetMode still returns
// 1 because 0x121 succeeds.
TEST_F(VesaTest, ZeroFrameBufferAddressFailsThatModeAndTriesTheNext) {
    StageItems("mode=120:640x480x32:phys=0,mode=121:640x480x32");
    vesa_c v;
    ASSERT_EQ(v.SetMode(640, 480, 32), 1);
    EXPECT_EQ(v.currentMode, 0x121);
    EXPECT_EQ(LogLines(), std::vector<std::string>{
                              "2 vesa_c::SetModeDirect(): physmemptr of mode 0x120 is zero"});
}

// Without a mapping the sizes and the back buffer are still set up, so the rest of the program can
// keep drawing; only the frame buffer pointers are null.
TEST_F(VesaTest, RefusedMappingIsLoggedButTheModeCountsAsSet) {
    StageItems("nomap");
    vesa_c v;
    EXPECT_EQ(v.SetMode(640, 480, 32), 1);
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{"2 vesa_c::SetModeDirect(): map memory failed!"});
    EXPECT_EQ(v.frameBuffer, nullptr);
    EXPECT_EQ(v.screen.pixels, nullptr);
    EXPECT_EQ(v.width, 640);
    ASSERT_NE(v.backBuffer, nullptr);
    // Nothing to copy to, and nothing breaks.
    v.backBuffer->AddDirty(rect_c(0, 0, 10, 10, 10, 10));
    v.Flip();
    // Flip empties the box even when there was no screen to copy to, so dirty areas do not pile
    // up.
    EXPECT_EQ(v.backBuffer->dirty.x1, -1);
}

TEST_F(VesaTest, SecondModeReleasesTheFirstMappingOrWarns) {
    vesa_c v;
    ASSERT_EQ(v.SetMode(640, 480, 32), 1);
    ASSERT_EQ(v.SetMode(640, 480, 16), 1);
    EXPECT_EQ(ErrorLogCount(), 0);
    // Switched on only after the second mode set, whose release of the first mapping had to pass
    // without a log entry.
    machine::sim::Stage().unmapRefused = true;
    ASSERT_EQ(v.SetMode(640, 480, 15), 1);
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{"1 vesa_c::SetModeDirect(): unmap memory failed!"});
    EXPECT_EQ(v.bitsPerPixel, 15);
    // 15 bits need 2 whole bytes; a plain 15 / 8 would give 1.
    EXPECT_EQ(v.screen.bytesPerPixel, 2);
    EXPECT_EQ(v.backBuffer->width, 640);
}

// A second mode set that fails after giving up the first mapping (the new mode has no frame
// buffer address) leaves nothing mapped: neither Flip nor the cursor writes to the card.
TEST_F(VesaTest, FailedSecondModeSetLeavesNothingToWriteTo) {
    StageItems("mode=120:640x480x32,mode=121:640x480x16:phys=0");
    OpenDisplay(32);
    cursorBuffer = new uint8_t[CURSOR_BUFFER_SIZE];
    mouse = new mouse_c;
    static const uint32_t kCursor[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    mouse->SetCursor(kCursor, 2, 2, 0, 0);
    ResetErrorLog();

    EXPECT_EQ(vesa->SetMode(640, 480, 16), 0);
    EXPECT_EQ(LogLines(), std::vector<std::string>{
                              "2 vesa_c::SetModeDirect(): physmemptr of mode 0x121 is zero"});
    EXPECT_EQ(vesa->frameBuffer, nullptr);
    EXPECT_EQ(vesa->screen.pixels, nullptr);
    // Taken after the failed mode set, so the comparison covers only what Flip and the cursor do.
    const auto before = FrameBytes();
    // The back buffer of the first mode is still there. Filled with FFh and marked dirty as a
    // whole, it gives Flip something to copy if the frame buffer pointer were still in use.
    std::memset(vesa->backBuffer->pixels, 0xFF, 640 * 480 * 4);
    vesa->backBuffer->AddDirty(rect_c(0, 0, 640, 480, 640, 480));
    vesa->Flip();
    // Showing, moving and hiding pass through drawing, restoring and redrawing, each of which
    // would touch the screen if it were still mapped.
    mouse->Show();
    MouseCallback(0, 0, 10, 10);
    mouse->Hide();
    // Compared as a bool, so a mismatch does not print the whole frame.
    EXPECT_TRUE(FrameBytes() == before) << "the card's memory was written";
}

// Only SetMode calls it, with recorded numbers; any other number has no block to read.
TEST_F(VesaTest, SetModeDirectRefusesNumbersOutsideTheModeTable) {
    vesa_c v;
    // One below the table, the first number past its end, and the largest int.
    for (const int mode : {-1, VBE_MODES, 0x7FFFFFFF}) {
        EXPECT_EQ(v.SetModeDirect(mode), 0) << mode;
    }
    EXPECT_EQ(machine::VbeCalls(2), 0) << "the BIOS was not asked";
    EXPECT_EQ(v.backBuffer, nullptr);
    EXPECT_EQ(ErrorLogCount(), 0);
}

TEST_F(VesaTest, ModeSetRefusedByTheBiosIsSilent) {
    StageItems("vbe02=024F");
    vesa_c v;
    // A refusal by the BIOS shows only in the return value; no back buffer is made for a mode that
    // was never set.
    EXPECT_EQ(v.SetMode(640, 480, 32), 0);
    EXPECT_EQ(ErrorLogCount(), 0);
    EXPECT_EQ(v.backBuffer, nullptr);
}

class FlipTest : public PcTest, public ::testing::WithParamInterface<int> {};

// Reads a pixel in the screen's own format. Two-byte formats fill the low half of the value and
// leave the rest zero. Rows are taken as width pixels long, without padding: at 16 bits, (320,
// 240) lies at (240 * 640 + 320) * 2 = 307840.
uint32_t ScreenPixel(const vesa_c& v, int x, int y) {
    const uint8_t* p = v.frameBuffer + (size_t(y) * v.width + x) * v.screen.bytesPerPixel;
    uint32_t value = 0;
    std::memcpy(&value, p, size_t(v.screen.bytesPerPixel));
    return value;
}

TEST_P(FlipTest, CopiesOneBoundingBoxConvertedToTheScreen) {
    const int bits = GetParam();
    OpenDisplay(bits);
    image_c& back = *vesa->backBuffer;
    // Direct writes without AddDirty: only the bounding box of the blits carries them over.
    for (int i = 0; i < back.width * back.height; ++i) {
        // Opaque mid grey; the length 4 leaves out the literal's terminating zero.
        std::memcpy(back.pixels + 4 * size_t(i), "\x80\x80\x80\xff", 4);
    }
    image_c patch(10, 10, 32);
    std::memset(patch.pixels, 0xFF, 10 * 10 * 4);

    vesa->Flip();  // a new back buffer's box is empty
    EXPECT_EQ(ScreenPixel(*vesa, 320, 240), 0u);

    back.Blit(0, 0, &patch);
    // With the first blit this stretches the box from (0, 0) to (640, 480). One bounding box is
    // kept, not a list, so the grey between the two patches is copied as well.
    back.Blit(630, 470, &patch);
    vesa->Flip();
    const uint32_t white = bits == 32 ? 0xFFFFFFFFu : bits == 16 ? 0xFFFFu : 0x7FFFu;
    // 80h becomes 16 in five bits and 32 in six. At 16 bits that is 8000h + 400h + 10h = 8410h; at
    // 15 bits it is 4000h + 200h + 10h = 4210h.
    const uint32_t grey = bits == 32 ? 0xFF808080u : bits == 16 ? 0x8410u : 0x4210u;
    EXPECT_EQ(ScreenPixel(*vesa, 0, 0), white);
    EXPECT_EQ(ScreenPixel(*vesa, 639, 479), white);
    EXPECT_EQ(ScreenPixel(*vesa, 320, 240), grey) << "between the two blits";
    EXPECT_EQ(back.dirty.x1, -1);
    EXPECT_EQ(back.dirty.x2, 640) << "only x1 marks the box empty";
    // Flip converts on the way to the screen and leaves the back buffer's 32-bit pixels as they
    // were.
    EXPECT_EQ(std::memcmp(back.pixels + 4 * (240 * 640 + 320), "\x80\x80\x80\xff", 4), 0);

    // An empty box writes nothing, even where the back buffer differs from the screen.
    std::memset(back.pixels, 0, 4);
    vesa->Flip();
    EXPECT_EQ(ScreenPixel(*vesa, 0, 0), white);
}

INSTANTIATE_TEST_SUITE_P(Depths, FlipTest, ::testing::Values(32, 16, 15));

}  // namespace
