// The pictures that carry a report's words, painted in the default show's look: the
// chapter buttons, the intro's two title pictures and the background. And the pictures
// that carry none, as the default show has them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct reportwords_t {
    std::u32string title, subtitle, author;    // subtitle/author may be empty
    std::vector<std::u32string> chapterNames;  // 1..6
};

struct paintedfile_t {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The default show's words: with them the pictures are the default show's own.
reportwords_t DefaultReportWords();

// A word that does not fit its picture even in the smallest type allowed there. key is the
// report's key it came from: "title", "subtitle", "author" or "name" (of chapter, counted
// from 0); what() says which picture and how wide.
class wordstoolong_c : public std::runtime_error {
  public:
    wordstoolong_c(const std::string& what, std::string key, int chapter = -1)
        : std::runtime_error(what), key(std::move(key)), chapter(chapter) {}
    std::string key;
    int chapter;
};

// "bg.jpg", "vorn.jpg", "in1.jpg" (JPEG, for kw3.pak), then "b1.tga", "b1g.tga" up to
// "bN.tga", "bNg.tga" (TGA, for kw3.paq), N = chapters. A word too long for its place is
// set smaller; one too long for that throws wordstoolong_c. Other failures (no chapters or
// more than six, the fonts missing) throw std::runtime_error.
std::vector<paintedfile_t> PaintReportPictures(const reportwords_t& words);

// Every asset of the default show without the report's words: the gag frames
// "ryu01.jpg".."ryu03.jpg" (for kw3.pak), the arrow and exit buttons, the markers, the gag
// button "intel.tga", the cursor "mouse.tga" and "font.tga" (for kw3.paq).
std::vector<paintedfile_t> DefaultFixedPictures();
