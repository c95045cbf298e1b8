/*
 * Writes the closing screen to the console: fixed lines around one quotation picked at random. One
 * number is drawn from the shared generator, QuotationIndex turns it into a table position, and
 * the text is framed in a local buffer before it is written. Shutdown seeds the generator from the
 * clock beforehand, so the pick doesn't simply follow from the generator's earlier state.
 */
#include "app/exittext.h"

#include <cstdio>
#include <cstring>

#include "base/random.h"
#include "platform/machine.h"

// The texts of the exit screen: our own group's voice, nobody else's.
const char* const quotationTable[QUOTATIONS] = {
    "\"you can't fade out a song that never started.\"",
    "\"the best demo is the one that still runs on monday.\"",
    "\"who needs sleep when the hall has a beamer?\"",
    "\"640 by 480 ought to be enough for every photograph.\"",
    "(at three in the morning) \"is that the sunrise or just another palette fade?\"",
    "\"we came for the competitions\nand stayed for the soup.\"",
    "\"a mouse driver is just a very small friend.\"",
    "\"the snow was real, the frame rate was not.\"",
    "\"if it compiles in the cold, it compiles anywhere.\"",
    "\"never trust a tracker module\nwith an empty sample list.\"",
    "\"my other computer is a sleeping bag.\"",
    "\"three days, two nights,\nand one extension cord too few.\"",
    "\"the bus left at nine. the coders left at ten.\"",
    "\"loud music, quiet keyboards, warm radiators.\"",
    "\"every pixel you see here\nwas carried up the mountain by hand.\"",
    "\"there is no such thing as too many cables.\"",
    "\"goodbye, party hall.\nhello, cold reality.\"",
};

namespace {

void Write(const char* text) { machine::ConsoleWrite(text, static_cast<int>(std::strlen(text))); }

}  // namespace

// 68 is 4 times QUOTATIONS, so both must change together. An r of 70 leaves 2 and gives 0. r must
// not be negative: -5 would give -1.
int QuotationIndex(int r) { return (r % 68) / 4; }

void PrintExitText() {
    Write("VORN-KW3-REPORT 1.2\n");
    Write("\n                          snow outside, beams inside\n\n");
    Write("        f r o z e n   p i x e l s   f o r e v e r\n\n");
    Write("...and the coffee machine never slept.\n\n");

    char quotation[256];
    // Text beyond 255 characters would be cut, closing blank line first.
    std::snprintf(quotation, sizeof quotation, "scene '99:\n%s\n\n",
                  quotationTable[QuotationIndex(Random())]);
    Write(quotation);

    Write("\n\"a report is finished when the last song has faded.\" - Mavka Tessendorf\n\n");
    Write("have a nice, healthy dos.\n");
}
