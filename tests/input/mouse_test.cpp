// The mouse client and its cursor on the simulated PC: the events of each callback, the
// cursor drawn, saved and restored bit for bit in every screen format, at the screen's edges
// and with padded scan lines, and the driver's absence.
#include <cstring>

#include "gfx/image.h"
#include "input/imagebutton.h"
#include "platform/dpmi.h"
#include "platform/inputscript.h"
#include "platform/machine.h"
#include "platform/mousedrv.h"
#include "support/events.h"
#include "support/pc_fixture.h"

namespace {

// 4 x 3 pixels, alphas on both sides of the key threshold (64) and of the blend ends.
const uint32_t kCursor[12] = {
    0x00FF0000, 0x3F00FF00, 0x400000FF, 0x80FFFFFF,  //
    0xFF123456, 0xFFFFFFFF, 0x00000000, 0xC0808080,  //
    0xFF000000, 0x01FFFFFF, 0x7F102030, 0xFFABCDEF,
};

class MouseTest : public PcTest {
  protected:
    // Display, save-under, mouse, cursor and queue as start-up leaves them.
    void StartMouse(int bits, const char* stage = "") {
        StageItems(stage);
        OpenDisplay(bits);
        cursorBuffer = new uint8_t[CURSOR_BUFFER_SIZE];
        mouse = new mouse_c;
        eventManager = new eventmanager_c;
        mouse->SetCursor(kCursor, 4, 3, hotX, hotY);
        mouse->SetPosition(0, 0);
        mouse->SetEventManager(eventManager);
    }

    // A background in which every byte differs from its neighbours. A 15-bit screen never
    // holds bit 15 (Flip writes it as 0), so neither does this one.
    static std::vector<uint8_t> PaintBackground() {
        const auto& d = machine::sim::Display();
        auto* fb = const_cast<uint8_t*>(d.pixels);
        const size_t n = size_t(d.bytesPerScanLine) * d.height;
        for (size_t i = 0; i < n; ++i) fb[i] = uint8_t(i * 7 + i / 131);
        if (d.bitsPerPixel == 15) {
            for (size_t i = 1; i < n; i += 2) fb[i] &= 0x7F;
        }
        return FrameBytes();
    }

    // The frame with the cursor drawn at pointer (x, y) over background, pixel by pixel.
    std::vector<uint8_t> WithCursorAt(std::vector<uint8_t> frame, int x, int y) const {
        const auto& d = machine::sim::Display();
        const int bytes = d.bitsPerPixel == 15 ? 2 : d.bitsPerPixel / 8;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 4; ++i) {
                const int sx = x - hotX + i, sy = y - hotY + j;
                if (sx < 0 || sy < 0 || sx >= 640 || sy >= 480) continue;
                uint8_t* p = frame.data() + size_t(sy) * d.bytesPerScanLine + size_t(sx) * bytes;
                const uint32_t* c = &kCursor[j * 4 + i];
                switch (d.bitsPerPixel) {
                    case 32: Row32Blend32(1, c, p); break;
                    case 16: Row32KeyTo565(1, c, p); break;
                    default: Row32KeyTo555(1, c, p); break;
                }
            }
        }
        return frame;
    }

    static void Callback(int x, int y, int buttons = 0) { MouseCallback(0, buttons, x, y); }

    int hotX = 0, hotY = 0;
};

struct cursorcase_t {
    const char* name;
    int bits;
    const char* stage;
    int hotX, hotY;
    int x, y;    // first position
    int x2, y2;  // second position
};
void PrintTo(const cursorcase_t& c, std::ostream* os) {
    *os << c.name;
}

class CursorDrawing : public MouseTest, public ::testing::WithParamInterface<cursorcase_t> {};

