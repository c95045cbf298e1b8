// The show screen's widgets: buttons that light up and count, text boxes that scroll, and
// the container that keeps them in drawing order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/imagebutton.h"
#include "input/textbox.h"
#include "input/widget.h"
#include "report/show_fixture.h"

namespace {

constexpr uint32_t BACKGROUND = 0xFF204060u;
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;
// What an opaque colour becomes when blended over anything: each channel loses one.
constexpr uint32_t RED_BLENDED = 0xFFFE0000u;
constexpr uint32_t GREEN_BLENDED = 0xFF00FE00u;

// A picture one row high whose pixels carry the given alphas (white otherwise).
image_c* AlphaRow(std::initializer_list<uint32_t> alphas) {
    auto* picture = new image_c(static_cast<int>(alphas.size()), 1, 32);
    int x = 0;
    for (const uint32_t a : alphas) SetPixel(*picture, x++, 0, a << 24 | 0xFFFFFFu);
    return picture;
}

using ButtonTest = WidgetTest;

TEST_F(ButtonTest, LightsOnlyAboveAlpha32AndCountsReleasesWhileLit) {
    struct hovercase_t {
        int32_t x;
        int32_t hover;
    };
    // The button's pixels at (10..13, 5) have alphas 32, 33, 0, 255.
    const hovercase_t cases[] = {{10, 0}, {11, 1}, {12, 0}, {13, 1}, {14, 0}, {9, 0}};
    image_c screen(20, 10, 32);
    Fill(screen, BACKGROUND);
    for (const hovercase_t& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x));
        imagebutton_c button(&screen, nullptr, point_c(10, 5), AlphaRow({32, 33, 0, 255}), 1,
                             nullptr);
        button.HandleEvent(Event(EVENT_MOVE, c.x, 5));
        EXPECT_EQ(button.hover, c.hover);
        button.HandleEvent(Event(EVENT_LEFT_UP, c.x, 5));
        EXPECT_EQ(button.clicked, c.hover);
    }
    // Without a second picture nothing was drawn on the way.
    EXPECT_EQ(PixelAt(screen, 11, 5), BACKGROUND);
}

TEST_F(ButtonTest, ClickCounting) {
    image_c screen(20, 10, 32);
    imagebutton_c button(&screen, nullptr, point_c(0, 0), MakePicture(4, 4, RED), 1, nullptr);

    // Pressed elsewhere, released over the lit button: a click.
    button.HandleEvent(Event(EVENT_LEFT_DOWN, 15, 8, 1));
    button.HandleEvent(Event(EVENT_MOVE, 2, 2, 1));
    button.HandleEvent(Event(EVENT_LEFT_UP, 2, 2));
    EXPECT_EQ(button.clicked, 1);

    // The right button never clicks.
    button.HandleEvent(Event(EVENT_RIGHT_UP, 2, 2));
    EXPECT_EQ(button.clicked, 1);

    // Counts pile up until the owner resets them.
    button.HandleEvent(Event(EVENT_LEFT_UP, 2, 2));
    EXPECT_EQ(button.clicked, 2);

    // Moved off: releases no longer count.
    button.HandleEvent(Event(EVENT_MOVE, 4, 2));
    EXPECT_EQ(button.hover, 0);
    button.HandleEvent(Event(EVENT_LEFT_UP, 4, 2));
    EXPECT_EQ(button.clicked, 2);
}

TEST_F(ButtonTest, WithoutPictureItNeitherDrawsNorLights) {
    image_c screen(8, 8, 32);
    Fill(screen, BACKGROUND);
    imagebutton_c button(&screen, nullptr, point_c(0, 0), nullptr, 0, nullptr);
    EXPECT_EQ(button.bounds.w, 0);
    button.HandleEvent(Event(EVENT_MOVE, 0, 0));
    button.HandleEvent(Event(EVENT_LEFT_UP, 0, 0));
    button.Draw(RectWhole());
    EXPECT_EQ(button.hover, 0);
    EXPECT_EQ(button.clicked, 0);
    EXPECT_EQ(PixelAt(screen, 0, 0), BACKGROUND);
}

// A background and a transparent button over it whose picture has one opaque pixel at its
// top-left corner; its highlight is opaque all over.
struct hoverscreen_t {
    image_c screen{8, 8, 32};
    container_c root{&screen, nullptr, point_c(0, 0)};
    imagebutton_c* button = nullptr;

