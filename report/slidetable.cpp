// The show's slides: photograph, heading, caption and song, in the order of the show.
//
// Authors rewrite the texts here. A heading names the place, the day and the time in one
// or two lines of up to 32 characters; a caption has one to three lines of up to 87
// characters. Bytes are code page 437: "\x84" a-umlaut, "\x94" o-umlaut, "\x81" u-umlaut,
// "\xE1" sharp s, "\x8E" "\x99" "\x9A" the capitals. Songs: 0 "!QLM-REP.S3M",
// 1 "BONUS1.S3M", 2 "4.MOD", 3 "MGHOUSE.XM".
#include "report/slides.h"

const slide_t slideTable[SLIDE_COUNT] = {
    // Chapter 0: the arrival.
    {"001.JPG", "Fernmoos valley station\nFriday, 11:40",
     "The first of us step off the regional train with more bags than arms.\n"
     "Nobody has slept, everybody is grinning.",
     1},
    {"002.JPG", "Fernmoos valley station\nFriday, 11:55",
     "Counting heads on the platform: fourteen people, two computers each, one sledge.", 1},
    {"003.JPG", "Post bus to Glimmerau\nFriday, 12:30",
     "The bus takes the hairpins at a speed that makes the monitors in the back rattle.\n"
     "The driver says he has seen worse. We believe him.",
     1},
    {"003a.JPG", "Glimmerau, village square\nFriday, 13:10",
     "Arrived! Glimmerau greets us with half a metre of fresh snow\n"
     "and a sign that says \"Gr\x81\xE1 Gott\". We decide it means us.",
     1},
    {"003b.JPG", "Glimmerau, village square\nFriday, 13:10",
     "Arrived! Glimmerau greets us with half a metre of fresh snow\n"
     "and a sign that says \"Gr\x81\xE1 Gott\". We decide it means us.",
     1},
    {"005.JPG", "Glimmerau, village square\nFriday, 13:25",
     "The sledge proves its worth: three tower cases and a crate of cables in one load.", 1},
    {"006.JPG", "Gasthof zum Gr\x81nen Fels\nFriday, 14:00",
     "Lunch first. The landlady serves K\x84sesp\x84tzle for fourteen and asks what a demo is.\n"
     "We try to explain. She nods politely and brings more cheese.",
     1},
    {"003c.JPG", "Glimmerau, village square\nFriday, 15:05",
     "Back out into the cold for the last load. The snow has not stopped since we came.", 1},
    {"004.JPG", "Road up to the hall\nFriday, 15:30",
     "The last two hundred metres are uphill. Somebody suggests building a lift.\n"
     "Somebody else suggests carrying faster.",
     1},
    {"100.JPG", "Gemeindesaal Glimmerau\nFriday, 16:00",
     "The doors of the hall open and KW3 has begun.\n"
     "VORN welcomes every visitor with a hot tea and an extension cord.",
     0},

    // Chapter 1: the hall and its big screen.
    {"101.JPG", "Gemeindesaal, main hall\nFriday, 16:20",
     "Tables in rows, chairs in piles, power sockets in short supply.\n"
     "The first hour is spent deciding who sits next to the heater.",
     0},
    {"101a.JPG", "Gemeindesaal, main hall\nFriday, 16:20",
     "Tables in rows, chairs in piles, power sockets in short supply.\n"
     "The first hour is spent deciding who sits next to the heater.",
     0},
    {"102.JPG", "Gemeindesaal, main hall\nFriday, 17:45",
     "Forty metres of cable later every machine has power and the network almost works.", 0},
    {"103.JPG", "Gemeindesaal, stage\nFriday, 18:30",
     "The big screen goes up: four by three metres of white cloth lent by the choir.\n"
     "The projector is older than some of the visitors.",
     0},
    {"200.JPG", "Gemeindesaal, stage\nFriday, 19:10",
     "First light on the big screen. The test picture gets a round of applause of its own.", 0},
    {"201.JPG", "Gemeindesaal, main hall\nFriday, 20:00",
     "The hall fills up. Visitors from six towns; one of them came on skis.", 0},
    {"202.JPG", "Gemeindesaal, main hall\nFriday, 21:30",
     "Heads down, keyboards up. The competitions close tomorrow night\n"
     "and most entries are not finished. Most entries are not even started.",
     0},
    {"203.JPG", "Gemeindesaal, kitchen\nFriday, 23:00",
     "The kitchen crew keeps the place alive on soup, bread and an endless pot of coffee.", 0},
    {"203a.JPG", "Gemeindesaal, kitchen\nFriday, 23:00",
     "The kitchen crew keeps the place alive on soup, bread and an endless pot of coffee.", 0},
    {"204.JPG", "Gemeindesaal, main hall\nSaturday, 01:15",
     "Past midnight. The only light comes from the monitors and the big screen,\n"
     "which shows somebody's particle effect on a loop.",
     0},
    {"204a.JPG", "Gemeindesaal, main hall\nSaturday, 03:40",
     "A quiet hour. Half the hall sleeps under the tables, the other half pretends not to.", 0},
    {"204c.JPG", "Gemeindesaal, main hall\nSaturday, 03:40",
     "A quiet hour. Half the hall sleeps under the tables, the other half pretends not to.", 0},
    {"204b.JPG", "Gemeindesaal, main hall\nSaturday, 08:00",
     "Morning. The coffee pot has been refilled eleven times. Somebody counted.", 0},
    {"205.JPG", "Gemeindesaal, stage\nSaturday, 10:30",
     "Rehearsal: every entry is tried on the real projector before the jury sees it.\n"
     "Two of them crash. Both are mended before lunch.",
     0},
    {"206.JPG", "Gemeindesaal, main hall\nSaturday, 12:00",
     "Lunch at the keyboard. Nobody gives up a seat this close to the deadline.", 0},
    {"207.JPG", "Gemeindesaal, main hall\nSaturday, 14:20",
     "The musicians take over the corner by the window, headphones on, eyes shut.", 2},
    {"208.JPG", "Gemeindesaal, main hall\nSaturday, 16:00",
     "Last touches. A graphician adds one more highlight to the dragon's eye\n"
     "and declares the picture finished for the fourth time today.",
     2},
    {"209.JPG", "Gemeindesaal, front door\nSaturday, 17:30",
     "A breath of fresh air. The snowman by the door now wears a VORN shirt.", 2},
    {"210.JPG", "Gemeindesaal, stage\nSaturday, 18:55",
     "Deadline. Every entry is in, and the big screen goes dark for the first time in a day.", 2},

    // Chapter 2: the competitions.
    {"300.JPG", "Gemeindesaal, stage\nSaturday, 20:00",
     "The competitions begin. The hall is so full that people sit on the window sills.", 1},
    {"301.JPG", "Gemeindesaal, stage\nSaturday, 20:15",
     "The music competition: nine songs through loudspeakers lent by the fire brigade.", 1},
    {"302.JPG", "Gemeindesaal, stage\nSaturday, 21:00",
     "The graphics competition. The dragon takes the crowd's breath away,\n"
     "the hand-drawn map of Glimmerau takes its heart.",
     1},
    {"303.JPG", "Gemeindesaal, stage\nSaturday, 21:40",
     "The intro competition: four kilobytes each, and one of them plays a whole song.", 1},
    {"304.JPG", "Gemeindesaal, stage\nSaturday, 22:30",
     "The demo competition, the main event of KW3. Lights off, sound up.\n"
     "Six entries, and not one of them crashed on the big screen.",
     1},
    {"305.JPG", "Gemeindesaal, main hall\nSaturday, 23:30",
     "Voting: paper ballots, a shoebox and a very serious jury of three.", 1},
    {"306.JPG", "Gemeindesaal, stage\nSunday, 00:20",
     "Prize-giving. The winners get a jar of honey from the village and eternal glory.\n"
     "The honey is gone before the glory is.",
     1},
    {"307.JPG", "Gemeindesaal, stage\nSunday, 00:45",
     "All the winners on stage for the photograph. Nobody manages to keep both eyes open.", 1},

    // Chapter 3: the night walk.
    {"400.JPG", "Gemeindesaal, front door\nSunday, 01:30",
     "Too excited to sleep: twenty of us set out on a walk up to the Sch\x94nblick hut.", 0},
    {"401.JPG", "Path to the Sch\x94nblick\nSunday, 01:50",
     "Torches and head lamps. The snow swallows every sound except our laughing.", 0},
    {"401a.JPG", "Path to the Sch\x94nblick\nSunday, 01:50",
     "Torches and head lamps. The snow swallows every sound except our laughing.", 0},
    {"402.JPG", "Path to the Sch\x94nblick\nSunday, 02:10",
     "A clear night. More stars than pixels on the big screen, somebody says,\n"
     "and nobody can prove him wrong.",
     3},
    {"403.JPG", "Frozen lake above Glimmerau\nSunday, 02:30",
     "The lake is frozen solid. We try it carefully, one person at a time.", 3},
    {"404.JPG", "Frozen lake above Glimmerau\nSunday, 02:40",
     "Then, less carefully, everybody at once. It holds.", 3},
    {"405.JPG", "Forest below the Sch\x94nblick\nSunday, 03:00",
     "Deep snow between the firs. The path is somewhere under there.", 3},
    {"406.JPG", "Forest below the Sch\x94nblick\nSunday, 03:15",
     "A snowball fight breaks out. It ends in a draw and one lost glove.", 3},
    {"407.JPG", "Sch\x94nblick hut\nSunday, 03:40",
     "The hut at last. Closed, of course, but its bench looks out over the whole valley.", 3},
    {"407a.JPG", "Sch\x94nblick hut\nSunday, 03:40",
     "The hut at last. Closed, of course, but its bench looks out over the whole valley.", 3},
    {"408.JPG", "Sch\x94nblick hut\nSunday, 03:50",
     "Somebody brought a flask of Gl\x81hwein. It goes round twice and is empty.", 3},
    {"409.JPG", "Above Glimmerau\nSunday, 04:10",
     "The lights of the village far below. From up here the hall looks tiny,\n"
     "with one window still glowing blue from the big screen.\n",
     3},
    {"409a.JPG", "Above Glimmerau\nSunday, 04:15",
     "Quiet for a while: only the wind, the snow and a generator humming somewhere.", 3},
    {"409b.JPG", "Above Glimmerau\nSunday, 04:15",
     "Quiet for a while: only the wind, the snow and a generator humming somewhere.", 3},
    {"410.JPG", "Path back to the village\nSunday, 04:45",
     "The way down is faster. Much faster, if you brought a plastic bag to sit on.", 3},

    // Chapter 4: the snowy morning.
    {"501.JPG", "Gemeindesaal, front door\nSunday, 09:30",
     "Another thirty centimetres fell overnight, and the door only opens halfway.\n"
     "The cars in front of the hall have turned into white hills.",
     3},
    {"500.JPG", "Glimmerau, village square\nSunday, 10:00",
     "The village in full sunshine, every roof under a thick white quilt.\n"
     "The children of Glimmerau are out with their sledges already.\n"
     "We borrow one, strictly for research.\n"
     "It comes back a little wider than it left.",
     3},
    {"502.JPG", "Glimmerau, village square\nSunday, 10:30",
     "Breakfast in the snow: rolls from the B\x84"
     "ckerei and tea in the hall's last clean cups.",
     3},

    // Chapter 5: the journey home.
    {"600.JPG", "Gemeindesaal, main hall\nSunday, 12:00",
     "Packing up. The cables that took an hour to lay take five minutes to tangle.", 2},
    {"601.JPG", "Gemeindesaal, main hall\nSunday, 13:00",
     "The hall swept and empty, the chairs back in their piles. It looks much bigger now.", 2},
    {"602.JPG", "Gemeindesaal, front door\nSunday, 13:30",
     "Goodbye to the caretaker, who admits he will miss the noise. A little.", 2},
    {"605.JPG", "Glimmerau, bus stop\nSunday, 14:15",
     "Waiting for the post bus. The sledge is loaded once more, this time downhill.", 2},
    {"606.JPG", "Post bus to the valley\nSunday, 14:40",
     "Hairpins again. This time everybody is far too tired to worry about the monitors.", 2},
    {"607.JPG", "Fernmoos valley station\nSunday, 15:20",
     "The platform, two days and one winter later. The train is late and nobody minds.", 0},
    {"609.JPG", "Regional train\nSunday, 16:00",
     "Most of us are asleep before the first stop.\n"
     "The rest are already making plans for KW4.",
     0},
    {"608.JPG", "Regional train\nSunday, 17:30",
     "The last light on the mountains, seen through the train window.\n"
     "Sch\x94n war's.",
     0},
    {"603.JPG", "",
     "Thank you, Glimmerau, and thank you to everybody who came, helped, cooked and carried.", 0},
    {"604.JPG", "", "See you next winter.\n", 0},
};