TEST_P(CursorDrawing, DrawsOverTheScreenAndRestoresItExactly) {
    const auto& c = GetParam();
    hotX = c.hotX;
    hotY = c.hotY;
    StartMouse(c.bits, c.stage);
    const auto background = PaintBackground();

    Callback(c.x, c.y);  // hidden: nothing drawn yet
    EXPECT_EQ(FrameBytes(), background);
    mouse->Show();
    const auto drawn = WithCursorAt(background, c.x, c.y);
    EXPECT_EQ(FrameBytes(), drawn);

    mouse->Hide();
    EXPECT_EQ(FrameBytes(), background);
    mouse->Show();
    EXPECT_EQ(FrameBytes(), drawn) << "a Hide/Show pair changes nothing";

    Callback(c.x2, c.y2);
    EXPECT_EQ(FrameBytes(), WithCursorAt(background, c.x2, c.y2));
    mouse->SetPosition(c.x, c.y);
    EXPECT_EQ(FrameBytes(), drawn);
    mouse->Hide();
    EXPECT_EQ(FrameBytes(), background);
    EXPECT_EQ(ErrorLogCount(), 0) << ::testing::PrintToString(LogLines());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CursorDrawing,
    ::testing::Values(
        cursorcase_t{"Middle32", 32, "", 0, 0, 100, 100, 300, 200},
        cursorcase_t{"Middle16", 16, "", 0, 0, 100, 100, 101, 101},
        cursorcase_t{"Middle15", 15, "", 0, 0, 100, 100, 102, 100},
        cursorcase_t{"Padded32", 32, "pad=64", 2, 1, 100, 100, 5, 400},
        cursorcase_t{"Padded16", 16, "pad=96", 2, 1, 100, 100, 5, 400},
        cursorcase_t{"Padded15", 15, "pad=2", 2, 1, 100, 100, 5, 400},
        // The pointer's ranges reach 640 and 480: the image then lies partly or wholly off.
        cursorcase_t{"RightBottomEdge32", 32, "pad=64", 0, 0, 638, 478, 640, 480},
        cursorcase_t{"RightBottomEdge16", 16, "pad=64", 0, 0, 638, 478, 640, 480},
        cursorcase_t{"RightBottomEdge15", 15, "pad=64", 0, 0, 638, 478, 640, 480},
        cursorcase_t{"TopLeftEdge32", 32, "", 2, 2, 0, 1, 639, 0},
        cursorcase_t{"TopLeftEdge16", 16, "pad=32", 2, 2, 0, 1, 639, 0},
        cursorcase_t{"TopLeftEdge15", 15, "", 2, 2, 1, 0, 0, 479}),
    [](const auto& info) { return info.param.name; });

TEST_F(MouseTest, SecondHideRestoresNothing) {
    StartMouse(32);
    const auto background = PaintBackground();
    Callback(50, 50);
    mouse->Show();
    mouse->Hide();
    // What a Flip would draw into the cursor's place while it is hidden stays.
    auto* fb = const_cast<uint8_t*>(machine::sim::Display().pixels);
    std::memset(fb + 50 * 2560 + 50 * 4, 0x11, 16);
    const auto flipped = FrameBytes();
    mouse->Hide();
    EXPECT_EQ(FrameBytes(), flipped);
}

TEST_F(MouseTest, HiddenSetPositionOnlyMovesTheDriversPointer) {
    StartMouse(16);
    const auto background = PaintBackground();
    Callback(30, 40);
    mouse->SetPosition(200, 200);
    EXPECT_EQ(FrameBytes(), background);
    mouse->Show();
    EXPECT_EQ(FrameBytes(), WithCursorAt(background, 30, 40));
}

TEST_F(MouseTest, CursorLargerThanTheSaveUnderIsRefused) {
    StartMouse(32);
    const auto background = PaintBackground();
    std::vector<uint32_t> big(33 * 32, 0xFFFFFFFF);
    mouse->SetCursor(big.data(), 33, 32, 0, 0);
    Callback(10, 10);
    mouse->Show();
    EXPECT_EQ(FrameBytes(), background);
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_EQ(ErrorLogEntry(0).level, ERR_WARNING);
    EXPECT_STREQ(ErrorLogEntry(0).module, "mouse_c::SetCursor()");
    // 32 x 32 is exactly the save-under and is taken.
    mouse->Hide();
    mouse->SetCursor(big.data(), 32, 32, 0, 0);
    mouse->Show();
    EXPECT_NE(FrameBytes(), background);
    EXPECT_EQ(ErrorLogCount(), 1);
}

struct eventstep_t {
    int x, y, buttons;
};
struct expected_t {
    int kind, x, y, buttons;
    bool operator==(const expected_t&) const = default;
};
void PrintTo(const expected_t& e, std::ostream* os) {
    *os << "{" << e.kind << " " << e.x << "," << e.y << " b" << e.buttons << "}";
}
struct eventcase_t {
    const char* name;
    std::vector<eventstep_t> calls;
    std::vector<expected_t> events;
};
void PrintTo(const eventcase_t& c, std::ostream* os) {
    *os << c.name;
}