    hoverscreen_t() {
        root.AddChild(new imagebutton_c(&screen, &root, point_c(0, 0),
                                        MakePicture(8, 8, BACKGROUND), 0, nullptr));
        image_c* picture = MakePicture(2, 2, 0x00000000u);
        SetPixel(*picture, 0, 0, RED);
        button =
            new imagebutton_c(&screen, &root, point_c(3, 3), picture, 1, MakePicture(2, 2, GREEN));
        root.AddChild(button);
        root.Draw(RectWhole());
    }
};

TEST_F(ButtonTest, HighlightShowsWhileLitAndLeavingRepaintsWhatIsBehind) {
    hoverscreen_t s;
    EXPECT_EQ(PixelAt(s.screen, 3, 3), RED_BLENDED);
    EXPECT_EQ(PixelAt(s.screen, 4, 4), BACKGROUND);

    s.button->HandleEvent(Event(EVENT_MOVE, 3, 3));
    ASSERT_EQ(s.button->hover, 1);
    EXPECT_EQ(PixelAt(s.screen, 3, 3), GREEN_BLENDED);
    EXPECT_EQ(PixelAt(s.screen, 4, 4), GREEN_BLENDED);

    // The highlight is what is tested now: its transparent-in-the-picture corner still lights.
    s.button->HandleEvent(Event(EVENT_MOVE, 4, 4));
    EXPECT_EQ(s.button->hover, 1);

    s.button->HandleEvent(Event(EVENT_MOVE, 6, 6));
    ASSERT_EQ(s.button->hover, 0);
    EXPECT_EQ(PixelAt(s.screen, 3, 3), RED_BLENDED);
    EXPECT_EQ(PixelAt(s.screen, 4, 4), BACKGROUND) << "the background must show again";
    EXPECT_EQ(PixelAt(s.screen, 2, 2), BACKGROUND);
}

// Records what the container asks of it.
class probe_c : public widget_c {
  public:
    probe_c(std::vector<std::string>& journal, std::string widgetName)
        : widget_c(nullptr, nullptr, point_c()), log(journal), name(std::move(widgetName)) {}
    ~probe_c() override { log.push_back("delete " + name); }
    void Draw(rect_c clip) override {
        log.push_back("draw " + name + " " + std::to_string(clip.x1));
    }
    void Update(rect_c) override { log.push_back("update " + name); }
    void HandleEvent(event_t event) override {
        log.push_back("event " + name + " " + std::to_string(event.kind));
    }

    std::vector<std::string>& log;
    std::string name;
};

TEST(Container, HandsEverythingToEveryChildInOrderAndOwnsThem) {
    std::vector<std::string> log;
    probe_c* second = nullptr;
    probe_c* third = nullptr;
    {
        container_c root(nullptr, nullptr, point_c(0, 0));
        root.AddChild(new probe_c(log, "a"));
        second = new probe_c(log, "b");
        root.AddChild(second);
        root.AddChild(new probe_c(log, "c"));
        root.Draw(RectWhole());
        root.Update(rect_c(5, 5, 10, 10, 5, 5));
        root.HandleEvent(Event(EVENT_LEFT_UP, 0, 0));

        third = new probe_c(log, "d");
        root.ReplaceChild(second, third);
        root.Draw(RectWhole());
        log.push_back("end");
    }
    const std::vector<std::string> expected = {
        "draw a -1", "draw b -1", "draw c -1", "draw a 5",  "draw b 5",  "draw c 5",
        "event a 2", "event b 2", "event c 2", "draw a -1", "draw d -1", "draw c -1",
        "end",       "delete a",  "delete d",  "delete c",
    };
    EXPECT_EQ(log, expected);
    // ReplaceChild gave the old one back to the caller.
    delete second;
}

TEST_F(ButtonTest, DrawingOrderIsListOrder) {
    image_c screen(8, 8, 32);
    container_c root(&screen, nullptr, point_c(0, 0));
    auto* under =
        new imagebutton_c(&screen, &root, point_c(0, 0), MakePicture(4, 4, RED), 0, nullptr);
    root.AddChild(under);
    root.AddChild(
        new imagebutton_c(&screen, &root, point_c(2, 2), MakePicture(4, 4, GREEN), 0, nullptr));
    root.Draw(RectWhole());
    EXPECT_EQ(PixelAt(screen, 1, 1), RED);
    EXPECT_EQ(PixelAt(screen, 3, 3), GREEN);
    EXPECT_EQ(PixelAt(screen, 5, 5), GREEN);

    // A replacement takes the old one's place, so it stays underneath.
    auto* replacement =
        new imagebutton_c(&screen, &root, point_c(0, 0), MakePicture(4, 4, BACKGROUND), 0, nullptr);
    root.ReplaceChild(under, replacement);
    delete under;
    root.Draw(RectWhole());
    EXPECT_EQ(PixelAt(screen, 1, 1), BACKGROUND);
    EXPECT_EQ(PixelAt(screen, 3, 3), GREEN);

    // An opaque button repaints only its own picture, clipped to the area asked for.
    Fill(screen, 0);
    replacement->Update(rect_c(1, 1, 2, 2, 1, 1));
    EXPECT_EQ(PixelAt(screen, 1, 1), BACKGROUND);
    EXPECT_EQ(PixelAt(screen, 0, 0), 0u);
    EXPECT_EQ(PixelAt(screen, 2, 2), 0u);
}

