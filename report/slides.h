// The slides of the show, the chapters they fall into and the slide change itself. The
// compiled show has 65 slides in 6 chapters; a built report (report/reportfile.h) brings
// its own.
#pragma once

#include <cstdint>

class image_c;
class imagebutton_c;

// One slide. Texts are code page 437, the font's character set; lines end in "\n".
struct slide_t {
    const char* file;     // the photograph, opened through LoadJPG
    const char* heading;  // place, day and time: one or two lines of up to 32 characters
    const char* caption;  // one to three lines (one slide has four) of up to 87 characters
    int32_t song;         // index into musicFiles
};

// The compiled show's counts, and the most a built report may have.
inline constexpr int32_t SLIDE_COUNT = 65;
inline constexpr int32_t CHAPTER_COUNT = 6;
inline constexpr int32_t SLIDE_LIMIT = 999;
inline constexpr int32_t CHAPTER_LIMIT = 6;
inline constexpr int32_t SLIDE_HEADING_WIDTH = 32;
inline constexpr int32_t SLIDE_CAPTION_WIDTH = 87;

// Where the photograph sits on the show screen.
inline constexpr int32_t SLIDE_PICTURE_X = 194;
inline constexpr int32_t SLIDE_PICTURE_Y = 105;

// The compiled show in its order; the texts live in report/slidetable.cpp.
extern const slide_t defaultSlideTable[SLIDE_COUNT];
// The first slide of each of its chapters; the seventh entry closes the last chapter.
extern const int32_t defaultChapterTable[CHAPTER_COUNT + 1];

// The tables the show runs on: the compiled ones, until a built report replaces them.
// chapterTable has chapterCount + 1 entries, the last equal to slideCount.
extern const slide_t* slideTable;
extern int32_t slideCount;
extern const int32_t* chapterTable;
extern int32_t chapterCount;

// The markers' top row at the first slide of each chapter; the seventh closes chapter 5.
// A report with fewer chapters uses the first chapterCount + 1 rows.
extern const int32_t markerYTable[CHAPTER_LIMIT + 1];

// The photograph now on screen; null until the first slide change.
extern imagebutton_c* slidePictureWidget;

// k plus the part of chapter k that lies before slide n, rounded to a 32-bit float.
float ChapterPosition(int32_t n);

// The row at which both chapter markers sit while slide n is shown.
int32_t MarkerPosition(int32_t n);

// The decoded photograph of slide n, or null (LoadJPG has then logged why).
image_c* LoadSlidePicture(int32_t n);

// Puts slide n on screen: its song, texts, markers and a half-second cross-fade from the
// previous photograph. Returns 1 when the photograph was shown, 0 when it stayed as it was.
int32_t ShowSlide(int32_t n);