class CallbackEvents : public MouseTest, public ::testing::WithParamInterface<eventcase_t> {};

TEST_P(CallbackEvents, QueueOneRecordPerChangeInFixedOrder) {
    StartMouse(32);
    for (const auto& s : GetParam().calls) Callback(s.x, s.y, s.buttons);
    std::vector<expected_t> got;
    while (eventManager->Pending()) {
        const event_t e = eventManager->GetEvent();
        got.push_back({e.kind, e.x, e.y, e.buttons});
    }
    EXPECT_EQ(got, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CallbackEvents,
    ::testing::Values(
        eventcase_t{"Move", {{10, 20, 0}}, {{EVENT_MOVE, 10, 20, 0}}},
        eventcase_t{"SamePlaceButtonOnly", {{0, 0, 2}}, {{EVENT_RIGHT_DOWN, 0, 0, 2}}},
        eventcase_t{"MoveThenRelease",
                    {{5, 5, 1}, {6, 5, 0}},
                    {{EVENT_MOVE, 5, 5, 1},
                     {EVENT_LEFT_DOWN, 5, 5, 1},
                     {EVENT_MOVE, 6, 5, 0},
                     {EVENT_LEFT_UP, 6, 5, 0}}},
        eventcase_t{"AllButtons",
                    {{1, 1, 7}, {1, 1, 0}},
                    {{EVENT_MOVE, 1, 1, 7},
                     {EVENT_LEFT_DOWN, 1, 1, 7},
                     {EVENT_RIGHT_DOWN, 1, 1, 7},
                     {EVENT_MIDDLE_DOWN, 1, 1, 7},
                     {EVENT_LEFT_UP, 1, 1, 0},
                     {EVENT_RIGHT_UP, 1, 1, 0},
                     {EVENT_MIDDLE_UP, 1, 1, 0}}},
        eventcase_t{
            "SwapButtons",
            {{0, 0, 1}, {0, 0, 2}},
            {{EVENT_LEFT_DOWN, 0, 0, 1}, {EVENT_LEFT_UP, 0, 0, 2}, {EVENT_RIGHT_DOWN, 0, 0, 2}}},
        eventcase_t{"NothingChanged", {{0, 0, 0}}, {}}),
    [](const auto& info) { return info.param.name; });

// Writes one byte of the visible screen, as a Flip under the cursor would.
void PokeScreen(int x, int y, uint8_t value) {
    const auto& d = machine::sim::Display();
    const_cast<uint8_t*>(d.pixels)[size_t(y) * d.bytesPerScanLine + size_t(x) * 4] = value;
}

TEST_F(MouseTest, ButtonChangeWithoutMoveDrawsNothing) {
    StartMouse(32);
    PaintBackground();
    Callback(100, 100);
    mouse->Show();
    // Under the cursor's transparent corner: a restore and redraw would bring the old byte
    // back, where drawing nothing keeps this one.
    PokeScreen(100, 100, 0x5A);
    const auto shown = FrameBytes();
    Callback(100, 100, 1);
    EXPECT_EQ(FrameBytes(), shown);
    EXPECT_EQ(eventManager->Pending(), 2 * 13);
}

// Show and Hide do not nest: after two Hides one Show draws the cursor; the second Show of
// the pair draws nothing and gives up the saved background, so the next move leaves the
// old place as the screen holds it then.
TEST_F(MouseTest, NestedPairDrawsOnceAndTheSecondShowGivesUpTheSaveUnder) {
    StartMouse(32);
    const auto background = PaintBackground();
    Callback(50, 50);
    mouse->Show();
    mouse->Hide();
    mouse->Hide();
    EXPECT_EQ(FrameBytes(), background);
    mouse->Show();
    const auto drawn = WithCursorAt(background, 50, 50);
    EXPECT_EQ(FrameBytes(), drawn) << "one Show draws, however many Hides came before";
    mouse->Show();
    EXPECT_EQ(FrameBytes(), drawn) << "a Show of a shown cursor draws nothing";
    PokeScreen(50, 50, 0x5A);
    const auto painted = FrameBytes();
    Callback(200, 200);
    EXPECT_EQ(FrameBytes(), WithCursorAt(painted, 200, 200));
}

TEST_F(MouseTest, SetCursorTakesTheDrawnCursorOffTheScreenFirst) {
    StartMouse(32);
    const auto background = PaintBackground();
    Callback(60, 70);
    mouse->Show();
    ASSERT_EQ(FrameBytes(), WithCursorAt(background, 60, 70));
    static const uint32_t kSmall[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    mouse->SetCursor(kSmall, 2, 2, 0, 0);
    EXPECT_EQ(FrameBytes(), background) << "the old shape left, the new one is not drawn yet";
    // Not drawn any more: the next move restores nothing at the old place.
    PokeScreen(60, 70, 0x5A);
    auto want = FrameBytes();
    Callback(300, 300);
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            Row32Blend32(1, &kSmall[0], want.data() + size_t(300 + j) * 2560 + size_t(300 + i) * 4);
        }
    }
    EXPECT_EQ(FrameBytes(), want);
}

