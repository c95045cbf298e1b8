/*
 * Paints the show's photographs from code alone. PaintPhoto takes a row of photoTable, seeds a
 * random generator from the row's index and hands canvas, generator and variant number to the
 * painter of that scene; the painter's result is then resolved to pixels and finished. Painters
 * work from back to front, since later shapes simply cover earlier ones, and they build on shared
 * helpers: Landscape for sky, mountains and snow, Firs for trees, Hall for the interior seen
 * through a camera. Each picture has one stream of random numbers, so adding, dropping or moving a
 * draw changes whatever is drawn after it in that picture, but leaves the other pictures alone.
 */
#include "photos.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas.h"
#include "fmath.h"
#include "random.h"
#include "scenery.h"

namespace {

// These values fill the scene column of photoTable, which is why they are declared ahead of it. A
// new scene also needs its case in PaintPhoto, because a value without one is painted by Sunset.
enum scene_t {
    SC_TRAIN,
    SC_BUS,
    SC_VILLAGE_VIEW,
    SC_STREET,
    SC_UNLOAD,
    SC_HALL_OUTSIDE,
    SC_HALL,
    SC_CABLES,
    SC_DESK,
    SC_SCREEN,
    SC_JURY,
    SC_STAGE,
    SC_NIGHT_STREET,
    SC_NIGHT_PATH,
    SC_NIGHT_FOREST,
    SC_NIGHT_SKY,
    SC_NIGHT_VIEW,
    SC_MORNING,
    SC_FOOTPRINTS,
    SC_PACKING,
    SC_VALLEY,
    SC_SUNSET,
};

}  // namespace

// Each row holds the file name, chapter, scene, variant and a description. The position of a row
// matters: PaintPhoto derives its seeds from the index, so inserting or swapping rows gives the
// rows that moved different pictures. The variant must be one its painter knows; HallScene and
// Screen use it directly as an array index, with 0 to 9 and 0 to 7 allowed.
const photo_t photoTable[KW3_PHOTO_COUNT] = {
    // Chapter 0: the arrival.
    {"001.JPG", 0, SC_TRAIN, 0, "the narrow-gauge train crossing the snowy valley, peaks behind"},
    {"002.JPG", 0, SC_TRAIN, 1, "the same train closer, firs in front, windows lit"},
    {"003.JPG", 0, SC_BUS, 0,
     "the yellow post bus waiting at the little station, people with bags"},
    {"003a.JPG", 0, SC_BUS, 1, "the bus climbing the road along the slope"},
    {"003b.JPG", 0, SC_VILLAGE_VIEW, 0,
     "first view of the village in the valley, smoke from the chimneys"},
    {"005.JPG", 0, SC_STREET, 0, "the village street at dusk, windows lit"},
    {"006.JPG", 0, SC_STREET, 1, "the guest house where most of us slept, lamps along the street"},
    {"003c.JPG", 0, SC_UNLOAD, 0, "unloading computers and boxes from the bus"},
    {"004.JPG", 0, SC_UNLOAD, 1, "carrying monitors through the snow to the hall"},
    {"100.JPG", 0, SC_HALL_OUTSIDE, 0, "the village hall at dusk, light in every window"},
    // Chapter 1: the hall and its big screen.
    {"101.JPG", 1, SC_HALL, 0, "the empty hall: rows of tables, the screen still dark"},
    {"101a.JPG", 1, SC_HALL, 1, "the first tables taken, seen from the side wall"},
    {"102.JPG", 1, SC_CABLES, 0, "cables under the tables, running to a power strip"},
    {"103.JPG", 1, SC_CABLES, 1, "the network switch with its blinking lights and cables"},
    {"200.JPG", 1, SC_HALL, 2, "the hall filling up, seen from the back"},
    {"201.JPG", 1, SC_HALL, 3, "rows of monitors from the left aisle"},
    {"202.JPG", 1, SC_DESK, 0, "a desk close up: monitor full of code, keyboard, coffee"},
    {"203.JPG", 1, SC_DESK, 1, "a graphics program on another monitor"},
    {"203a.JPG", 1, SC_DESK, 2, "a tracker on screen: the music being written"},
    {"204.JPG", 1, SC_SCREEN, 0, "the big screen showing a plasma over the heads"},
    {"204a.JPG", 1, SC_SCREEN, 1, "the big screen again, a tunnel running"},
    {"204c.JPG", 1, SC_HALL, 4, "the full hall with the big screen lit"},
    {"204b.JPG", 1, SC_HALL, 5, "the hall from the right aisle, the screen far away"},
    {"205.JPG", 1, SC_HALL, 6, "the hall at night, only the monitors glowing"},
    {"206.JPG", 1, SC_HALL, 7, "the same night from further forward"},
    {"207.JPG", 1, SC_DESK, 3, "late at night: a monitor with code and an empty cup"},
    {"208.JPG", 1, SC_CABLES, 2, "the tangle behind a row of computers"},
    {"209.JPG", 1, SC_HALL, 8, "morning light in the hall, people still coding"},
    {"210.JPG", 1, SC_HALL, 9, "the full hall, lights down, a starfield on the big screen"},
    // Chapter 2: the competitions.
    {"300.JPG", 2, SC_SCREEN, 3, "the first competition entry: copper bars on the big screen"},
    {"301.JPG", 2, SC_SCREEN, 4, "a checkerboard zoomer, the audience watching"},
    {"302.JPG", 2, SC_SCREEN, 5, "the audience in front of a plasma"},
    {"303.JPG", 2, SC_SCREEN, 6, "a tunnel entry in the demo competition"},
    {"304.JPG", 2, SC_JURY, 0, "the jury at their table with the score sheets"},
    {"305.JPG", 2, SC_JURY, 1, "the jury again, under the desk lamp"},
    {"306.JPG", 2, SC_SCREEN, 7, "a starfield entry in the intro competition"},
    {"307.JPG", 2, SC_STAGE, 0, "the winners on the stage in front of the screen"},
    // Chapter 3: the night walk.
    {"400.JPG", 3, SC_NIGHT_STREET, 0, "leaving the hall into the night street"},
    {"401.JPG", 3, SC_NIGHT_STREET, 1, "lanterns lit at the end of the village"},
    {"401a.JPG", 3, SC_NIGHT_PATH, 0, "the lantern walk starts up the path"},
    {"402.JPG", 3, SC_NIGHT_PATH, 1, "a line of lanterns on the slope"},
    {"403.JPG", 3, SC_NIGHT_FOREST, 0, "through the snowy firs"},
    {"404.JPG", 3, SC_NIGHT_FOREST, 1, "a rest among the firs, lanterns on the snow"},
    {"405.JPG", 3, SC_NIGHT_SKY, 0, "a sky full of stars over the ridge"},
    {"406.JPG", 3, SC_NIGHT_SKY, 1, "the full moon over the peaks"},
    {"407.JPG", 3, SC_NIGHT_SKY, 2, "the moon higher, the peaks glowing blue"},
    {"407a.JPG", 3, SC_NIGHT_PATH, 2, "the hut at the top of the path"},
    {"408.JPG", 3, SC_NIGHT_VIEW, 0, "the village lights far below"},
    {"409.JPG", 3, SC_NIGHT_VIEW, 1, "the valley by moonlight"},
    {"409a.JPG", 3, SC_NIGHT_SKY, 3, "the stars again, a few of us looking up"},
    {"409b.JPG", 3, SC_NIGHT_FOREST, 2, "back down through the forest"},
    {"410.JPG", 3, SC_NIGHT_STREET, 2, "back at the hall, light through the windows"},
    // Chapter 4: the snowy morning.
    {"501.JPG", 4, SC_MORNING, 0, "the morning after: fresh snow and sun"},
    {"500.JPG", 4, SC_FOOTPRINTS, 0, "footprints across the untouched field"},
    {"502.JPG", 4, SC_MORNING, 1, "the village under fresh snow, blue shadows"},
    // Chapter 5: the journey home.
    {"600.JPG", 5, SC_PACKING, 0, "packing: boxes in the emptied hall"},
    {"601.JPG", 5, SC_PACKING, 1, "the last monitors carried out"},
    {"602.JPG", 5, SC_UNLOAD, 2, "loading the bus for the way home"},
    {"605.JPG", 5, SC_VALLEY, 0, "the bus on the valley road"},
    {"606.JPG", 5, SC_VALLEY, 1, "the valley opening out, mountains behind"},
    {"607.JPG", 5, SC_TRAIN, 2, "changing to the train in the afternoon"},
    {"609.JPG", 5, SC_SUNSET, 0, "sunset over the peaks from the train window"},
    {"608.JPG", 5, SC_SUNSET, 1, "the train rounding a bend into the sunset"},
    {"603.JPG", 5, SC_SUNSET, 2, "the last light on the snow"},
    {"604.JPG", 5, SC_SUNSET, 3, "the mountains behind us, almost dark"},
};

