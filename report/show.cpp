/*
 * Builds the show screen's widgets, runs the loop that turns clock, keys and mouse into slide
 * changes, and tears the widgets down again. RunShow keeps the pass order: AutomaticStep, TakeKey
 * and TakeMouseEvent write a request into one showstate_t, the last writer wins, and EndPass turns
 * it into a slide for ShowSlide or into the end of the loop. The widget pointers are globals
 * shared with the slide change, which moves the markers and fills the text boxes. They are valid
 * between BuildUserInterface and DestroyUserInterface.
 */
#include "report/show.h"

#include "base/options.h"
#include "base/timebase.h"
#include "gfx/image.h"
#include "gfx/jpeg.h"
#include "gfx/tga.h"
#include "gfx/vesa.h"
#include "input/imagebutton.h"
#include "input/textbox.h"
#include "music/music.h"
#include "platform/machine.h"
#include "report/gag.h"
#include "report/outro.h"
#include "report/slides.h"

// Global because ShowSlide works through them too. The pointers after this one are borrowed from
// the tree under uiRoot, so deleting one of them alone would leave the tree with a dead child.
container_c* uiRoot = nullptr;
imagebutton_c* prevButton = nullptr;
imagebutton_c* nextButton = nullptr;
imagebutton_c* exitButton = nullptr;
textbox_c* headingBox = nullptr;
textbox_c* captionBox = nullptr;
imagebutton_c* chapterButtons[CHAPTER_LIMIT] = {};
imagebutton_c* markerRight = nullptr;
imagebutton_c* markerLeft = nullptr;
imagebutton_c* gagButton = nullptr;

namespace {

constexpr int32_t SCREEN_WIDTH = 640;
constexpr int32_t SCREEN_HEIGHT = 480;

// The chapter buttons stand in a column, with a wider gap before the morning. A report with
// fewer chapters has the first of them.
constexpr int32_t CHAPTER_BUTTON_Y[CHAPTER_LIMIT] = {140, 170, 200, 230, 301, 331};

// Hangs a new widget into the tree and hands it back with its own type, so that creating, adding
// and storing fit in one expression. uiRoot must exist by then.
template <class widget>
widget* Add(widget* child) {
    uiRoot->AddChild(child);
    return child;
}

// Loads the pictures, then creates the button and adds it as the newest child of uiRoot. A null
// highlight means that no second picture is loaded.
imagebutton_c* AddButton(int32_t x, int32_t y, const char* picture, const char* highlight,
                         int32_t transparent) {
    // Picture before highlight, so that the log lists missing files in the screen's order.
    image_c* first = LoadTGA(picture);
    // Loaded in a statement of its own: inside the constructor's argument list the compiler could
    // choose either order for the two loads.
    image_c* second = highlight ? LoadTGA(highlight) : nullptr;
    return Add(
        new imagebutton_c(uiRoot->surface, uiRoot, point_c(x, y), first, transparent, second));
}

// Makes a rect_c from two corners and derives the size it also stores. Box(10, 100, 220, 400) is
// 210 wide and 300 high.
rect_c Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return rect_c(x1, y1, x2, y2, x2 - x1, y2 - y1);
}

// However many releases a button counted, the loop acts on it once.
bool TakeClick(imagebutton_c* button) {
    // Null counts as not clicked, so a button that was not built needs no check by the caller.
    if (!button || !button->clicked) return false;
    // Clears the whole count instead of subtracting one: three releases still give one action, and
    // nothing is left to fire at the next event.
    button->clicked = 0;
    return true;
}

// Hides the cursor for the flip and brings it back afterwards, the same order ShowSlide keeps
// around its drawing.
void FlipWithoutCursor() {
    WidgetHideCursor();
    WidgetFlip();
    WidgetShowCursor();
}

// Reads until nothing waits, so both codes of an extended key go. A scan code left behind would
// later be read as a key of its own.
void DiscardKeys() {
    while (machine::KeyWaiting()) machine::ReadKey();
}

}  // namespace

// Creation order is drawing order, so the background comes first and the rest lies over it. The
// photograph is not made here; ShowSlide adds it with the first slide.
void BuildUserInterface() {
    // Without a vesa object the widgets get a null surface; CrossFade tests for that and returns.
    surface_c* screen = vesa ? vesa->backBuffer : nullptr;
    // Must come before the first Add or AddButton, since both reach the tree through uiRoot.
    uiRoot = new container_c(screen, nullptr, point_c(0, 0));
    Add(new imagebutton_c(screen, uiRoot, point_c(0, 0), LoadJPG("bg.jpg"), 0, nullptr));
    prevButton = AddButton(200, 20, "prev.tga", "preva.tga", 1);
    nextButton = AddButton(500, 20, "next.tga", "nexta.tga", 1);
    exitButton = AddButton(570, 0, "exit.tga", "exito.tga", 1);
    headingBox = Add(new textbox_c(screen, uiRoot, point_c(10, 100), "", Box(10, 100, 220, 400)));
    captionBox = Add(new textbox_c(screen, uiRoot, point_c(10, 420), "", Box(10, 420, 630, 480)));
    for (int32_t i = 0; i < chapterCount; ++i) {
        // Local arrays rather than pointers to literals, because the second character is
        // overwritten. For i = 2 the names become "b3.tga" and "b3g.tga". One digit is enough
        // while CHAPTER_LIMIT stays below 10.
        char picture[] = "bx.tga";
        char highlight[] = "bxg.tga";
        picture[1] = highlight[1] = static_cast<char>('1' + i);
        chapterButtons[i] = AddButton(20, CHAPTER_BUTTON_Y[i], picture, highlight, 1);
    }
    // Entries past chapterCount are set to null, which keeps the array's rule whatever it held
    // before.
    for (int32_t i = chapterCount; i < CHAPTER_LIMIT; ++i) chapterButtons[i] = nullptr;
    // The rows given to the two markers are provisional: ShowSlide moves both to MarkerPosition
    // and keeps their columns. For slide 9 of the compiled show that is row 150.
    markerRight = AddButton(10, 100, "mr.tga", nullptr, 1);
    markerLeft = AddButton(155, 130, "ml.tga", nullptr, 1);
    gagButton = cpuVendor == 0 ? AddButton(450, 0, "intel.tga", nullptr, 1) : nullptr;
}