// A hover change swaps the button's pictures with the cursor off the screen, copies the
// change to the screen and draws the cursor again on top, over a save-under of the new
// picture.
TEST_F(MouseTest, ButtonHoverChangeFlipsWithTheCursorOffAndShowsItAgain) {
    StartMouse(32);
    image_c& back = *vesa->backBuffer;
    container_c root(&back, nullptr, point_c(0, 0));
    auto* red = new image_c(16, 16, 32);
    auto* green = new image_c(16, 16, 32);
    for (int i = 0; i < 16 * 16; ++i) {
        std::memcpy(red->pixels + 4 * i, "\x00\x00\xFF\xFF", 4);
        std::memcpy(green->pixels + 4 * i, "\x00\xFF\x00\xFF", 4);
    }
    auto* button = new imagebutton_c(&back, &root, point_c(96, 96), red, 0, green);
    root.AddChild(button);
    root.Draw(RectWhole());
    back.AddDirty(rect_c(0, 0, 640, 480, 640, 480));
    vesa->Flip();
    Callback(100, 100);
    mouse->Show();

    button->HandleEvent(Event(EVENT_MOVE, 100, 100));
    ASSERT_EQ(button->hover, 1);
    const auto shown = FrameBytes();
    mouse->Hide();
    const auto under = FrameBytes();
    const uint8_t* p = under.data() + 100 * 2560 + 100 * 4;
    EXPECT_EQ(p[1], 0xFF) << "the highlight reached the screen";
    EXPECT_EQ(p[2], 0x00);
    EXPECT_EQ(shown, WithCursorAt(under, 100, 100)) << "the cursor is drawn over it once";
}

// The whole path: host pointer, driver, handler at service points, queue.
TEST_F(MouseTest, DriverDeliversCoalescedMovesAndEveryButtonChangeClamped) {
    StartMouse(32);
    machine::MouseHostMove(10, 10);
    machine::MouseHostMove(20, 20);
    machine::MouseHostButton(0, true);
    machine::MouseHostMove(900, -10);  // beyond the ranges 0..640 and 0..480
    machine::MouseHostButton(0, false);
    EXPECT_EQ(eventManager->Pending(), 0) << "nothing before a service point";
    machine::sim::RunFor_ns(5'000'000);
    std::vector<expected_t> got;
    while (eventManager->Pending()) {
        const event_t e = eventManager->GetEvent();
        got.push_back({e.kind, e.x, e.y, e.buttons});
    }
    const std::vector<expected_t> want = {{EVENT_MOVE, 20, 20, 0},
                                          {EVENT_LEFT_DOWN, 20, 20, 1},
                                          {EVENT_MOVE, 640, 0, 1},
                                          {EVENT_LEFT_UP, 640, 0, 0}};
    EXPECT_EQ(got, want);
}

// The handler waits for the next retrace inside a service point. Moves that arrive just
// before a refresh (every 100 ms is 6 refreshes less 2 ns) make it wait across the whole of
// that refresh, which must still be shown.
TEST_F(MouseTest, EveryRefreshIsPresentedWhileTheHandlerMovesTheCursor) {
    StartMouse(32);
    mouse->Show();
    const int64_t setAt = machine::sim::Display().since_ns - machine::RefreshStart_ns();
    machine::ParseInputScript("0.1 move 10 10\n0.2 move 20 10\n0.3 move 30 10\n0.4 move 40 10\n",
                              "moves");
    machine::sim::RunFor_ns(500'000'000);
    const int64_t now = machine::sim::Now_ns() - machine::RefreshStart_ns();
    const int64_t refreshes = now / machine::kRefreshPeriod_ns - setAt / machine::kRefreshPeriod_ns;
    EXPECT_EQ(machine::sim::PresentedFrames(), refreshes);
    EXPECT_EQ(eventManager->Pending(), 4 * 13);
}

