// The credits of the default show, row by row; the outro scrolls them.
#include "report/outro.h"

// The left column of the thanks must stay narrower than 100 pixels, or it runs into the
// right one.
const credit_t defaultCreditsTable[CREDITS_ROWS] = {
    {"VORN PRESENTS: THE KW3 REPORT", -1, 0},
    {"code and pictures by Zarnik", -1, 1},
    {"texts by Pellwurm and Ilvy", -1, 1},
    {"music by Oktaven", -1, 1},
    {"many thanks to", -1, 1},
    {"Wenna", 100, 1},
    {"for the hut, the stove and the soup", 200, 0},
    {"Torvid", 100, 1},
    {"for the lanterns and the long way up", 200, 0},
    {"greetings go out to", -1, 2},
    {"everyone who came up to Oberfirn", -1, 2},
    {"down in the village:", -1, 2},
    {"the innkeeper and the baker", -1, 1},
    {"and the driver of the snow plough", -1, 1},
    {"the groups:", -1, 2},
    {"Reifglanz - Tannenbit", -1, 2},
    {"Polarwelle - Kufenklang", -1, 1},
    {"Firnlicht - Rodelwerk", -1, 1},
    {"Pistenpixel - Bergmond", -1, 1},
    {"Loipenfuchs - Eiszapf", -1, 1},
    {"and the lone wolves:", -1, 2},
    {"Quarzel", -1, 1},
    {"Fenrik", -1, 1},
    {"Holmgrim", -1, 1},
    {"Sprudel", -1, 1},
    {"Wintertak", -1, 1},
    {"Mirabold", -1, 1},
    {"and not to forget", -1, 2},
    {"the ski lift that never ran", -1, 1},
    {"see you next winter!", -1, 25},
};
