// The show's slides: photograph, heading, caption and song, in the order of the show.
//
// Authors rewrite the texts here. A heading names the place, the day and the time in one
// or two lines of up to 32 characters; a caption has one to three lines of up to 87
// characters. Bytes are code page 437: "\x84" a-umlaut, "\x94" o-umlaut, "\x81" u-umlaut,
// "\xE1" sharp s, "\x8E" "\x99" "\x9A" the capitals (end a literal after one when a hex digit
// follows). Songs: 0 "!QLM-REP.S3M", 1 "BONUS1.S3M", 2 "4.MOD", 3 "MGHOUSE.XM".
#include "report/slides.h"

// A slide's number is its place in this list; file names and chapter comments decide nothing:
// 003c.JPG is slide 7, after 006.JPG. defaultChapterTable holds the chapter starts separately, as
// 0, 10, 29, 37, 52, 55 and the closing 65. A slide inserted into chapter 1 therefore moves the
// entries from 29 on up by one, and SLIDE_COUNT with them. One entry more than SLIDE_COUNT does
// not compile; one fewer does, and leaves the last slide's pointers null. Songs go by slide, not
// by chapter: chapter 1 changes from 0 to 2 at slide 25.
const slide_t defaultSlideTable[SLIDE_COUNT] = {
    // Chapter 0: the arrival.
    {"001.JPG", "Fernmoos valley line\nFriday, 11:40",
     "The narrow-gauge train takes us up the valley, more bags than arms.\n"
     "Nobody has slept, everybody is grinning.",
     1},
    {"002.JPG", "Fernmoos valley line\nFriday, 11:55",
     "Counting heads by the lit windows: fourteen people,\n"
     "two computers each, and never enough hands.",
     1},
    {"003.JPG", "Post bus, Fernmoos\nFriday, 12:30",
     "The last stretch by bus. The driver has seen a demo group before,\n"
     "he says, and he still lets us on.",
     1},
    {"003a.JPG", "Road up to Oberfirn\nFriday, 12:50",
     "Hairpin after hairpin along the slope.\n"
     "The monitors in the back rattle at every bend.",
     1},
    {"003b.JPG", "Above Oberfirn\nFriday, 13:05",
     "The first look at the village: half a metre of fresh snow on every roof\n"
     "and the village hall right in the middle. We decide it is waiting for us.",
     1},
    {"005.JPG",
     "Oberfirn, Dorfstra\xE1"
     "e\nFriday, 16:10",
     "The village street at dusk. Every window is lit,\n"
     "every roof wears a white cap.",
     1},
    {"006.JPG", "Gasthof Gr\x81ner Fels\nFriday, 16:20",
     "The guest house where most of us sleep.\n"
     "The landlady cooks K\x84sesp\x84tzle for fourteen and asks what a demo is.\n"
     "We try to explain; she brings more cheese.",
     1},
    {"003c.JPG", "In front of the hall\nFriday, 17:00",
     "Unloading the bus: computers, monitors, boxes of cables\n"
     "and one crate of tea, all in a pile in the snow.",
     1},
    {"004.JPG", "In front of the hall\nFriday, 17:15",
     "Carrying the monitors through the snow to the door. Somebody suggests\n"
     "building a lift. Somebody else suggests carrying faster.",
     1},
    {"100.JPG", "Village hall\nFriday, 17:40",
     "The village hall at dusk, light in every window. In an hour the doors open;\n"
     "VORN has a hot tea and an extension cord ready for every visitor.",
     0},

    // Chapter 1: the hall and its big screen.
    {"101.JPG", "Hall, main room\nFriday, 18:00",
     "The empty hall: rows of tables, night outside, the big screen still dark.", 0},
    {"101a.JPG", "Hall, main room\nFriday, 18:30",
     "The first tables are taken.\n"
     "The first hour goes on deciding who sits by the heater.",
     0},
    {"102.JPG", "Hall, under tables\nFriday, 19:00",
     "Forty metres of cable later every machine has power,\n"
     "and the power strips have power strips of their own.",
     0},
    {"103.JPG", "Hall, under tables\nFriday, 19:10",
     "The network switch blinks happily. The network almost works.", 0},
    {"200.JPG", "Hall, main room\nFriday, 20:00",
     "The hall fills up. Visitors from six towns; one of them came on skis.", 0},
    {"201.JPG", "Hall, main room\nFriday, 20:30",
     "Rows of monitors from the left aisle. Heads down, keyboards up.", 0},
    {"202.JPG", "Hall, main room\nFriday, 21:30",
     "A monitor full of code, a keyboard and a coffee.\n"
     "The competitions close tomorrow night and most entries are not finished.\n"
     "Most entries are not even started.",
     0},
    {"203.JPG", "Hall, main room\nFriday, 22:15",
     "Next door a picture grows in a paint program, one pixel at a time.", 0},
    {"203a.JPG", "Hall, main room\nFriday, 22:40",
     "A tracker on screen: the music for the big demo is being written right here.", 0},
    {"204.JPG", "Hall, big screen\nFriday, 23:30",
     "The big screen: four by three metres of white cloth lent by the choir.\n"
     "All night it shows whatever somebody has just finished.",
     0},
    {"204a.JPG", "Hall, big screen\nFriday, 23:50",
     "A tunnel on the big screen: somebody finished a routine\n"
     "and could not wait until the competition to show it.",
     0},
    {"204c.JPG", "Hall, main room\nSaturday, 00:30",
     "The full hall with the big screen lit. Not a free chair left.", 0},
    {"204b.JPG", "Hall, main room\nSaturday, 01:15",
     "From the right aisle the screen looks far away.\n"
     "The projector is older than some of us.",
     0},
    {"205.JPG", "Hall, main room\nSaturday, 03:40",
     "The hall at night, only the monitors glowing.\n"
     "Half the hall sleeps under the tables, the other half pretends not to.",
     0},
    {"206.JPG", "Hall, main room\nSaturday, 04:10",
     "Further forward the screens are all the light there is.\n"
     "The big screen plays on for nobody in particular.",
     0},
    {"207.JPG", "Hall, main room\nSaturday, 05:00",
     "Late, or early: a monitor full of code and an empty cup.\n"
     "The coffee has run out.",
     2},
    {"208.JPG", "Hall, back rows\nSaturday, 09:00",
     "The tangle behind a row of computers.\n"
     "Nobody knows which cable is whose any more.",
     2},
    {"209.JPG", "Hall, main room\nSaturday, 11:00",
     "Daylight again, and people still coding. The deadline is at seven.", 2},
    {"210.JPG", "Hall, main room\nSaturday, 19:00",
     "Deadline. Every entry is in, the lights go down,\n"
     "and a starfield waits on the big screen in front of a full hall.",
     2},

    // Chapter 2: the competitions.
    {"300.JPG", "Hall, big screen\nSaturday, 20:00",
     "The competitions begin with copper bars, as competitions should.", 1},
    {"301.JPG", "Hall, big screen\nSaturday, 20:20",
     "A checkerboard zoomer. The audience follows every square of it.", 1},
    {"302.JPG", "Hall, big screen\nSaturday, 20:45",
     "A plasma, and heads black against it. The hall is so full\n"
     "that people sit on the window sills.",
     1},
    {"303.JPG", "Hall, big screen\nSaturday, 21:30",
     "The demo competition, the main event of KW3: lights off, sound up.\n"
     "A tunnel to fly through, and six entries without a single crash.",
     1},
    {"304.JPG", "Hall, jury table\nSaturday, 22:30",
     "The jury of three at their table with the score sheets, very serious.", 1},
    {"305.JPG", "Hall, jury table\nSaturday, 23:00",
     "Still counting under the desk lamp:\n"
     "paper ballots and a lot of crossing out.",
     1},
    {"306.JPG", "Hall, big screen\nSaturday, 23:40",
     "While the jury counts, the intro competition runs once more:\n"
     "stars in four kilobytes.",
     1},
    {"307.JPG", "Hall, stage\nSunday, 00:20",
     "The winners on the stage, the first prize held high: a jar of honey\n"
     "and eternal glory. The honey is gone before the glory is.",
     1},

    // Chapter 3: the night walk.
    {"400.JPG",
     "Oberfirn, Dorfstra\xE1"
     "e\nSunday, 01:30",
     "Too excited to sleep: the first of us leave the hall for the night street.", 0},
    {"401.JPG", "End of the village\nSunday, 01:45",
     "At the last house the others catch up and the lanterns are lit.\n"
     "The snow swallows every sound but our laughing.",
     0},
    {"401a.JPG", "Up to the Sch\x94nblick\nSunday, 01:55",
     "The lantern walk starts up the path to the Sch\x94nblick hut.", 0},
    {"402.JPG", "Up to the Sch\x94nblick\nSunday, 02:10",
     "A line of lanterns on the slope, like a very slow scroller.", 3},
    {"403.JPG", "Below the Sch\x94nblick\nSunday, 02:30",
     "Through the snowy firs. The path is somewhere under there.", 3},
    {"404.JPG", "Below the Sch\x94nblick\nSunday, 02:45",
     "A rest among the firs, lanterns on the snow.\n"
     "A snowball fight ends in a draw.",
     3},
    {"405.JPG", "Above the forest\nSunday, 03:00",
     "More stars than pixels on the big screen, somebody says,\n"
     "and nobody can prove him wrong.",
     3},
    {"406.JPG", "Above the forest\nSunday, 03:10",
     "The full moon over the peaks, bright enough to read by.", 3},
    {"407.JPG", "Above the forest\nSunday, 03:20",
     "Ten minutes on: the moon stands higher and the peaks glow blue.", 3},
    {"407a.JPG", "Sch\x94nblick hut\nSunday, 03:30",
     "The hut at the top of the path, one window lit: Wenna has the stove going\n"
     "and a pot of soup on it. It goes round twice and is empty.",
     3},
    {"408.JPG", "Sch\x94nblick hut\nSunday, 03:45",
     "The village lights far below. From up here the hall looks tiny,\n"
     "with one window still glowing blue from the big screen.\n",
     3},
    {"409.JPG", "Sch\x94nblick hut\nSunday, 03:50",
     "The valley by moonlight, quiet but for the wind.", 3},
    {"409a.JPG", "Sch\x94nblick hut\nSunday, 04:00",
     "Outside again, four of us stand in the snow and look up. Nobody speaks.", 3},
    {"409b.JPG", "Below the Sch\x94nblick\nSunday, 04:20",
     "Back down through the forest, a lantern at the front, a lantern at the end,\n"
     "and much faster than up.",
     3},
    {"410.JPG", "Village hall\nSunday, 04:45",
     "Back at the hall, light through the windows.\n"
     "Some sleepers never noticed we left.",
     3},

    // Chapter 4: the snowy morning.
    {"501.JPG", "The meadow\nSunday, 09:30",
     "The morning after: thirty centimetres of new snow and a cloudless sky.", 3},
    {"500.JPG", "The meadow\nSunday, 10:00",
     "Footprints across the untouched field, and nobody will admit to them.\n"
     "The one in the red coat out there is still walking,\n"
     "and says afterwards he was only looking for the bakery.\n"
     "The bakery is the other way.",
     3},
    {"502.JPG", "Village square\nSunday, 10:30",
     "The village under fresh snow, blue shadows everywhere.\n"
     "Breakfast is rolls from the B\x84"
     "ckerei and tea in the hall's last clean cups.",
     3},

    // Chapter 5: the journey home.
    {"600.JPG", "Hall, main room\nSunday, 12:00",
     "Packing up. The cables that took an hour to lay\n"
     "take five minutes to tangle.",
     2},
    {"601.JPG", "Hall, main room\nSunday, 12:40",
     "The last monitors go out the door.\n"
     "Without us the tables look twice as long as on Friday.",
     2},
    {"602.JPG", "In front of the hall\nSunday, 13:30",
     "Loading the bus for the way home.\n"
     "Goodbye to the caretaker, who will miss the noise.",
     2},
    {"605.JPG", "Valley road\nSunday, 14:15",
     "The bus on the valley road.\n"
     "This time we are too tired to worry about the monitors.",
     2},
    {"606.JPG", "Valley road\nSunday, 14:40", "The valley opens out, the mountains fall behind.",
     2},
    {"607.JPG", "Fernmoos viaduct\nSunday, 15:20",
     "From the bus to the narrow-gauge train, and over the viaduct in the sun.\n"
     "It runs late, and nobody minds.",
     0},
    {"609.JPG", "Fernmoos valley line\nSunday, 16:30",
     "Sunset over the peaks from the train window.\n"
     "Most of us sleep before the first stop; the rest are planning KW4.",
     0},
    {"608.JPG", "Fernmoos valley line\nSunday, 16:45",
     "The train rounds a bend into the sunset. Sch\x94n war's.", 0},
    {"603.JPG", "",
     "The last light on the snow. Thank you, Oberfirn,\n"
     "and thank you to everybody who came, helped, cooked and carried.",
     0},
    {"604.JPG", "", "The mountains behind us, almost dark. See you next winter.\n", 0},
};