namespace {

// The painters mix W and H with many literal coordinates, so another picture size would crop the
// scenes or leave bare edges instead of scaling them.
constexpr int W = KW3_PHOTO_WIDTH;
constexpr int H = KW3_PHOTO_HEIGHT;

// The light of one time of day, as colours for sky, mountains and snow. The ground runs from
// groundFar at the horizon to groundNear at the viewer. The window value is a mixing weight from
// 0, dark panes, to 1, fully lit; Unload uses it for the hall's door and windows and adds a glow
// at the door above 0.5.
struct mood_t {
    rgb_t skyTop, skyHorizon, rock, snow, haze, groundFar, groundNear;
    double window;
    rgb_t cast;
};

const mood_t DAY{Rgb(72, 118, 196),  Rgb(196, 214, 236), Rgb(88, 92, 110),   Rgb(236, 241, 250),
                 Rgb(186, 204, 228), Rgb(214, 224, 240), Rgb(244, 247, 255), 0.15,
                 {1.0, 1.0, 1.02}};
const mood_t GREY{Rgb(140, 152, 172), Rgb(205, 210, 220), Rgb(95, 98, 108),   Rgb(222, 226, 234),
                  Rgb(190, 196, 208), Rgb(205, 210, 220), Rgb(232, 235, 242), 0.35,
                  {1.0, 1.0, 1.0}};
const mood_t DUSK{Rgb(34, 44, 96),    Rgb(222, 146, 118), Rgb(58, 52, 74),    Rgb(180, 168, 200),
                  Rgb(148, 118, 150), Rgb(140, 142, 180), Rgb(170, 174, 206), 1.0,
                  {1.02, 1.0, 0.98}};
const mood_t NIGHT{Rgb(3, 6, 26),    Rgb(18, 32, 78),  Rgb(14, 18, 38),  Rgb(62, 84, 138),
                   Rgb(24, 34, 72),  Rgb(40, 56, 102), Rgb(66, 86, 140), 1.0,
                   {0.95, 1.0, 1.08}};
const mood_t MORNING{Rgb(70, 146, 232),  Rgb(226, 234, 246), Rgb(108, 108, 124), Rgb(255, 255, 255),
                     Rgb(212, 224, 242), Rgb(238, 243, 255), Rgb(255, 255, 255), 0.0,
                     {1.02, 1.02, 1.0}};
const mood_t SUNSET{Rgb(56, 46, 116),   Rgb(250, 148, 78),  Rgb(66, 46, 66),    Rgb(238, 166, 148),
                    Rgb(196, 116, 106), Rgb(200, 160, 170), Rgb(226, 196, 204), 0.8,
                    {1.04, 0.99, 0.95}};

// Lays the backdrop in four layers, each covering the foot of the one behind: sky, far range,
// middle range, snow. The three seeds seed * 3 + 1 to seed * 3 + 3 keep neighbouring places apart:
// seed 11 uses 34 to 36, seed 12 uses 37 to 39. The pan moves near layers more than far ones, as a
// sideways step would: a pan of 130 shifts the far range by 39, the middle one by 78 and the
// ground by the full 130.
void Landscape(canvas_c& c, uint64_t seed, const mood_t& m, double horizon, double pan) {
    scenery::Sky(c, horizon, m.skyTop, m.skyHorizon);
    // Each place has mountains of its own: higher or lower, broader or more jagged.
    random_c shape(seed * 7 + 5);
    scenery::range_t far;
    far.seed = seed * 3 + 1;
    far.baseY = horizon + 4;
    far.height = 118 * shape.Range(0.7, 1.3);
    far.scale = 150 * shape.Range(0.7, 1.5);
    far.offset = pan * 0.3;
    far.rock = m.rock;
    far.snow = m.snow;
    far.haze = m.haze;
    far.hazeAmount = 0.45;
    far.snowCover = 0.85;
    scenery::Mountains(c, far);
    // Copying far carries over the colours; what differs is set below. The nearer range stands 10
    // pixels lower, gets less haze and is usually lower and narrower.
    scenery::range_t mid = far;
    mid.seed = seed * 3 + 2;
    mid.baseY = horizon + 14;
    mid.height = 70 * shape.Range(0.6, 1.3);
    mid.scale = 95 * shape.Range(0.7, 1.5);
    mid.offset = pan * 0.6;
    mid.hazeAmount = 0.18;
    mid.snowCover = 0.7;
    scenery::Mountains(c, mid);
    // The snow begins 2 pixels above the base of the middle range, so no strip of sky can show
    // between them.
    scenery::SnowGround(c, seed * 3 + 3, horizon + 12, m.groundFar, m.groundNear, pan);
}

// Scatters count firs between y0 and y1, the smaller y being farther away, with heights going from
// h0 at y0 to h1 at y1. With y from 250 to 330 and heights from 50 to 90, a fir standing at 290 is
// 70 high. The x range reaches 10 pixels past both sides so that some trees are cut by the
// picture's edge.
void Firs(canvas_c& c, random_c& rng, int count, double y0, double y1, double h0, double h1,
          const mood_t& m) {
    std::vector<pt_t> at;
    for (int i = 0; i < count; ++i) at.push_back({rng.Range(-10, W + 10), rng.Range(y0, y1)});
    // Sorted from far to near, so that a nearer tree covers the ones behind it.
    std::sort(at.begin(), at.end(), [](const pt_t& a, const pt_t& b) { return a.y < b.y; });
    rgb_t green = MixRgb(Rgb(22, 52, 38), m.haze, 0.15);
    // The night is recognised by the address of the mood, not by its colours: callers have to pass
    // NIGHT itself, as a copy of it would get the day green mixed with haze.
    if (&m == &NIGHT) green = Rgb(8, 18, 26);
    for (const pt_t& p : at) {
        // The lower limit of 1 keeps the division defined when y0 and y1 are equal.
        double t = (p.y - y0) / std::max(1.0, y1 - y0);
        scenery::Fir(c, p.x, p.y, fm::Mix(h0, h1, t), green, m.snow);
    }
}

rgb_t Coat(random_c& rng) {
    static const rgb_t coats[] = {Rgb(170, 40, 40), Rgb(40, 70, 150),  Rgb(30, 110, 70),
                                  Rgb(60, 60, 70),  Rgb(200, 140, 30), Rgb(110, 40, 110),
                                  Rgb(20, 90, 120)};
    // The upper bound has to stay one below the number of coats. Each call takes a draw from the
    // picture's generator.
    return coats[rng.Int(0, 6)];
}

// ---- outdoors by day -----------------------------------------------------------------

void Train(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = v == 2 ? DAY : GREY;
    double horizon = v == 1 ? 150 : 175;
    Landscape(c, 11 + v, m, horizon, v * 130.0);
    if (v == 1) {
        scenery::Train(c, 60, 232, 3, 120, Rgb(170, 32, 36), 0.5);
        Firs(c, rng, 6, 250, 330, 50, 90, m);
    } else {
        // A stone viaduct carries the line across the valley.
        double y = horizon + 38;
        c.Rect(40, y, 420, y + 6, Rgb(150, 140, 130));
        // Six piers at 62 pixels apart run from x = 50 to 374, inside the deck's 40 to 420. Each
        // gets a ledge of snow two pixels wider on either side, drawn after the pier so that it
        // lies on top.
        for (int i = 0; i < 6; ++i) {
            double x = 50 + i * 62;
            c.Rect(x, y + 6, x + 14, y + 60, Rgb(140, 130, 122));
            c.Rect(x - 2, y + 4, x + 16, y + 7, m.snow);
        }
        scenery::Train(c, 120 + v * 40, y, 4, 48, Rgb(170, 32, 36), v == 2 ? 0.1 : 0.3);
        Firs(c, rng, 14, y + 40, 320, 20, 60, m);
    }
    if (v != 2) scenery::Snowfall(c, rng, 220, 0.9, 0.55);
}

// Variant 0 is the stop at the station, with the road as a flat band under the bus; the other is
// the climb, where the road is a chain of points. Both end with the same snowfall.
void Bus(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = GREY;
    if (v == 0) {
        Landscape(c, 21, m, 160, 40);
        scenery::House(c, rng, 250, 236, 120, 58, Rgb(150, 110, 80), Rgb(90, 50, 40), m.snow, 0.5);
        c.Rect(0, 236, W, 250, Rgb(150, 150, 160));
        scenery::Bus(c, 20, 262, 220, Rgb(240, 190, 20), 0.3);
        for (int i = 0; i < 4; ++i)
            scenery::Person(c, rng, 270 + i * 32 + rng.Range(-6, 6), 290, 58, Coat(rng), 0);
        for (int i = 0; i < 3; ++i) c.Rect(300 + i * 40, 280, 322 + i * 40, 292, Rgb(70, 60, 80));
    } else {
        Landscape(c, 22, m, 120, 200);
        // The road cuts along the slope in two hairpins.
        std::vector<pt_t> road = {{-10, 260}, {300, 200}, {330, 190},
                                  {120, 160}, {140, 150}, {460, 120}};
        // The points run from the viewer upwards, so the line gets thinner with each piece: 12,
        // 10.5, 9, 7.5 and 6 pixels for the five pieces.
        for (size_t i = 0; i + 1 < road.size(); ++i)
            c.Line(road[i].x, road[i].y, road[i + 1].x, road[i + 1].y, 12 - i * 1.5,
                   Rgb(120, 120, 130));
        Firs(c, rng, 18, 140, 320, 18, 70, m);
        scenery::Bus(c, 150, 222, 110, Rgb(240, 190, 20), 0.6);
    }
    scenery::Snowfall(c, rng, 150, 0.8, 0.5);
}

void VillageView(canvas_c& c, random_c& rng, int) {
    const mood_t& m = DAY;
    Landscape(c, 31, m, 130, 0);
    std::vector<pt_t> houses;
    // House positions are drawn first and sorted by y before any house is painted, so the ones
    // lower in the picture cover those behind them.
    for (int i = 0; i < 26; ++i) houses.push_back({rng.Range(40, 400), rng.Range(170, 230)});
    std::sort(houses.begin(), houses.end(), [](const pt_t& a, const pt_t& b) { return a.y < b.y; });
    for (const pt_t& p : houses) {
        // The scale grows from 0.5 at y = 170 to 1.5 at y = 230, which makes the houses 11 to 33
        // pixels wide. The smoke uses the same scale, so it stays over its own roof.
        double s = 0.5 + (p.y - 170) / 60.0;
        scenery::House(c, rng, p.x, p.y, 22 * s, 12 * s, Rgb(170, 130, 95), Rgb(100, 60, 45),
                       m.snow, 0.2);
        c.Glow(p.x + 6 * s, p.y - 22 * s, 10 * s, Rgb(200, 200, 210), 0.2);
    }
    // The church-like hall in the middle is the place of the party.
    c.Rect(205, 180, 235, 214, Rgb(210, 200, 185));
    c.Polygon({{200, 180}, {220, 165}, {240, 180}}, m.snow);
    Firs(c, rng, 8, 250, 320, 60, 90, m);
}

// Variant 1 is the guest house picture: it moves the row of houses 40 pixels to the right, leaves
// two of them out and fills the gap with the larger building. Lamps and people come after the
// houses and stand in front of them.
void Street(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = DUSK;
    Landscape(c, 41 + v, m, 150, v * 90.0);
    double baseY = 232;
    for (int i = -1; i < 5; ++i) {
        double x = i * 110 + (v ? 40 : 0) + rng.Range(-10, 10);
        double w = rng.Range(80, 100), h = rng.Range(62, 80);
        // The two houses left out would start near x = 150 and 260; the guest house takes their
        // place from 140 to 310. The position and size are drawn before this test, so these
        // numbers are used up for skipped houses too.
        if (v == 1 && (i == 1 || i == 2)) continue;  // the guest house stands there
        scenery::House(c, rng, x, baseY + rng.Range(-4, 4), w, h, Rgb(165, 120, 88),
                       Rgb(85, 48, 40), m.snow, 1.0);
    }
    if (v == 1) {
        // The guest house: broader and a storey higher, a green sign by the lit door.
        scenery::House(c, rng, 140, baseY + 6, 170, 120, Rgb(214, 200, 170), Rgb(70, 40, 34),
                       m.snow, 1.0);
        c.Line(292, 160, 322, 160, 2, Rgb(40, 30, 26));
        c.Rect(300, 162, 330, 184, Rgb(200, 170, 80));
        c.Rect(302, 164, 328, 182, Rgb(30, 96, 54));
        c.Rect(306, 170, 324, 172, Rgb(200, 170, 80));
        c.Rect(306, 175, 320, 177, Rgb(200, 170, 80));
        c.Glow(225, 215, 70, Rgb(255, 190, 110), 0.5);
    }
    // A lamp is a post, a bright box at its top and a glow centred on that box; the glow goes last
    // so that it also lights the post and the wall behind.
    for (int i = 0; i < 3; ++i) {
        double x = 70 + i * 150 + v * 30;
        c.Line(x, 290, x, 200, 2.5, Rgb(30, 30, 40));
        c.Rect(x - 4, 196, x + 4, 204, Rgb(255, 220, 160));
        c.Glow(x, 200, 60, Rgb(255, 190, 110), 0.45);
    }
    for (int i = 0; i < 3 + v; ++i)
        scenery::Person(c, rng, rng.Range(40, 400), rng.Range(270, 300), rng.Range(45, 60),
                        Coat(rng), 0);
    scenery::Snowfall(c, rng, 180, 0.9, 0.6);
}

// Carrying the monitors from the bus, which stays out of sight, through deep snow to the
// hall's lit door: a line of people on a trodden path, smaller towards the door.
void CarryMonitors(canvas_c& c, random_c& rng) {
    const mood_t& m = DUSK;
    Landscape(c, 57, m, 120, 260);
    // The hall's gable end, the door open and lit.
    c.Rect(20, 60, 250, 215, Rgb(196, 184, 168));
    c.Polygon({{6, 62}, {135, 8}, {264, 62}}, Rgb(104, 58, 48));
    c.Polygon({{2, 60}, {135, 4}, {268, 60}, {258, 64}, {135, 14}, {12, 64}}, m.snow);
    for (int i = 0; i < 4; ++i) {
        double x = 38 + i * 52;
        // The third window would span x = 142 to 168, right above the door at 136 to 176, so that
        // place stays bare.
        if (i == 2) continue;
        c.Rect(x, 90, x + 26, 126, Rgb(255, 204, 132));
        c.Glow(x + 13, 108, 40, Rgb(255, 170, 90), 0.3);
    }
    c.Rect(136, 140, 176, 215, Rgb(255, 222, 160));
    c.Glow(156, 200, 120, Rgb(255, 190, 110), 0.55);
    // The trodden path from the lower right to the door, and the deep snow beside it.
    c.Polygon({{150, 214}, {170, 214}, {W + 10, 300}, {W + 10, H + 10}, {330, H + 10}},
              Rgb(150, 146, 186), 0.45);
    // Prints on the path: t runs from 0 at the door to 1 near the viewer, and sideways scatter and
    // size both grow with it. At t = 0.5 a print lies at y = 267, within 15 pixels of x = 315,
    // with radii of 3.5 and 1.4.
    for (int i = 0; i < 60; ++i) {
        double t = rng.Unit(), x = fm::Mix(160, 470, t) + rng.Range(-30, 30) * t,
               y = fm::Mix(216, 318, t);
        c.Ellipse(x, y, 1 + 5 * t, 0.6 + 1.6 * t, Rgb(112, 108, 150), 0.6);
    }
    // Five of us, a monitor each held in front, the nearest one in the foreground.
    for (int i = 4; i >= 0; --i) {
        double t = i / 4.0;
        double x = fm::Mix(185, 380, t), y = fm::Mix(224, 306, t), h = fm::Mix(30, 104, t);
        scenery::Person(c, rng, x, y, h, Coat(rng), 0);
        // The monitor is measured from the person's height, so it shrinks with its carrier. For
        // the nearest one, 104 high, the case is about 50 by 42 pixels and its middle sits 57
        // above the feet. The dark glass and the foot below the case follow from the same two
        // numbers.
        double mw = h * 0.24, mh = h * 0.2, my = y - h * 0.55;
        c.Rect(x - mw, my - mh, x + mw, my + mh, Rgb(200, 194, 174));
        c.Rect(x - mw * 0.8, my - mh * 0.8, x + mw * 0.8, my + mh * 0.6, Rgb(36, 44, 56));
        c.Rect(x - mw * 0.5, my + mh, x + mw * 0.5, my + mh * 1.3, Rgb(176, 170, 150));
    }
    for (double x : {30.0, 92.0})
        scenery::Fir(c, x, 318, 140, MixRgb(Rgb(22, 52, 38), m.haze, 0.15), m.snow);
    scenery::Snowfall(c, rng, 160, 0.9, 0.55);
}

// Variant 1 is a picture of its own and leaves at once. Variant 0 is the arrival at dusk with a
// large pile by the door, variant 2 the departure by day with one short row of boxes; both share
// the wall, the bus and the carriers.
void Unload(canvas_c& c, random_c& rng, int v) {
    if (v == 1) {
        CarryMonitors(c, rng);
        return;
    }
    const mood_t& m = v == 2 ? DAY : DUSK;
    Landscape(c, 51 + v, m, 140, v * 70.0);
    // The hall's side wall with its big door.
    c.Rect(250, 110, W + 10, 260, Rgb(200, 190, 175));
    c.Polygon({{240, 112}, {W + 20, 80}, {W + 20, 112}}, Rgb(110, 60, 50));
    // Door and windows go from their dark to their lit colour by the mood's window value: fully
    // lit at dusk, only 0.15 of the way by day, where the glow below is left out as well.
    c.Rect(300, 170, 360, 260, MixRgb(Rgb(60, 50, 40), Rgb(255, 210, 140), m.window));
    if (m.window > 0.5) c.Glow(330, 230, 110, Rgb(255, 190, 110), 0.4);
    for (int i = 0; i < 2; ++i)
        c.Rect(380 + i * 30, 140, 400 + i * 30, 165,
               MixRgb(Rgb(60, 60, 70), Rgb(255, 200, 130), m.window));
    scenery::Bus(c, -60, 268, 260, Rgb(240, 190, 20), 0.4);
    // What each one carries: a monitor or a box held in front.
    int carriers = v == 0 ? 3 : 4;
    for (int i = 0; i < carriers; ++i) {
        double x = (v == 0 ? 110 + i * 55 : 230 + i * 45) + rng.Range(-5, 5), y = 296 - i * 4;
        scenery::Person(c, rng, x, y, 62, Coat(rng), 0);
        // Even carriers hold a monitor, odd ones a box, each drawn after the person so that it is
        // held in front.
        if (i % 2 == 0) {
            c.Rect(x - 12, y - 42, x + 12, y - 22, Rgb(196, 190, 170));
            c.Rect(x - 9, y - 39, x + 9, y - 25, Rgb(40, 50, 60));
        } else {
            c.Rect(x - 11, y - 40, x + 11, y - 24, Rgb(176, 138, 90));
        }
    }
    // Boxes and monitors waiting in the snow: on Friday a pile by the door, on Sunday the
    // last few.
    int piled = v == 0 ? 11 : 5;
    double pileX = v == 0 ? 272 : 196;
    for (int i = 0; i < piled; ++i) {
        // Five pieces go in a row, and each row sits 15 pixels higher and 9 further right. Piece 7
        // of the arrival is the third in row 1: x is 272 + 40 + 9 = 321, give or take 4, and its
        // base is at y = 285. With five pieces the departure needs a single row.
        int row = v == 0 ? i / 5 : 0;
        double x = pileX + (i % 5) * 20 + row * 9 + rng.Range(-4, 4), s = rng.Range(12, 20);
        double y = 300 - row * 15;
        // At the arrival pieces 1, 5 and 9 are monitors; at the departure the pile is boxes only.
        bool monitor = v == 0 && i % 4 == 1;
        c.Rect(x, y - s, x + s * 1.2, y, monitor ? Rgb(198, 192, 172) : Rgb(176, 138, 90));
        c.Rect(x, y - s, x + s * 1.2, y - s + 2, monitor ? Rgb(150, 146, 132) : Rgb(150, 115, 75));
    }
    if (v == 0) {
        // The crate of tea, on top.
        c.Rect(pileX + 28, 256, pileX + 60, 270, Rgb(130, 86, 50));
        c.Line(pileX + 28, 263, pileX + 60, 263, 1.2, Rgb(90, 60, 36));
    }
    scenery::Snowfall(c, rng, 120, 0.8, 0.5);
}

// Hall first, then the windows with their glows, then door, people and trees, so that whatever
// stands outside covers the lit front.
void HallOutside(canvas_c& c, random_c& rng, int) {
    const mood_t& m = DUSK;
    Landscape(c, 61, m, 150, 20);
    c.Rect(80, 120, 360, 250, Rgb(190, 175, 160));
    c.Polygon({{60, 122}, {220, 60}, {380, 122}}, Rgb(100, 55, 48));
    c.Polygon({{56, 120}, {220, 56}, {384, 120}, {372, 124}, {220, 66}, {68, 124}}, m.snow);
    c.Rect(205, 40, 235, 90, Rgb(180, 165, 150));
    c.Polygon({{200, 42}, {220, 20}, {240, 42}}, Rgb(100, 55, 48));
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 7; ++i) {
            double x = 95 + i * 38, y = 140 + row * 50;
            // The fourth window of the lower row would cover x = 209 to 231, inside the door drawn
            // below at 205 to 235.
            if (row == 1 && i == 3) continue;
            c.Rect(x, y, x + 22, y + 30, Rgb(255, 205, 130));
            c.Glow(x + 11, y + 15, 40, Rgb(255, 170, 90), 0.3);
            // Some windows already show the big screen's colours inside.
            if (rng.Chance(0.3)) c.Rect(x + 3, y + 4, x + 19, y + 14, Rgb(120, 80, 200), 0.6);
        }
    c.Rect(205, 195, 235, 250, Rgb(255, 225, 170));
    c.Glow(220, 240, 90, Rgb(255, 190, 110), 0.5);
    for (int i = 0; i < 5; ++i)
        scenery::Person(c, rng, 150 + i * 40 + rng.Range(-8, 8), 280 + rng.Range(-6, 6), 50,
                        Coat(rng), 0);
    Firs(c, rng, 5, 240, 320, 70, 100, m);
    scenery::Snowfall(c, rng, 140, 0.8, 0.5);
}