// Deleting the root frees the whole tree, so the other pointers are cleared and not deleted.
void DestroyUserInterface() {
    delete uiRoot;
    uiRoot = nullptr;
    prevButton = nextButton = exitButton = nullptr;
    headingBox = captionBox = nullptr;
    for (imagebutton_c*& button : chapterButtons) button = nullptr;
    markerRight = markerLeft = gagButton = nullptr;
    // The photograph belonged to the tree as well. If this pointer stayed set, the next ShowSlide
    // would fade from a deleted widget instead of adding a first one.
    slidePictureWidget = nullptr;
}

// Reads the click counts that uiRoot->HandleEvent has just updated, so it must run after that
// call. It changes no slide itself, but leaves the request in state for EndPass.
void TakeMouseEvent(showstate_t& state, event_t event, int32_t now) {
    switch (event.kind) {
        case EVENT_LEFT_UP:
            state.lastActivity = now;
            // Runs through the whole column without stopping at a hit, so no chapter button keeps
            // an old count.
            for (int32_t i = 0; i < chapterCount; ++i) {
                if (TakeClick(chapterButtons[i])) {
                    state.action = SHOW_ACTION_GOTO;
                    // A chapter button leads to the chapter's first slide: in the compiled show
                    // the third button, i = 2, gives slide 29.
                    state.target = chapterTable[i];
                }
            }
            if (gagButton && gagButton->clicked) {
                // Runs inside this call, so the main loop stands still until the page returns.
                GagScreen();
                // The gag page painted over everything; every widget paints itself again.
                if (uiRoot) uiRoot->Draw(RectWhole());
                FlipWithoutCursor();
                // Without this the next left release, wherever it fell, would open the page again.
                gagButton->clicked = 0;
            }
            if (TakeClick(prevButton)) {
                state.action = SHOW_ACTION_GOTO;
                // On slide 0 this gives 0 again, and EndPass then sees no change.
                state.target = SlideBefore(state.current);
            }
            if (TakeClick(nextButton)) {
                state.action = SHOW_ACTION_GOTO;
                state.target = SlideAfter(state.current);
            }
            // Tested last, so that leaving wins over a slide request made by the same event.
            if (TakeClick(exitButton)) state.action = SHOW_ACTION_LEAVE;
            break;
        case EVENT_RIGHT_UP: state.action = SHOW_ACTION_LEAVE; break;
        default: break;
    }
}

// The slide tables must be final before this is called: the buttons, the first slide and the
// chapter targets are taken from them.
void RunShow() {
    // Keys pressed during the intro must not page the show.
    DiscardKeys();
    BuildUserInterface();
    uiRoot->Update(Box(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT));

    // The default values already read chapterTable; with the compiled one the show starts on 10 -
    // 1 = slide 9.
    showstate_t state;
    WidgetShowCursor();
    // The first slide needs its own call, because EndPass reports a slide only when it differs
    // from state.current.
    ShowSlide(state.current);
    WidgetFlip();

    while (!state.done) {
        WidgetFlip();
        if (ims::idle) ims::idle();
        // Comes before the input, so that a key or click of the same pass can replace the
        // automatic step.
        AutomaticStep(state, GetTime(), posingSeconds);
        UpdateMusic();

        if (machine::KeyWaiting()) {
            const int32_t now = GetTime();
            const int32_t code = machine::ReadKey();
            // Code 0 announces a second code, which must be read in the same pass; otherwise the
            // next pass would take it for a plain key.
            const int32_t scan = code == SHOW_KEY_EXTENDED ? machine::ReadKey() : 0;
            TakeKey(state, code, scan, now);
        }

        // Takes at most one event a pass; others wait in the queue for the next round.
        if (eventManager && eventManager->Pending()) {
            const event_t event = eventManager->GetEvent();
            // The widgets count their clicks here, before TakeMouseEvent asks for them.
            uiRoot->HandleEvent(event);
            TakeMouseEvent(state, event, GetTime());
        }

        const int32_t change = EndPass(state);
        // The result is not used: when a photograph cannot be loaded, state.current has moved on
        // all the same, and the next step counts from the new slide.
        if (change >= 0) ShowSlide(change);
    }

    // The music is stopped after the outro, not before it, and the widgets still exist while it
    // plays.
    if (!state.skipOutro) PlayOutro();
    StopMusic();
    WidgetHideCursor();
    DestroyUserInterface();
}
