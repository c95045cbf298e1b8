// A small report folder for the builder's tests: three photographs in two chapters, an S3M
// and a MOD stored under an XM's name, and its report.toml, whose line numbers the tests
// name in the messages they expect.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/gfx/jpeg_fixture.h"
#include "tests/io/archives.h"
#include "tests/music/modules.h"

namespace reportfolder {

// Line numbers: a comment at the end of each line that a test names.
inline const std::string MANIFEST =
    "title = \"Test Report\"\n"                                                         // 1
    "subtitle = \"A few days\"\n"                                                       // 2
    "author = \"The Testers\"\n"                                                        // 3
    "songs = [\"music/calm.s3m\", \"music/tune.xm\"]\n"                                 // 4
    "credits = [\"made by the tests\", { text = \"thanks\", x = 200, advance = 0 }]\n"  // 5
    "[[chapter]]\n"                                                                     // 6
    "name = \"First\"\n"                                                                // 7
    "song = 1\n"                                                                        // 8
    "  [[chapter.slide]]\n"                                                             // 9
    "  photo = \"photos/one.jpg\"\n"                                                    // 10
    "  heading = \"Harbour\"\n"                                                         // 11
    "  time = \"Friday, 11:40\"\n"                                                      // 12
    "  caption = \"The first slide.\"\n"                                                // 13
    "  [[chapter.slide]]\n"                                                             // 14
    "  photo = \"photos/two.jpg\"\n"                                                    // 15
    "  heading = \"Beach\"\n"                                                           // 16
    "  caption = \"The second slide, with a caption long enough to be wrapped by the builder "
    "at a word boundary before it runs past the right edge of the caption box.\"\n"  // 17
    "  song = 2\n"                                                                   // 18
    "[[chapter]]\n"                                                                  // 19
    "name = \"Second\"\n"                                                            // 20
    "song = 2\n"                                                                     // 21
    "  [[chapter.slide]]\n"                                                          // 22
    "  photo = \"photos/three.jpg\"\n"                                               // 23
    "  caption = \"The last slide.\\n\"\n"                                           // 24
    "  fit = \"contain\"\n";                                                         // 25

// Writes the folder with manifest as its report.toml.
inline void Write(const std::filesystem::path& dir, const std::string& manifest = MANIFEST) {
    namespace fs = std::filesystem;
    // Creates dir itself too when it is missing, and does not mind folders that already exist. The
    // files below need both folders in place.
    fs::create_directories(dir / "photos");
    fs::create_directories(dir / "music");
    // These names have to match the photo entries in MANIFEST, which are relative to dir. The set
    // of files is fixed: a manifest passed in with other names gets no files made for them.
    const char* photos[] = {"one.jpg", "two.jpg", "three.jpg"};
    for (int i = 0; i < 3; ++i) {
        jpegspec_t picture;
        // The same 440 x 310 that a finished slide has.
        picture.width = 440;
        picture.height = 310;
        // Seeds 1, 2 and 3, a different one for each photograph.
        picture.seed = static_cast<uint32_t>(i + 1);
        fixture::WriteFile(dir / "photos" / photos[i], MakeJpeg(picture));
    }
    fixture::WriteFile(dir / "music" / "calm.s3m", testmodules::MakeS3M());
    // The name says XM and the bytes say MOD, so a builder that went by the extension would get
    // this song's format wrong.
    fixture::WriteFile(dir / "music" / "tune.xm", testmodules::MakeMOD());
    fixture::WriteFile(dir / "report.toml", std::vector<uint8_t>(manifest.begin(), manifest.end()));
}

// manifest with the first occurrence of from replaced by to.
inline std::string Edit(const std::string& from, const std::string& to,
                        const std::string& manifest = MANIFEST) {
    // Works on a copy, so MANIFEST stays the same for the other tests and edits can be chained by
    // passing one result as the next call's manifest.
    std::string out = manifest;
    const size_t at = out.find(from);
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

}  // namespace reportfolder