// ---- the hall inside -----------------------------------------------------------------

struct cam_t {
    double x, eye, f, vx, vy;
    // Projects a point of the room onto the picture by dividing by its distance Z. X points right
    // and Y up from the floor, while picture rows count downwards, hence eye - Y. The vanishing
    // point is (vx, vy). With x = 0, eye = 1.7, f = 260 and a vanishing point of (220, 128), the
    // point (5, 5, 26) lands at (270, 95). Z has to be greater than zero.
    pt_t P(double X, double Y, double Z) const {
        return {vx + f * (X - x) / Z, vy + f * (eye - Y) / Z};
    }
};

// Draws a flat four-cornered piece of the room. The corners must follow one another around the
// edge, or the shape crosses itself, and each must lie in front of the camera. Nothing compares
// depths, so the caller has to draw far pieces before near ones.
void Quad(canvas_c& c, const cam_t& cam, double x0, double y0, double z0, double x1, double y1,
          double z1, double x2, double y2, double z2, double x3, double y3, double z3, rgb_t col,
          double a = 1.0) {
    c.Polygon({cam.P(x0, y0, z0), cam.P(x1, y1, z1), cam.P(x2, y2, z2), cam.P(x3, y3, z3)}, col, a);
}

struct hall_t {
    // The camera's place across the room is camX, and vx is the picture column of the vanishing
    // point; moving them in opposite directions gives a slanted view from one side. The chance
    // that a seat has a monitor is fullness, which has no effect when monitors is false. The lists
    // in HallScene and Packing fill these members by position, so their order must not change
    // alone.
    double camX, vx, fullness;
    bool night, screen, monitors;
    int effect;
    double phase;
    int boxes;
    bool daylight;  // the windows bright; otherwise a winter evening outside
    bool dimmed;    // the lights down for the big screen
};