// Text in the test font: lines of n letters A, each 8 pixels wide and 20 high.
std::string Block(int letters, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i) text += '\n';
        text.append(static_cast<size_t>(letters), 'A');
    }
    return text;
}

using TextBoxTest = WidgetTest;

TEST_F(TextBoxTest, DraggingScrollsWithinTheText) {
    struct dragcase_t {
        const char* name;
        int letters, lines;  // the text
        int boxW, boxH;
        int dx, dy;  // the pointer's way with the left button held
        int scrollX, scrollY;
    };
    const dragcase_t cases[] = {
        {"text smaller than the box", 2, 1, 100, 60, -30, -40, 0, 0},
        {"100 rows too tall, dragged up 150", 1, 8, 100, 60, 0, -150, 0, 100},
        {"dragged up 30 of 100", 1, 8, 100, 60, 0, -30, 0, 30},
        {"dragged down from the top", 1, 8, 100, 60, 0, 50, 0, 0},
        {"too wide, dragged left 5", 4, 1, 10, 60, -5, 0, 5, 0},
        {"too wide, dragged left 50", 4, 1, 10, 60, -50, 0, 22, 0},
        {"both axes", 4, 8, 10, 60, -7, -9, 7, 9},
    };
    for (const dragcase_t& c : cases) {
        SCOPED_TRACE(c.name);
        image_c screen(200, 200, 32);
        const std::string text = Block(c.letters, c.lines);
        textbox_c box(&screen, nullptr, point_c(20, 20), text.c_str(),
                      rect_c(20, 20, 20 + c.boxW, 20 + c.boxH, c.boxW, c.boxH));
        box.HandleEvent(Event(EVENT_LEFT_DOWN, 25, 25, 1));
        ASSERT_EQ(box.dragging, 1);
        // In two steps, the second well outside the box: dragging goes on out there.
        box.HandleEvent(Event(EVENT_MOVE, 25 + c.dx / 2, 25 + c.dy / 2, 1));
        box.HandleEvent(Event(EVENT_MOVE, 25 + c.dx, 25 + c.dy, 1));
        EXPECT_EQ(box.scroll.x, c.scrollX);
        EXPECT_EQ(box.scroll.y, c.scrollY);
        box.HandleEvent(Event(EVENT_LEFT_UP, 150, 150));
        EXPECT_EQ(box.dragging, 0);
        box.HandleEvent(Event(EVENT_MOVE, 0, 0));
        EXPECT_EQ(box.scroll.x, c.scrollX) << "a released box does not scroll";
        EXPECT_EQ(box.scroll.y, c.scrollY);
    }
}

TEST_F(TextBoxTest, DraggingRepaintsTheBoxOverWhatLiesBehind) {
    image_c screen(60, 40, 32);
    container_c root(&screen, nullptr, point_c(0, 0));
    root.AddChild(new imagebutton_c(&screen, &root, point_c(0, 0), MakePicture(60, 40, BACKGROUND),
                                    0, nullptr));
    // "A A" is 22 wide (letters at 0..7 and 14..21) in a box 10 wide.
    auto* box =
        new textbox_c(&screen, &root, point_c(20, 10), "A A", rect_c(20, 10, 30, 30, 10, 20));
    root.AddChild(box);
    root.Draw(RectWhole());
    const uint32_t ink = 0xFFFEFEFEu;
    ASSERT_EQ(PixelAt(screen, 27, 15), ink);

    box->HandleEvent(Event(EVENT_LEFT_DOWN, 25, 15, 1));
    box->HandleEvent(Event(EVENT_MOVE, 20, 15, 1));
    ASSERT_EQ(box->scroll.x, 5);
    // Shifted left by 5: the first letter ends at 22, the gap runs to 28, the second begins.
    for (int x = 18; x < 32; ++x) {
        const bool inked = (x >= 20 && x <= 22) || x == 29;
        EXPECT_EQ(PixelAt(screen, x, 15), inked ? ink : BACKGROUND) << "x " << x;
    }
}

