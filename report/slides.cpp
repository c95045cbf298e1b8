#include "report/slides.h"

#include "base/timebase.h"
#include "gfx/blend.h"
#include "gfx/image.h"
#include "gfx/jpeg.h"
#include "input/imagebutton.h"
#include "input/textbox.h"
#include "music/music.h"
#include "report/show.h"

const int32_t defaultChapterTable[CHAPTER_COUNT + 1] = {0, 10, 29, 37, 52, 55, 65};
const int32_t markerYTable[CHAPTER_LIMIT + 1] = {124, 154, 184, 214, 285, 317, 347};

const slide_t* slideTable = defaultSlideTable;
int32_t slideCount = SLIDE_COUNT;
const int32_t* chapterTable = defaultChapterTable;
int32_t chapterCount = CHAPTER_COUNT;

imagebutton_c* slidePictureWidget = nullptr;

namespace {

// The night walk is long; its markers stay put at one row instead of creeping. That is
// the compiled show's own chapter 3: a built report's markers follow the rule throughout.
constexpr int32_t NIGHT_WALK_CHAPTER = 3;
constexpr int32_t NIGHT_WALK_OFFSET = 35;

// The cross-fade runs while a, 512 per second, is below 256: half a second.
constexpr int32_t FADE_RATE = 512;
constexpr int32_t FADE_END = 256;

void MoveMarker(imagebutton_c* marker, int32_t y) {
    if (!marker) return;
    const rect_c old = marker->bounds;
    const int32_t w = marker->image ? marker->image->width : 0;
    const int32_t h = marker->image ? marker->image->height : 0;
    marker->position = point_c(marker->position.x, y);
    marker->bounds = rect_c(marker->position.x, y, marker->position.x + w, y + h, w, h);
    uiRoot->Update(old);
    marker->Update(RectWhole());
    WidgetFlip();
}

// Blends the old photograph into the new one on the back buffer, frame by frame, for as
// long as half a second lasts on this machine.
void CrossFade(const imagebutton_c* from, const imagebutton_c* to) {
    surface_c* screen = to->surface;
    const image_c* a = from->image;
    const image_c* b = to->image;
    if (!screen || !a || !b) return;
    // Only the area both pictures cover, and only what lies on the back buffer.
    int32_t w = a->width < b->width ? a->width : b->width;
    int32_t h = a->height < b->height ? a->height : b->height;
    const int32_t x = to->position.x;
    const int32_t y = to->position.y;
    if (x < 0 || y < 0) return;
    if (x + w > screen->width) w = screen->width - x;
    if (y + h > screen->height) h = screen->height - y;
    const rect_c area = to->bounds;

    ++fineTimeUsers;
    const int32_t start = GetTime();
    for (;;) {
        const int32_t step = ElapsedScaled(start, FADE_RATE);
        if (step >= FADE_END) break;
        if (w > 0 && h > 0) {
            FillFadeTable(255 - step);
            for (int32_t r = 0; r < h; ++r) {
                CrossFadeRow(w, a->pixels + static_cast<size_t>(r) * a->width * 4,
                             b->pixels + static_cast<size_t>(r) * b->width * 4,
                             screen->pixels + (static_cast<size_t>(y + r) * screen->width + x) * 4);
            }
        }
        screen->AddDirty(area);
        WidgetFlip();
    }
    --fineTimeUsers;
}

}  // namespace

float ChapterPosition(int32_t n) {
    int32_t k = 0;
    for (int32_t i = 0; i < chapterCount; ++i) {
        if (n >= chapterTable[i]) k = i;
    }
    const int32_t span = chapterTable[k + 1] - chapterTable[k];
    if (span == 0) return static_cast<float>(k);
    return static_cast<float>((k + 1) - static_cast<double>(chapterTable[k + 1] - n) / span);
}

int32_t MarkerPosition(int32_t n) {
    const float p = ChapterPosition(n);
    int32_t c = static_cast<int32_t>(p);
    if (c < 0) c = 0;
    if (c >= chapterCount) c = chapterCount - 1;
    // The fraction comes from the rounded float, so slide 9 lands on 150, not 151.
    const double f = static_cast<double>(p) - c;
    const bool nightWalk = c == NIGHT_WALK_CHAPTER && chapterTable == defaultChapterTable;
    const int32_t offset = nightWalk
                               ? NIGHT_WALK_OFFSET
                               : static_cast<int32_t>((markerYTable[c + 1] - markerYTable[c]) * f);
    return markerYTable[c] + offset;
}

image_c* LoadSlidePicture(int32_t n) {
    if (n < 0 || n >= slideCount) return nullptr;
    return LoadJPG(slideTable[n].file);
}

int32_t ShowSlide(int32_t n) {
    if (n < 0 || n >= slideCount || !uiRoot) return 0;
    const slide_t& slide = slideTable[n];
    // The song follows the slide even when its photograph cannot be shown.
    SelectSong(slide.song);
    image_c* picture = LoadSlidePicture(n);
    if (!picture) return 0;

    WidgetHideCursor();
    headingBox->SetText(slide.heading, RectKeep());
    captionBox->SetText(slide.caption, RectKeep());
    headingBox->Update(RectWhole());
    captionBox->Update(RectWhole());

    const int32_t markerY = MarkerPosition(n);
    MoveMarker(markerRight, markerY);
    MoveMarker(markerLeft, markerY);

    auto* shown = new imagebutton_c(uiRoot->surface, uiRoot,
                                    point_c(SLIDE_PICTURE_X, SLIDE_PICTURE_Y), picture, 0, nullptr);
    if (slidePictureWidget) {
        CrossFade(slidePictureWidget, shown);
        uiRoot->ReplaceChild(slidePictureWidget, shown);
        delete slidePictureWidget;
    } else {
        uiRoot->AddChild(shown);
    }
    slidePictureWidget = shown;
    slidePictureWidget->Update(RectWhole());
    WidgetFlip();
    WidgetShowCursor();
    return 1;
}