// Paints the room from the outside in: ceiling, floor and walls, floorboards, windows and lamps,
// the big screen, tables with their people from far to near, and boxes at the end. The room is 18
// wide and 5.5 high, with the camera at eye height 1.7.
void Hall(canvas_c& c, random_c& rng, const hall_t& p) {
    cam_t cam{p.camX, 1.7, 260, p.vx, 128};
    // The room starts at 0.7 instead of 0, as the projection divides by the distance. That near,
    // the edges fall well outside: the floor's front edge is at y = 759. At distance 30 the back
    // wall has shrunk to 156 pixels wide and reaches from about y = 95 to 143.
    const double zn = 0.7, zf = 30;
    // Night takes precedence over dimmed lamps. Surfaces in the room are scaled by this one
    // factor; the windows, the lit screen and the glows keep colours of their own.
    double light = p.night ? 0.18 : (p.dimmed ? 0.45 : 1.0);
    rgb_t wall = ScaleRgb(Rgb(196, 186, 168), light), ceil = ScaleRgb(Rgb(150, 146, 140), light);
    rgb_t floor = ScaleRgb(Rgb(120, 92, 66), light);
    c.Fill(ScaleRgb(wall, 0.9));
    Quad(c, cam, -9, 5.5, zn, 9, 5.5, zn, 9, 5.5, zf, -9, 5.5, zf, ceil);
    Quad(c, cam, -9, 0, zn, 9, 0, zn, 9, 0, zf, -9, 0, zf, floor);
    Quad(c, cam, -9, 0, zn, -9, 5.5, zn, -9, 5.5, zf, -9, 0, zf, ScaleRgb(wall, 0.8));
    Quad(c, cam, 9, 0, zn, 9, 5.5, zn, 9, 5.5, zf, 9, 0, zf, ScaleRgb(wall, 0.7));
    Quad(c, cam, -9, 0, zf, 9, 0, zf, 9, 5.5, zf, -9, 5.5, zf, wall);
    for (double x = -9; x <= 9; x += 0.6) {
        // Floorboards run away from the viewer, so each needs only its two ends projected and they
        // meet towards the vanishing point.
        pt_t a = cam.P(x, 0, zn), b = cam.P(x, 0, zf);
        c.Line(a.x, a.y, b.x, b.y, 0.5, ScaleRgb(floor, 0.8), 0.7);
    }
    for (double z = 3; z < zf; z += 3) {
        // Windows in both side walls: daylight, or the blue of a winter evening or night.
        rgb_t win = p.night ? Rgb(10, 16, 40) : (p.daylight ? Rgb(215, 228, 246) : Rgb(30, 42, 86));
        Quad(c, cam, -8.98, 2, z, -8.98, 4, z, -8.98, 4, z + 1.4, -8.98, 2, z + 1.4, win);
        Quad(c, cam, 8.98, 2, z, 8.98, 4, z, 8.98, 4, z + 1.4, 8.98, 2, z + 1.4, win);
        // Ceiling lamps are drawn only with the lights fully up. Their glow shrinks with distance,
        // from a radius of 80 at z = 3 to 10 at z = 24.
        if (!p.night && !p.dimmed)
            for (double x : {-4.5, 0.0, 4.5}) {
                Quad(c, cam, x - 0.8, 5.45, z, x + 0.8, 5.45, z, x + 0.8, 5.45, z + 0.3, x - 0.8,
                     5.45, z + 0.3, Rgb(255, 252, 235));
                pt_t g = cam.P(x, 5.4, z + 0.15);
                c.Glow(g.x, g.y, 240 / z, Rgb(255, 240, 200), 0.35);
            }
    }
    // The big screen on the back wall, beamed from the projector near the ceiling.
    pt_t s0 = cam.P(-5, 5, zf - 0.05), s1 = cam.P(5, 1.4, zf - 0.05);
    c.Rect(s0.x - 2, s0.y - 2, s1.x + 2, s1.y + 2, Rgb(20, 20, 24));
    if (p.screen) {
        scenery::Effect(c, s0.x, s0.y, s1.x, s1.y, p.effect, p.phase, 1.0);
        c.Glow((s0.x + s1.x) / 2, (s0.y + s1.y) / 2, (s1.x - s0.x) * 1.1, Rgb(120, 110, 200),
               p.night ? 0.35 : 0.12);
    } else {
        // Switched off: the cloth lies in the shadow of the lamps.
        c.Rect(s0.x, s0.y, s1.x, s1.y, ScaleRgb(Rgb(62, 62, 70), light));
    }
    // Rows of tables across the hall, far to near.
    for (int k = 7; k >= 0; --k) {
        // The rows stand at distances 26 down to 5 in steps of 3; counting down puts the near
        // tables over the far ones.
        double z = 5 + k * 3.0;
        for (int side = 0; side < 2; ++side) {
            // The tables stop 1.2 either side of the middle, which leaves the centre aisle open.
            double xa = side == 0 ? -8 : 1.2, xb = side == 0 ? -1.2 : 8;
            rgb_t top = ScaleRgb(Rgb(210, 205, 195), light),
                  front = ScaleRgb(Rgb(150, 140, 130), light);
            Quad(c, cam, xa, 0.75, z - 0.4, xb, 0.75, z - 0.4, xb, 0.75, z + 0.4, xa, 0.75, z + 0.4,
                 top);
            std::vector<double> seats;
            // Each half table has seven places 0.9 apart, starting 0.5 from its left end. The
            // places that also get a person are remembered in seats and painted later.
            for (double x = xa + 0.5; x < xb - 0.2; x += 0.9) {
                if (!p.monitors || !rng.Chance(p.fullness)) continue;
                rgb_t glow = MixRgb(Rgb(60, 90, 200), Rgb(rng.Int(30, 200), rng.Int(60, 220), 255),
                                    rng.Unit());
                rgb_t shell = ScaleRgb(Rgb(200, 194, 172), light);
                Quad(c, cam, x - 0.24, 0.78, z + 0.1, x + 0.24, 0.78, z + 0.1, x + 0.24, 1.22,
                     z + 0.1, x - 0.24, 1.22, z + 0.1, shell);
                rgb_t scr = p.night ? glow : ScaleRgb(glow, 0.7);
                // The picture tube lies 0.01 nearer than the case and is drawn after it. By night
                // it keeps its full colour and casts a glow; otherwise it is toned down to 0.7
                // against the lit room.
                Quad(c, cam, x - 0.2, 0.84, z + 0.09, x + 0.2, 0.84, z + 0.09, x + 0.2, 1.17,
                     z + 0.09, x - 0.2, 1.17, z + 0.09, scr);
                if (p.night) {
                    pt_t g = cam.P(x, 1.0, z);
                    c.Glow(g.x, g.y, 110 / z, glow, 0.22);
                }
                if (rng.Chance(0.85)) seats.push_back(x);
            }
            // The table's front board comes after the monitors and before the people, who sit on
            // this side of it with their backs to the viewer; painting them inside the loop above
            // would put the board over them.
            Quad(c, cam, xa, 0, z - 0.4, xb, 0, z - 0.4, xb, 0.75, z - 0.4, xa, 0.75, z - 0.4,
                 front);
            for (double x : seats) {
                pt_t sh = cam.P(x + rng.Range(-0.1, 0.1), 1.12, z - 0.9);
                rgb_t shirt = ScaleRgb(Coat(rng), light * 0.8);
                // The size follows the same division as the camera: a back is 27 pixels in the
                // nearest row and about 4 in the farthest. The rim is blue by night, from the
                // monitors, and warm otherwise.
                scenery::SeatedBack(c, rng, sh.x, sh.y, cam.f * 0.42 / (z - 0.9), shirt,
                                    p.night ? Rgb(120, 150, 255) : Rgb(255, 240, 220));
            }
        }
    }
    // Moving boxes stacked in the aisle at the end of the party.
    for (int i = 0; i < p.boxes; ++i) {
        // Each stack gets a place, a size and at least one box. A box is 2 * s wide and s high,
        // shown by its top and front only, and y climbs by s so that the next one stands on it.
        double x = rng.Range(-4, 4), z = rng.Range(6, 14), s = rng.Range(0.3, 0.5);
        double y = 0;
        for (int level = 0; level < rng.Int(1, 3); ++level) {
            Quad(c, cam, x - s, y + s, z - s, x + s, y + s, z - s, x + s, y + s, z + s, x - s,
                 y + s, z + s, Rgb(196, 158, 106));
            Quad(c, cam, x - s, y, z - s, x + s, y, z - s, x + s, y + s, z - s, x - s, y + s, z - s,
                 Rgb(170, 130, 84));
            y += s;
        }
    }
}