// A hand moving the mouse through a slide fade: half a second in which the program takes
// no events, the host's pointer reporting at 125 Hz, a click in the middle. The driver
// reports movement at a serial mouse's 40 Hz, so the queue (64 records) holds it all:
// no overflow, every button change in its place, the last position reported.
TEST_F(MouseTest, MotionThroughAFadeFitsTheQueueAndKeepsEveryButtonChange) {
    StartMouse(32);
    for (int i = 0; i < 63; ++i) {
        machine::MouseHostMove(10 + 5 * i, 100 + (i % 7));
        if (i == 30) machine::MouseHostButton(0, true);
        if (i == 31) machine::MouseHostButton(0, false);
        if (i == 40) machine::MouseHostButton(1, true);
        if (i == 41) machine::MouseHostButton(1, false);
        machine::sim::RunFor_ns(8'000'000);
    }
    machine::sim::RunFor_ns(30'000'000);
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
    std::vector<int> buttons;
    int moves = 0;
    event_t last{};
    while (eventManager->Pending()) {
        last = eventManager->GetEvent();
        if (last.kind == EVENT_MOVE) {
            ++moves;
        } else {
            buttons.push_back(last.kind);
        }
    }
    EXPECT_EQ(buttons,
              (std::vector<int>{EVENT_LEFT_DOWN, EVENT_LEFT_UP, EVENT_RIGHT_DOWN, EVENT_RIGHT_UP}));
    EXPECT_LE(moves, 0.53 * 40 + 4 + 1) << "40 a second, and one with each button change";
    EXPECT_GE(moves, 0.5 * 40 - 1);
    // The record is packed: its fields are read into ints before comparing.
    const int kind = last.kind, x = last.x, y = last.y;
    EXPECT_EQ(kind, EVENT_MOVE);
    EXPECT_EQ(x, 10 + 5 * 62);
    EXPECT_EQ(y, 100 + 62 % 7);
}

TEST_F(MouseTest, WithoutADriverNothingIsDrawnOrQueued) {
    StartMouse(32, "nomouse");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"1 mouse_c::mouse_c(): Mouse NOT installed..."});
    const auto background = PaintBackground();
    mouse->Show();
    mouse->SetPosition(100, 100);
    machine::MouseHostMove(200, 200);
    machine::MouseHostButton(0, true);
    machine::sim::RunFor_ns(5'000'000);
    mouse->Hide();
    EXPECT_EQ(FrameBytes(), background);
    EXPECT_EQ(eventManager->Pending(), 0);
}

TEST_F(MouseTest, RefusedLockIsAFailureAndNoHandlerIsInstalled) {
    StartMouse(32, "nolock");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"2 mouse_c::mouse_c(): lock failed!"});
    machine::MouseHostMove(200, 200);
    machine::sim::RunFor_ns(5'000'000);
    EXPECT_EQ(eventManager->Pending(), 0);
}

// The entry routine is reached from the driver through a DPMI real-mode callback; with none
// left to give, the handler cannot be installed and start-up must not go on as if it were.
TEST_F(MouseTest, WithoutARealModeCallbackItIsAFailureAndNoHandlerIsInstalled) {
    uint16_t segment = 0, offset = 0;
    int taken = 0;
    while (machine::DpmiAllocRealModeCallback([](machine::realregs_t&) {}, &segment, &offset) ==
           0) {
        ASSERT_LT(++taken, 1000) << "the host never runs out of callbacks";
    }
    StartMouse(32);
    EXPECT_EQ(LogLines(), std::vector<std::string>{
                              "2 mouse_c::mouse_c(): no real-mode callback for the handler!"});
    machine::MouseHostMove(200, 200);
    machine::MouseHostButton(0, true);
    machine::sim::RunFor_ns(5'000'000);
    EXPECT_EQ(eventManager->Pending(), 0);
}

TEST_F(MouseTest, DestructorRemovesTheHandler) {
    StartMouse(32);
    delete mouse;
    mouse = nullptr;
    machine::MouseHostMove(200, 200);
    machine::sim::RunFor_ns(5'000'000);
    EXPECT_EQ(eventManager->Pending(), 0);
}

}  // namespace
