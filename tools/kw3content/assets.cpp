/*
 * Draws each picture, encodes it in memory and pairs the bytes with its file name, in a fixed
 * order. The split between the two functions follows what a picture depends on: one set needs the
 * words and chapter titles, the other needs only the fonts. Full scenes and gag frames become
 * JPEG, while buttons, markers, the cursor and the font sheet become TGA.
 */
#include "assets.h"

#include "fontface.h"
#include "fontsheet.h"
#include "imagefile.h"
#include "uipics.h"

std::vector<asset_t> WordPictures(fontface_c& bold, fontface_c& regular, const screenwords_t& words,
                                  const std::vector<std::u32string>& chapters) {
    std::vector<asset_t> out;
    out.push_back({"bg.jpg", EncodeJPEG(Background(bold, regular, words), 90)});
    out.push_back({"vorn.jpg", EncodeJPEG(IntroTitle(bold, regular, words), 90)});
    out.push_back({"in1.jpg", EncodeJPEG(IntroPanorama(bold, regular, words), 88)});
    // Names count from 1 while the index counts from 0, so chapters[0] gives "b1.tga" and
    // "b1g.tga", the same button drawn with its flag off and on. With no chapters, just the three
    // JPEGs come back.
    for (size_t k = 0; k < chapters.size(); ++k) {
        const std::string n = "b" + std::to_string(k + 1);
        out.push_back({n + ".tga", EncodeTGA(ChapterButton(bold, chapters[k], false))});
        out.push_back({n + "g.tga", EncodeTGA(ChapterButton(bold, chapters[k], true))});
    }
    return out;
}

std::vector<asset_t> FixedPictures(fontface_c& bold, fontface_c& regular) {
    std::vector<asset_t> out;
    // The literal zero belongs to the name: f from 0 to 2 gives "ryu01.jpg" to "ryu03.jpg".
    for (int f = 0; f < 3; ++f)
        out.push_back({"ryu0" + std::to_string(f + 1) + ".jpg", EncodeJPEG(GagPicture(f), 85)});
    out.push_back({"prev.tga", EncodeTGA(ArrowButton(ARROW_PREV, false))});
    out.push_back({"preva.tga", EncodeTGA(ArrowButton(ARROW_PREV, true))});
    out.push_back({"next.tga", EncodeTGA(ArrowButton(ARROW_NEXT, false))});
    out.push_back({"nexta.tga", EncodeTGA(ArrowButton(ARROW_NEXT, true))});
    out.push_back({"exit.tga", EncodeTGA(ExitButton(bold, false))});
    out.push_back({"exito.tga", EncodeTGA(ExitButton(bold, true))});
    out.push_back({"mr.tga", EncodeTGA(Marker(ARROW_NEXT))});
    out.push_back({"ml.tga", EncodeTGA(Marker(ARROW_PREV))});
    out.push_back({"intel.tga", EncodeTGA(ChipButton(bold))});
    out.push_back({"mouse.tga", EncodeTGA(MouseCursor())});
    out.push_back({"font.tga", EncodeTGA(FontSheet(regular, 14))});
    return out;
}