void HallScene(canvas_c& c, random_c& rng, int v) {
    // One row for each variant, its values in the order of hall_t's members. A new hall picture
    // needs a new row at the end, since the variant number in photoTable is the index.
    static const hall_t variants[] = {
        {0, 220, 0.0, false, false, false, 0, 0, 0, false, false},     // empty, screen dark
        {-5, 330, 0.25, false, false, true, 0, 0, 0, false, false},    // first tables, the side
        {0, 220, 0.6, false, true, true, 3, 0.4, 0, false, false},     // filling up
        {-6, 340, 0.8, false, true, true, 0, 1.7, 0, false, false},    // left aisle
        {2.5, 160, 0.95, false, true, true, 0, 2.9, 0, false, false},  // full, screen lit
        {6, 100, 0.9, false, true, true, 1, 0.8, 0, false, false},     // right aisle
        {0, 220, 0.9, true, true, true, 0, 4.2, 0, false, false},      // night
        {1, 210, 0.9, true, true, true, 1, 2.2, 0, false, false},      // night, further forward
        {-2, 250, 0.8, false, true, true, 4, 1.0, 0, true, false},     // morning
        {-3, 270, 1.0, false, true, true, 2, 3.3, 0, false, true},     // deadline, lights down
    };
    hall_t p = variants[v];
    Hall(c, rng, p);
}

void Packing(canvas_c& c, random_c& rng, int v) {
    // Both views use the hall by daylight with the big screen off and nine stacks of boxes. In
    // variant 0 the tables are bare; in variant 1, seen from the left, about one place in five
    // still has its monitor.
    hall_t p{v == 0 ? 0.0 : -3.0,
             v == 0 ? 220.0 : 280.0,
             0.2,
             false,
             false,
             v == 1,
             0,
             0,
             9,
             true,
             false};
    Hall(c, rng, p);
    // Two people in the first view and three in the second, 110 pixels apart and as tall, drawn
    // last because they stand nearest.
    for (int i = 0; i < 2 + v; ++i)
        scenery::Person(c, rng, 120 + i * 110 + rng.Range(-10, 10), 300, 110, Coat(rng), 0);
}

void Cables(canvas_c& c, random_c& rng, int v) {
    // The noise is stretched, slow along x and fast along y, which makes it look like grain
    // running across the boards. The y / H term lightens the floor towards the viewer.
    c.Shade(0, 0, W, H, [&](double x, double y, rgb_t& out) {
        double grain = Fractal2(91, x / 30, y / 4, 3);
        out = ScaleRgb(Rgb(110, 84, 62), 0.75 + 0.3 * grain + y / H * 0.2);
    });
    // Table legs and their shadows.
    for (int i = 0; i < 3; ++i) {
        double x = 40 + i * 170 + rng.Range(-10, 10);
        c.Rect(x + 8, 0, x + 30, H, Rgb(0, 0, 0), 0.25);
        c.Rect(x, 0, x + 12, H * 0.7, Rgb(70, 70, 78));
    }
    if (v == 1) {
        c.Rect(120, 40, 330, 110, Rgb(60, 64, 72));
        c.Rect(120, 40, 330, 48, Rgb(90, 94, 104));
        // Twelve ports at 16 pixels apart, each with a lamp above that is green about seven times
        // in ten and orange otherwise. The cables below end at these same positions.
        for (int i = 0; i < 12; ++i) {
            double x = 132 + i * 16;
            c.Rect(x, 70, x + 10, 80, Rgb(25, 25, 28));
            bool on = rng.Chance(0.7);
            c.Ellipse(x + 5, 62, 1.6, 1.6, on ? Rgb(80, 255, 90) : Rgb(255, 170, 40));
            c.Glow(x + 5, 62, 6, on ? Rgb(80, 255, 90) : Rgb(255, 170, 40), 0.5);
        }
    } else {
        c.Rect(140, 200, 330, 236, Rgb(232, 230, 222));
        c.Rect(140, 232, 330, 236, Rgb(180, 178, 170));
        c.Rect(312, 208, 324, 220, Rgb(220, 40, 30));
        for (int i = 0; i < 5; ++i) c.Ellipse(160 + i * 30, 218, 8, 8, Rgb(200, 198, 190));
    }
    static const rgb_t colours[] = {Rgb(20, 20, 22),   Rgb(40, 40, 44),    Rgb(40, 90, 200),
                                    Rgb(230, 200, 40), Rgb(200, 200, 205), Rgb(20, 20, 22),
                                    Rgb(30, 140, 70)};
    // The tangle has 26 cables, the other views 14. They are drawn one after another, so a later
    // cable lies across the earlier ones.
    int count = v == 2 ? 26 : 14;
    for (int i = 0; i < count; ++i) {
        rgb_t col = colours[rng.Int(0, 6)];
        double x0 = rng.Range(-40, W + 40), y0 = v == 1 ? H + 10 : rng.Range(-20, H + 20);
        // In variant 1 a cable comes up from below the picture and ends at the bottom edge of a
        // port, y = 80; with 14 cables for 12 ports the first two ports get two each. In variant 0
        // it ends in the middle of one of the five sockets, taken in turn. These numbers repeat
        // the positions used for drawing the ports and sockets and must change with them.
        double x3 = v == 1 ? 135 + (i % 12) * 16 : 160 + (i % 5) * 30;
        double y3 = v == 1 ? 80 : 218;
        // The tangle is plugged in nowhere in view, so the ends chosen above are replaced by
        // random ones.
        if (v == 2) {
            x3 = rng.Range(0, W);
            y3 = rng.Range(0, H);
        }
        double x1 = rng.Range(0, W), y1 = rng.Range(0, H), x2 = rng.Range(0, W),
               y2 = rng.Range(0, H);
        double w = rng.Range(2.5, 5);
        double px = x0, py = y0;
        // Each cable is a cubic Bezier curve drawn as 40 short lines; the points 1 and 2 pull on
        // it without lying on it. Halfway along, the four points weigh 1/8, 3/8, 3/8 and 1/8.
        // Every step lays a shadow 2 pixels lower, the cable itself and a thin light streak along
        // its upper side.
        for (int s = 1; s <= 40; ++s) {
            double t = s / 40.0, u = 1 - t;
            double x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
            double y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
            c.Line(px, py + 2, x, y + 2, w, Rgb(0, 0, 0), 0.2);
            c.Line(px, py, x, y, w, col);
            c.Line(px, py - w * 0.2, x, y - w * 0.2, w * 0.3,
                   MixRgb(col, Rgb(255, 255, 255), 0.35));
            // A disc as wide as the cable fills the notch that two straight pieces leave on the
            // outside of a bend.
            c.Ellipse(x, y, w / 2, w / 2, col);
            px = x;
            py = y;
        }
    }
}