TEST_F(TextBoxTest, OnlyAPressInsideTheBoxStartsADrag) {
    image_c screen(200, 200, 32);
    const std::string text = Block(1, 8);
    textbox_c box(&screen, nullptr, point_c(20, 20), text.c_str(),
                  rect_c(20, 20, 120, 80, 100, 60));
    for (const point_c at : {point_c(19, 30), point_c(120, 30), point_c(30, 80)}) {
        box.HandleEvent(Event(EVENT_LEFT_DOWN, at.x, at.y, 1));
        EXPECT_EQ(box.dragging, 0);
    }
    box.HandleEvent(Event(EVENT_RIGHT_DOWN, 30, 30, 2));
    box.HandleEvent(Event(EVENT_MOVE, 30, 0, 2));
    EXPECT_EQ(box.scroll.y, 0);
}

TEST_F(TextBoxTest, DrawsScrolledAndOnlyInsideItsBox) {
    image_c screen(100, 100, 32);
    Fill(screen, BACKGROUND);
    // Two lines of three letters: 24 by 40, in a box 16 by 20.
    textbox_c box(&screen, nullptr, point_c(10, 10), "AAA\nAAA", rect_c(10, 10, 26, 30, 16, 20));
    box.scroll = point_c(4, 10);
    box.Draw(RectWhole());
    const uint32_t ink = 0xFFFEFEFEu;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 10 && x < 26 && y >= 10 && y < 30;
            EXPECT_EQ(PixelAt(screen, x, y), inside ? ink : BACKGROUND) << x << "," << y;
        }
    }
}

TEST_F(TextBoxTest, SetTextErasesAndKeepsOrFitsTheBox) {
    image_c screen(100, 100, 32);
    container_c root(&screen, nullptr, point_c(0, 0));
    root.AddChild(new imagebutton_c(&screen, &root, point_c(0, 0),
                                    MakePicture(100, 100, BACKGROUND), 0, nullptr));
    auto* box = new textbox_c(&screen, &root, point_c(10, 10), "AAAA\nAAAA\nAAAA\nAAAA",
                              rect_c(10, 10, 30, 40, 20, 30));
    root.AddChild(box);
    root.Draw(RectWhole());
    ASSERT_NE(PixelAt(screen, 12, 12), BACKGROUND);
    box->scroll = point_c(3, 5);
    box->dragging = 1;

    box->SetText("A", RectKeep());
    EXPECT_EQ(PixelAt(screen, 12, 12), BACKGROUND) << "the old text is erased";
    EXPECT_EQ(box->box.x1, 10);
    EXPECT_EQ(box->box.w, 20);
    EXPECT_EQ(box->box.h, 30);
    EXPECT_EQ(box->extent.x, 8);
    EXPECT_EQ(box->extent.y, 20);
    EXPECT_EQ(box->scroll.x, 0);
    EXPECT_EQ(box->scroll.y, 0);
    EXPECT_EQ(box->dragging, 0);
    EXPECT_EQ(PixelAt(screen, 12, 12), BACKGROUND) << "the new text waits for Update";
    box->Update(RectWhole());
    EXPECT_NE(PixelAt(screen, 12, 12), BACKGROUND);

    // Fitting: the box shrinks or grows to the text at the widget's position.
    box->SetText("AAAAAA\nA\nA", RectWhole());
    EXPECT_EQ(box->box.x1, 10);
    EXPECT_EQ(box->box.y1, 10);
    EXPECT_EQ(box->box.x2, 58);
    EXPECT_EQ(box->box.y2, 70);
    EXPECT_EQ(box->box.w, 48);
    EXPECT_EQ(box->box.h, 60);

    box->SetText("", rect_c(0, 0, 5, 5, 5, 5));
    EXPECT_EQ(box->box.x2, 5);
    EXPECT_EQ(box->extent.x, 0);
    EXPECT_EQ(box->extent.y, 0);
}

TEST_F(TextBoxTest, ConstructorFitsTheBoxOnRequest) {
    textbox_c fitted(nullptr, nullptr, point_c(7, 9), "AA A", RectWhole());
    EXPECT_EQ(fitted.box.x1, 7);
    EXPECT_EQ(fitted.box.y1, 9);
    EXPECT_EQ(fitted.box.w, 2 * 8 + 6 + 8);
    EXPECT_EQ(fitted.box.h, 20);
    EXPECT_EQ(fitted.box.x2, 7 + 30);
}

}  // namespace