// The variant chooses what the monitor shows: code for 0 and 3, a paint program for 1, a tracker
// for 2. Variant 3 is also the late one, with a dark room, stronger glows and an empty cup. Room,
// desk and monitor case come first, keyboard and cup after the screen.
void Desk(canvas_c& c, random_c& rng, int v) {
    bool late = v == 3;
    c.Fill(late ? Rgb(8, 8, 16) : Rgb(60, 56, 60));
    for (int i = 0; i < 18; ++i) {
        rgb_t g = MixRgb(Rgb(80, 110, 230), Rgb(255, 200, 120), rng.Unit());
        c.Glow(rng.Range(0, W), rng.Range(20, 180), rng.Range(14, 30), g, late ? 0.5 : 0.25);
    }
    c.Rect(0, 215, W, H, late ? Rgb(50, 44, 40) : Rgb(150, 136, 118));
    // The monitor: a beige tube with its screen.
    c.Polygon({{100, 30}, {340, 30}, {350, 222}, {90, 222}}, Rgb(205, 198, 176));
    c.Rect(160, 222, 280, 232, Rgb(180, 172, 150));
    double sx0 = 118, sy0 = 46, sx1 = 322, sy1 = 198;
    c.Rect(sx0, sy0, sx1, sy1, Rgb(10, 12, 30));
    if (v == 0 || v == 3) {
        c.Rect(sx0, sy0, sx1, sy1, Rgb(0, 0, 120));
        double y = sy0 + 6;
        int indent = 0;
        while (y < sy1 - 6) {
            // The indent wanders by at most one step of 8 pixels from line to line and is held
            // between 0 and 4, which makes the bars look like nested code. With 7 pixels to a line
            // the screen takes 20 lines.
            indent = std::clamp(indent + rng.Int(-1, 1), 0, 4);
            double x = sx0 + 6 + indent * 8;
            int words = rng.Int(1, 5);
            for (int k = 0; k < words && x < sx1 - 20; ++k) {
                double len = rng.Range(8, 36);
                static const rgb_t syntax[] = {Rgb(255, 255, 85), Rgb(85, 255, 255),
                                               Rgb(255, 255, 255), Rgb(170, 170, 170)};
                // A word may start up to 20 pixels before the right edge of the screen and is cut
                // 6 pixels before it, so none runs onto the case.
                c.Rect(x, y, std::min(x + len, sx1 - 6), y + 3.5, syntax[rng.Int(0, 3)]);
                x += len + 4;
            }
            y += 7;
        }
    } else if (v == 1) {
        c.Rect(sx0, sy0, sx1, sy1, Rgb(180, 180, 180));
        // Sixteen swatches of a palette. The last has the colour (240, 190, 30); a seventeenth
        // would bring red to 256, beyond the range of a channel.
        for (int i = 0; i < 16; ++i)
            c.Rect(sx0 + 4, sy0 + 4 + i * 9, sx0 + 14, sy0 + 12 + i * 9,
                   Rgb(i * 16, 40 + i * 10, 240 - i * 14));
        scenery::Effect(c, sx0 + 20, sy0 + 6, sx1 - 6, sy1 - 6, 0, v + 0.3, 0.8);
        c.Ellipse(230, 120, 40, 30, Rgb(30, 120, 40), 0.8);
    } else {
        c.Rect(sx0, sy0, sx1, sy1, Rgb(0, 0, 0));
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 20; ++row) {
                // Four channels of 20 rows fit the screen closely: the last column ends at x = 318
                // of 322, the last row at about y = 191 of 198. About a third of the cells are
                // bright, as if they held a note.
                double x = sx0 + 6 + col * 50, y = sy0 + 4 + row * 7.2;
                bool note = rng.Chance(0.35);
                c.Rect(x, y, x + 44, y + 4, note ? Rgb(255, 255, 255) : Rgb(60, 60, 80));
            }
        c.Rect(sx0, sy0 + 72, sx1, sy0 + 79, Rgb(60, 60, 200), 0.6);
    }
    c.Glow((sx0 + sx1) / 2, (sy0 + sy1) / 2, 200, Rgb(80, 100, 220), late ? 0.3 : 0.1);
    // Keyboard in perspective, its keys in rows.
    c.Polygon({{110, 248}, {330, 248}, {360, 300}, {80, 300}}, Rgb(196, 190, 168));
    // The rows follow the slanted sides of the keyboard: t0 and t1 are the upper and lower edge of
    // a row as fractions of its depth, and the left and right ends move outwards with t0. The 0.15
    // and 0.1 margins leave the gaps between keys. In the middle row the keys span x = 102 to 338
    // and are 12.6 pixels wide.
    for (int row = 0; row < 5; ++row) {
        double t0 = (row + 0.15) / 5.0, t1 = (row + 0.85) / 5.0;
        double y0 = 250 + 48 * t0, y1 = 250 + 48 * t1;
        double l0 = fm::Mix(114, 86, t0), r0 = fm::Mix(326, 354, t0);
        int keys = 15;
        for (int k = 0; k < keys; ++k) {
            double a = fm::Mix(l0, r0, (k + 0.1) / keys), b = fm::Mix(l0, r0, (k + 0.9) / keys);
            c.Rect(a, y0, b, y1, Rgb(230, 226, 210));
        }
    }
    // The cup: full in the afternoon, empty at night.
    c.Rect(370, 236, 410, 286, Rgb(220, 60, 50));
    c.Ellipse(390, 236, 20, 5, late ? Rgb(120, 40, 35) : Rgb(70, 40, 20));
    c.Ellipse(390, 286, 20, 5, Rgb(200, 50, 42));
    c.Line(410, 248, 420, 270, 4, Rgb(220, 60, 50));
    if (!late) c.Glow(390, 225, 20, Rgb(220, 220, 230), 0.25);
    c.Ellipse(40, 270, 14, 20, Rgb(190, 186, 170));
}

void Screen(canvas_c& c, random_c& rng, int v) {
    static const int effects[] = {0, 1, 2, 3, 4, 0, 1, 2};
    c.Fill(Rgb(6, 6, 14));
    double x0 = 50 + v % 3 * 10, y0 = 18, x1 = 390 + v % 3 * 10, y1 = 210;
    // The phase grows with the variant, so two pictures with the same effect differ: variants 0
    // and 5 both use effect 0, at phases 0.7 and 7.2. The screen also shifts by 0, 10 or 20
    // pixels.
    scenery::Effect(c, x0, y0, x1, y1, effects[v], 0.7 + v * 1.3, 1.0);
    // The beam through the smoke from the projector behind the audience.
    c.Polygon({{220, H}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, Rgb(150, 150, 190), 0.06);
    c.Glow((x0 + x1) / 2, (y0 + y1) / 2, 330, Rgb(90, 80, 170), 0.25);
    rgb_t rim = Rgb(140, 140, 255);
    // Three rows of heads, back to front, with sizes 36, 50 and 64. Each row starts at or near the
    // left edge and steps on by 0.9 to 1.3 head sizes, so neighbours sometimes overlap.
    for (int row = 0; row < 3; ++row) {
        double y = 240 + row * 32, size = 36 + row * 14;
        for (double x = rng.Range(-20, 10); x < W + 30; x += size * rng.Range(0.9, 1.3))
            scenery::SeatedBack(c, rng, x, y, size, Rgb(14, 14, 20), rim);
    }
}

// The two variants are mirrored in their light: the lamp and the coloured glow behind the jury
// change sides. The three people are drawn first, in full down to y = 240.
void Jury(canvas_c& c, random_c& rng, int v) {
    c.Fill(Rgb(24, 20, 30));
    c.Glow(v ? 80 : 380, 60, 220, Rgb(120, 100, 220), 0.25);
    for (int i = 0; i < 3; ++i) {
        double x = 100 + i * 120, y = 150;
        rgb_t shirt = Coat(rng);
        c.Polygon({{x - 45, 240},
                   {x - 40, y + 10},
                   {x - 20, y},
                   {x + 20, y},
                   {x + 40, y + 10},
                   {x + 45, 240}},
                  shirt);
        c.Ellipse(x, y - 28, 22, 26, Rgb(222, 176, 146));
        c.Ellipse(x, y - 46, 23, 12, Rgb(rng.Int(30, 120), rng.Int(20, 80), rng.Int(10, 40)));
        c.Ellipse(x - 8, y - 30, 2.5, 2.5, Rgb(40, 30, 30));
        c.Ellipse(x + 8, y - 30, 2.5, 2.5, Rgb(40, 30, 30));
        c.Line(x - 6, y - 16, x + 6, y - 16, 1.6, Rgb(150, 90, 80));
        c.Line(x - 40, y + 30, x - 10, 222, 12, shirt);
        c.Line(x + 40, y + 30, x + 12, 222, 12, shirt);
    }
    // The table top starts at y = 220 and hides the lower part of the bodies, which makes the jury
    // sit behind it. The score sheets must follow it.
    c.Polygon({{0, 220}, {W, 220}, {W, H}, {0, H}}, Rgb(120, 90, 60));
    c.Rect(0, 220, W, 226, Rgb(150, 118, 82));
    for (int i = 0; i < 5; ++i) {
        double x = 40 + i * 80 + rng.Range(-10, 10);
        c.Polygon({{x, 235}, {x + 50, 232}, {x + 56, 270}, {x + 4, 274}}, Rgb(245, 245, 240));
        for (int l = 0; l < 5; ++l)
            c.Line(x + 8, 242 + l * 6, x + 44, 241 + l * 6, 0.8, Rgb(60, 60, 140));
    }
    // The lamp's foot stands at x = 30 or 400 and the sign of the offsets turns it inwards: the
    // arm ends at 60 or 370, and the shade reaches 20 pixels to either side of that point.
    double lx = v ? 400 : 30;
    c.Line(lx, 222, lx + (v ? -30 : 30), 120, 4, Rgb(40, 40, 40));
    c.Polygon({{lx + (v ? -50 : 10), 110},
               {lx + (v ? -10 : 50), 110},
               {lx + (v ? -20 : 40), 135},
               {lx + (v ? -40 : 20), 135}},
              Rgb(30, 90, 40));
    c.Glow(lx + (v ? -30 : 30), 200, 160, Rgb(255, 220, 150), 0.45);
}

void Stage(canvas_c& c, random_c& rng, int) {
    c.Fill(Rgb(10, 8, 18));
    scenery::Effect(c, 80, 14, 360, 170, 0, 5.5, 0.9);
    c.Rect(40, 200, 400, 216, Rgb(60, 50, 60));
    c.Rect(40, 216, 400, 240, Rgb(36, 30, 40));
    c.Glow(220, 180, 200, Rgb(255, 220, 170), 0.35);
    for (int i = 0; i < 3; ++i) {
        double x = 150 + i * 70;
        scenery::Person(c, rng, x, 205, 110, Coat(rng), 0);
        // Only the one in the middle holds the cup.
        if (i == 1) {
            c.Rect(x + 14, 130, x + 30, 150, Rgb(240, 200, 60));
            c.Ellipse(x + 22, 128, 11, 5, Rgb(255, 220, 90));
        }
    }
    // The audience comes after the stage and its winners, as it sits between them and the viewer;
    // the raised hands are painted over the heads.
    for (int row = 0; row < 2; ++row) {
        double y = 268 + row * 30, size = 40 + row * 16;
        for (double x = rng.Range(-20, 0); x < W + 30; x += size * rng.Range(0.9, 1.25))
            scenery::SeatedBack(c, rng, x, y, size, Rgb(12, 12, 16), Rgb(255, 220, 170));
    }
    // Hands raised in applause.
    for (int i = 0; i < 8; ++i) {
        double x = rng.Range(20, 420), y = rng.Range(235, 260);
        c.Ellipse(x, y, 5, 8, Rgb(20, 18, 22));
    }
}

// ---- the night walk ------------------------------------------------------------------

void NightSky(canvas_c& c, random_c& rng, int v) {
    // Variants 0 and 3 are the starry skies, with 700 stars and the band of light; 1 and 2 have a
    // moon instead and only 260 stars. In variant 2 the moon is higher and smaller and the snow on
    // the peaks bluer. The mountains follow the sky, so they hide the stars low down.
    const mood_t& m = NIGHT;
    double horizon = v == 3 ? 200 : 215;
    scenery::Sky(c, horizon, m.skyTop, m.skyHorizon);
    // The Milky Way: a faint band of fractal light across the sky.
    if (v == 0 || v == 3) {
        c.Shade(0, 0, W, horizon, [&](double x, double y, rgb_t& out) {
            // The band is brightest along the line y = 40 + 0.35 * x and fades to nothing 50
            // pixels above and below it: at x = 100 it lies between y = 25 and 125. The noise
            // breaks it into clouds, and at most 0.35 of its colour is mixed into the sky already
            // there.
            double band = std::fabs((y - 40 - x * 0.35) / 50.0);
            double n = Fractal2(77, x / 40, y / 40, 4);
            double k = std::max(0.0, 1 - band) * n * 0.35;
            out = MixRgb(out, Rgb(150, 160, 200), k);
        });
    }
    scenery::Stars(c, rng, v == 0 || v == 3 ? 700 : 260, horizon, 1.0);
    if (v == 1 || v == 2) scenery::Moon(c, v == 1 ? 300 : 140, v == 1 ? 120 : 60, v == 1 ? 16 : 12);
    scenery::range_t r;
    r.seed = 400 + v;
    r.baseY = horizon + 10;
    r.height = 120;
    r.scale = 130;
    r.offset = v * 60.0;
    r.rock = m.rock;
    r.snow = v == 2 ? Rgb(90, 120, 190) : m.snow;
    r.haze = m.haze;
    r.hazeAmount = 0.15;
    r.light = v == 2 ? 1 : -1;
    scenery::Mountains(c, r);
    scenery::SnowGround(c, 410 + v, horizon + 30, m.groundFar, m.groundNear, 0);
    if (v == 3) {
        // Outside the hut, its window still lit behind the four of us.
        c.Rect(4, 196, 120, 262, Rgb(46, 36, 36));
        c.Polygon({{-8, 198}, {62, 160}, {132, 198}}, Rgb(30, 26, 34));
        c.Polygon({{-12, 196}, {62, 154}, {136, 196}, {126, 200}, {62, 164}, {-2, 200}}, m.snow);
        c.Rect(70, 214, 96, 236, Rgb(255, 200, 120));
        c.Glow(83, 225, 70, Rgb(255, 170, 90), 0.55);
        for (int i = 0; i < 4; ++i)
            scenery::Person(c, rng, 170 + i * 60, 300, 70, Rgb(20, 22, 34), i == 2 ? 0.7 : 0);
    }
}

// Variants 0 and 1 show a street of houses, the second with a moon; variant 2 replaces the houses
// by the hall's front with eight lit windows. The number of people grows from 3 to 5 to 7, their
// coats darkened to about a third of the day colours.
void NightStreet(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = NIGHT;
    Landscape(c, 500 + v, m, 150, v * 80.0);
    scenery::Stars(c, rng, 200, 120, 0.8);
    if (v == 1) scenery::Moon(c, 360, 50, 11);
    if (v == 2) {
        c.Rect(60, 120, 380, 260, Rgb(70, 66, 76));
        c.Polygon({{40, 122}, {220, 60}, {400, 122}}, Rgb(40, 34, 44));
        c.Polygon({{36, 120}, {220, 56}, {404, 120}, {392, 124}, {220, 66}, {48, 124}}, m.snow);
        for (int i = 0; i < 8; ++i) {
            double x = 78 + i * 38;
            c.Rect(x, 150, x + 22, 190, Rgb(255, 205, 130));
            c.Glow(x + 11, 170, 50, Rgb(255, 170, 90), 0.35);
        }
    } else {
        for (int i = -1; i < 5; ++i) {
            double x = i * 105 + v * 30 + rng.Range(-8, 8);
            scenery::House(c, rng, x, 235, rng.Range(78, 96), rng.Range(60, 76), Rgb(90, 80, 90),
                           Rgb(40, 32, 44), m.snow, 1.0);
        }
    }
    for (int i = 0; i < 3 + v * 2; ++i)
        scenery::Person(c, rng, rng.Range(30, 410), rng.Range(268, 300), rng.Range(46, 62),
                        ScaleRgb(Coat(rng), 0.35), v >= 1 ? 1.0 : 0.0);
    if (v == 0) {
        c.Line(300, 300, 300, 190, 2.5, Rgb(20, 20, 30));
        c.Glow(300, 190, 80, Rgb(255, 190, 110), 0.5);
        c.Rect(296, 186, 304, 194, Rgb(255, 230, 170));
    }
}

void NightPath(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = NIGHT;
    scenery::Sky(c, 170, m.skyTop, m.skyHorizon);
    scenery::Stars(c, rng, 400, 170, 0.9);
    scenery::range_t r;
    r.seed = 600 + v;
    r.baseY = 175;
    r.height = 90;
    r.scale = 120;
    r.rock = m.rock;
    r.snow = m.snow;
    r.haze = m.haze;
    r.hazeAmount = 0.2;
    scenery::Mountains(c, r);
    // The slope rises to the right; the path winds up it.
    c.Polygon({{-10, 320}, {-10, 250}, {200, 210}, {460, 120}, {460, 320}}, m.groundFar);
    c.Shade(0, 120, W, H, [&](double x, double y, rgb_t& out) {
        // The upper edge of the slope is a straight line from (-10, 250) to (460, 120); pixels
        // above it keep the sky and mountains already painted.
        double slopeY = 250 - (x + 10) * (130.0 / 470.0);
        if (y < slopeY) return;
        double pathX = 90 + (250 - y) * 1.6 + 30 * fm::Sin(y / 25.0);
        // This is the distance from the middle of the path in units of its half width, which grows
        // from 6 pixels at y = 120 to 30 at y = 320. Below 1 the snow is darkened, by half in the
        // middle and fading out towards the edge.
        double d = std::fabs(x - pathX) / (6 + (y - 120) * 0.12);
        rgb_t snow = ScaleRgb(m.groundNear, 0.85 + 0.15 * Fractal2(611, x / 30, y / 8, 2));
        out = d < 1 ? MixRgb(snow, Rgb(90, 110, 160), (1 - d) * 0.5) : snow;
    });
    Firs(c, rng, 10, 150, 330, 20, 90, m);
    if (v == 2) {
        c.Rect(330, 110, 400, 150, Rgb(50, 40, 40));
        c.Polygon({{320, 112}, {365, 86}, {410, 112}}, m.snow);
        c.Rect(350, 122, 366, 136, Rgb(255, 200, 120));
        c.Glow(358, 130, 50, Rgb(255, 170, 90), 0.5);
    }
    int walkers = v == 1 ? 9 : 5;
    for (int i = walkers - 1; i >= 0; --i) {
        double y = 200 + i * (100.0 / walkers);
        // The same curve as pathX in the shading above; if one changes without the other, the
        // walkers leave the path.
        double x = 90 + (250 - y) * 1.6 + 30 * fm::Sin(y / 25.0);
        // The walkers grow as they come nearer. With nine of them the first stands at y = 200 and
        // is 27.5 high, the last at about 289 and 67.5.
        double h = 14 + (y - 170) * 0.45;
        scenery::Person(c, rng, x, y, h, Rgb(16, 18, 30), 1.0);
    }
}

// The forest has two layers of firs, with the walkers between them: sixteen smaller trees behind,
// then four very tall ones that may cover people and lanterns. In variant 1 there are only
// lanterns standing on the snow, no people.
void NightForest(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = NIGHT;
    scenery::Sky(c, 140, m.skyTop, m.skyHorizon);
    scenery::Stars(c, rng, 180, 140, 0.8);
    scenery::SnowGround(c, 700 + v, 170, m.groundFar, m.groundNear, v * 50.0);
    Firs(c, rng, 16, 150, 220, 50, 110, m);
    for (int i = 0; i < 4 + v; ++i) {
        double x = rng.Range(40, 400), y = rng.Range(240, 300);
        if (v == 1) {
            c.Rect(x - 3, y - 8, x + 3, y, Rgb(255, 215, 140));
            c.Glow(x, y - 4, 50, Rgb(255, 170, 70), 0.6);
        } else {
            // The height follows the place on the snow, from 60 at y = 240 to 120 at y = 300.
            scenery::Person(c, rng, x, y, 60 + (y - 240), Rgb(16, 18, 30), 1.0);
        }
    }
    Firs(c, rng, 4, 290, 340, 170, 230, m);
    scenery::Snowfall(c, rng, 100, 0.7, 0.35);
}

void NightView(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = NIGHT;
    scenery::Sky(c, 120, m.skyTop, m.skyHorizon);
    scenery::Stars(c, rng, 300, 110, 0.9);
    if (v == 1) scenery::Moon(c, 90, 40, 13);
    scenery::range_t r;
    r.seed = 800 + v;
    r.baseY = 150;
    r.height = 90;
    r.scale = 140;
    r.rock = m.rock;
    r.snow = v == 1 ? Rgb(96, 126, 190) : m.snow;
    r.haze = m.haze;
    r.hazeAmount = 0.25;
    scenery::Mountains(c, r);
    scenery::SnowGround(c, 810 + v, 160, Rgb(30, 40, 76), Rgb(50, 66, 112), 0);
    // The village: warm points of light in the valley bottom.
    for (int i = 0; i < 90; ++i) {
        // The lights gather round (220, 190), spread much wider across than up and down, which
        // gives a settlement lying flat in the valley floor.
        double x = 220 + rng.Gauss() * 70, y = 190 + rng.Gauss() * 12;
        c.Ellipse(x, y, 0.8, 0.8, Rgb(255, 210, 140));
        c.Glow(x, y, 6, Rgb(255, 170, 80), 0.35);
    }
    // The hall, the brightest building, with its screen's glow in the windows.
    c.Glow(235, 192, 24, Rgb(150, 120, 255), 0.5);
    // The slope in front, where we stand.
    c.Polygon({{-10, 330}, {-10, 250}, {120, 270}, {300, 290}, {460, 260}, {460, 330}},
              Rgb(70, 90, 140));
    Firs(c, rng, 4, 270, 330, 60, 100, m);
}

// ---- the morning and the way home ----------------------------------------------------

void Morning(canvas_c& c, random_c& rng, int v) {
    // Variant 1 has the village with the sun on the left, the other a group of firs with the sun
    // on the right. The glints on the snow are drawn last, over shadows and buildings.
    const mood_t& m = MORNING;
    Landscape(c, 900 + v, m, 160, v * 100.0);
    scenery::Sun(c, v ? 80 : 360, 50, 9, Rgb(255, 240, 200), 1.0);
    if (v == 1) {
        for (int i = 0; i < 5; ++i) {
            double x = 20 + i * 90 + rng.Range(-10, 10);
            scenery::House(c, rng, x, 250, 70, 50, Rgb(180, 140, 100), Rgb(110, 60, 45), m.snow, 0);
            // The shadow starts at the foot of the house's right wall, x + 70, and falls away from
            // the sun on the left.
            c.Polygon({{x + 70, 250}, {x + 120, 262}, {x + 60, 262}}, Rgb(120, 150, 220), 0.35);
        }
    } else {
        Firs(c, rng, 7, 200, 260, 30, 60, m);
    }
    // Long blue shadows of the firs and houses on the fresh snow.
    for (int i = 0; i < 6; ++i) {
        double x = rng.Range(0, W), y = rng.Range(265, 305);
        c.Polygon({{x, y}, {x + 90, y + 8}, {x + 80, y + 12}, {x - 5, y + 3}}, Rgb(120, 150, 220),
                  0.25);
    }
    for (int i = 0; i < 60; ++i) {
        double x = rng.Range(0, W), y = rng.Range(200, H);
        c.Glow(x, y, 2.5, Rgb(255, 255, 255), 0.8);
    }
}

void Footprints(canvas_c& c, random_c& rng, int) {
    const mood_t& m = MORNING;
    Landscape(c, 950, m, 110, 30);
    scenery::Sun(c, 330, 40, 8, Rgb(255, 240, 200), 1.0);
    for (int i = 0; i < 40; ++i) {
        double t = i / 40.0;
        // Depth z is chosen so that 1 / z falls evenly, from 1 at the nearest print to 0.09 at the
        // last. Positions and sizes are all scaled by 1 / z: y goes from 310 up to about 147, the
        // larger radius from 7 down to 0.65. The sign that alternates with i sets left and right
        // foot 18 / z to either side of the track.
        double z = 1.0 / (1.0 - t * 0.93);
        double y = 130 + 180 / z;
        double x = 220 + 80 * fm::Sin(t * 4.0) / z * 3 + (i % 2 ? 1 : -1) * 18 / z;
        c.Ellipse(x, y, 7 / z, 2.6 / z + 0.3, Rgb(140, 165, 220), 0.8);
        // A smaller, darker oval set slightly higher makes the print look hollow.
        c.Ellipse(x, y - 0.8 / z, 6 / z, 1.8 / z, Rgb(110, 135, 200), 0.6);
    }
    scenery::Person(c, rng, 240, 130, 16, Rgb(170, 40, 40), 0);
}

void Valley(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = DAY;
    Landscape(c, 1000 + v, m, 140, v * 160.0);
    std::vector<pt_t> road;
    for (int i = 0; i <= 30; ++i) {
        double t = i / 30.0;
        // As with the footprints, 1 / z falls evenly, here from 1 to 0.1, so the road climbs from
        // y = 320 to 167 while its bends flatten towards x = 220.
        double z = 1.0 / (1.0 - t * 0.9);
        road.push_back({220 + 120 * fm::Sin(t * 3 + v) / z, 150 + 170 / z});
    }
    for (size_t i = 0; i + 1 < road.size(); ++i) {
        // The width is taken from the height in the picture: 42 pixels at y = 320, and under 8 for
        // the last piece, which starts at y = 172.
        double w = 40.0 * (road[i].y - 140) / 170;
        c.Line(road[i].x, road[i].y, road[i + 1].x, road[i + 1].y, w, Rgb(110, 112, 120));
    }
    Firs(c, rng, 12, 160, 320, 16, 90, m);
    // The bus is placed by a point of the road, so it stays on it if the curve changes; the index
    // must remain below the 31 points. Half the bus's length is taken off x to centre it, and the
    // farther bus is half as long. It comes after the firs, so no tree hides it.
    if (v == 0)
        scenery::Bus(c, road[14].x - 30, road[14].y + 4, 60, Rgb(240, 190, 20), 0.2);
    else
        scenery::Bus(c, road[22].x - 15, road[22].y + 2, 30, Rgb(240, 190, 20), 0.2);
}

void Sunset(canvas_c& c, random_c& rng, int v) {
    const mood_t& m = SUNSET;
    // The variants follow the evening. The horizon moves down 8 pixels with each, and the sun
    // sinks against it: 20 pixels above in variant 0, 8 above in 1, 4 below in 2. Variant 3 has no
    // sun but a few stars, darker sky colours and snow at half brightness.
    double horizon = 170 + v * 8;
    scenery::Sky(c, horizon, v == 3 ? Rgb(20, 20, 60) : m.skyTop,
                 v == 3 ? Rgb(160, 80, 80) : m.skyHorizon);
    if (v < 3)
        scenery::Sun(c, 140 + v * 70, horizon - 20 + v * 12, 12, Rgb(255, 160, 80), 1.2);
    else
        scenery::Stars(c, rng, 60, 80, 0.6);
    // Three ranges from far to near, each 22 pixels lower, 25 less high and darker than the one
    // behind. Haze falls from 0.5 to 0.3 to 0.1, so the farthest range fades most into the evening
    // light.
    for (int layer = 0; layer < 3; ++layer) {
        scenery::range_t r;
        r.seed = 1100 + v * 5 + layer;
        r.baseY = horizon + layer * 22;
        r.height = 100 - layer * 25;
        r.scale = 140 - layer * 30;
        r.rock = ScaleRgb(m.rock, 1.0 - layer * 0.25);
        r.snow = ScaleRgb(m.snow, (1.0 - layer * 0.3) * (v == 3 ? 0.5 : 1.0));
        r.haze = m.haze;
        r.hazeAmount = 0.5 - layer * 0.2;
        r.light = 1;
        scenery::Mountains(c, r);
    }
    scenery::SnowGround(c, 1150 + v, horizon + 62, ScaleRgb(m.groundFar, v == 3 ? 0.5 : 1),
                        ScaleRgb(m.groundNear, v == 3 ? 0.5 : 1), 0);
    if (v == 0) {
        // Through the train window: its frame and the seat's edge.
        c.Rect(0, 0, W, 18, Rgb(50, 40, 40));
        c.Rect(0, H - 40, W, H, Rgb(60, 48, 46));
        c.Rect(0, 0, 16, H, Rgb(50, 40, 40));
        c.Rect(W - 16, 0, W, H, Rgb(50, 40, 40));
        c.Rect(16, 18, W - 16, H - 40, Rgb(255, 220, 200), 0.06);
    } else if (v == 1) {
        scenery::Train(c, 180, horizon + 80, 3, 60, Rgb(60, 20, 30), 0.9);
    } else {
        Firs(c, rng, 6, horizon + 70, 320, 40, 90, m);
    }
}

}  // namespace

// The index must lie between 0 and KW3_PHOTO_COUNT - 1; it is not checked here. The picture
// depends on the index and its table row alone, so pictures can be painted in any order and
// painting one again repeats it.
pixels_c PaintPhoto(int index) {
    const photo_t& p = photoTable[index];
    canvas_c c(W, H, 2);
    // Neighbouring pictures get seeds far apart: 17 for index 0, 1000020 for index 1. The index is
    // widened before the multiplication, so the product is not limited to the range of int.
    random_c rng(static_cast<uint64_t>(index) * 1000003u + 17);
    int v = p.variant;
    switch (p.scene) {
        case SC_TRAIN: Train(c, rng, v); break;
        case SC_BUS: Bus(c, rng, v); break;
        case SC_VILLAGE_VIEW: VillageView(c, rng, v); break;
        case SC_STREET: Street(c, rng, v); break;
        case SC_UNLOAD: Unload(c, rng, v); break;
        case SC_HALL_OUTSIDE: HallOutside(c, rng, v); break;
        case SC_HALL: HallScene(c, rng, v); break;
        case SC_CABLES: Cables(c, rng, v); break;
        case SC_DESK: Desk(c, rng, v); break;
        case SC_SCREEN: Screen(c, rng, v); break;
        case SC_JURY: Jury(c, rng, v); break;
        case SC_STAGE: Stage(c, rng, v); break;
        case SC_NIGHT_STREET: NightStreet(c, rng, v); break;
        case SC_NIGHT_PATH: NightPath(c, rng, v); break;
        case SC_NIGHT_FOREST: NightForest(c, rng, v); break;
        case SC_NIGHT_SKY: NightSky(c, rng, v); break;
        case SC_NIGHT_VIEW: NightView(c, rng, v); break;
        case SC_MORNING: Morning(c, rng, v); break;
        case SC_FOOTPRINTS: Footprints(c, rng, v); break;
        case SC_PACKING: Packing(c, rng, v); break;
        case SC_VALLEY: Valley(c, rng, v); break;
        // SC_SUNSET has no case of its own and is handled here, along with any value not listed
        // above.
        default: Sunset(c, rng, v); break;
    }
    pixels_c out = c.Resolve();
    // The night walk, chapter 3, is tinted towards blue; the other chapters keep their colours.
    rgb_t cast = p.chapter == 3 ? rgb_t{0.96, 1.0, 1.06} : rgb_t{1.0, 1.0, 1.0};
    // Finish works on the resolved pixels and gets a seed of its own, so its result does not
    // depend on how many random numbers the painter used.
    scenery::Finish(out, static_cast<uint64_t>(index) + 1, 0.012, 0.35, cast);
    return out;
}
