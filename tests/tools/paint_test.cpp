// The pictures that carry a report's words: with the default show's words they are the
// generator's own files, a report's words stay inside their pictures, and a word too long
// for that is refused naming its key.
#ifdef KW3_HAS_KW3CONTENT

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reportbuild/paint.h"
#include "support/testdir.h"
#include "tests/gfx/jpeg_fixture.h"

namespace fs = std::filesystem;

namespace {

using bytes_t = std::vector<uint8_t>;

bytes_t ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The generator's files: the build's own folder when it made one, else made here.
class Painting : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const fs::path built = fs::path(KW3_BINARY_DIR) / "content";
        if (fs::exists(built / ".generated")) {
            folder = built.string();
            return;
        }
        made = new testdir_t;
        folder = made->path();
        const std::string cmd = std::string("'") + kw3content_PATH + "' '" + folder + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete made;
        made = nullptr;
    }

    static bytes_t Generated(const std::string& name) { return ReadFile(fs::path(folder) / name); }

    static std::map<std::string, bytes_t> ByName(const std::vector<paintedfile_t>& files) {
        std::map<std::string, bytes_t> m;
        for (const paintedfile_t& f : files) m[f.name] = f.bytes;
        return m;
    }

    static std::string folder;
    static testdir_t* made;
};
std::string Painting::folder;
testdir_t* Painting::made = nullptr;

std::set<std::string> WordPictureNames(int chapters) {
    std::set<std::string> names = {"bg.jpg", "vorn.jpg", "in1.jpg"};
    for (int k = 1; k <= chapters; ++k) {
        names.insert("b" + std::to_string(k) + ".tga");
        names.insert("b" + std::to_string(k) + "g.tga");
    }
    return names;
}

// Pixel (x, y) of a TGA as the generator writes it (32 bits, rows bottom-up).
const uint8_t* TgaPixel(const bytes_t& tga, int x, int y) {
    const int w = tga[12] | tga[13] << 8, h = tga[14] | tga[15] << 8;
    return &tga[18 + (static_cast<size_t>(h - 1 - y) * w + x) * 4];
}

// Whether two decoded JPEGs agree in the columns [x0, x1) of the rows [y0, y1).
bool SameArea(const bytes_t& a, const bytes_t& b, int x0, int x1, int y0, int y1) {
    const jpegreference_t da = ReferenceDecode(a), db = ReferenceDecode(b);
    if (da.width != db.width || da.height != db.height || da.samples.empty()) return false;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * da.width + x) * 3 + c;
                if (da.samples[i] != db.samples[i]) return false;
            }
    return true;
}

}  // namespace

TEST_F(Painting, DefaultWordsGiveTheGeneratorsFiles) {
    const auto words = ByName(PaintReportPictures(DefaultReportWords()));
    std::set<std::string> names;
    for (const auto& [name, bytes] : words) {
        names.insert(name);
        EXPECT_EQ(bytes, Generated(name)) << name;
    }
    EXPECT_EQ(names, WordPictureNames(6));

    // The fixed pictures are every other file of the generator's but the photographs and the
    // songs, byte for byte.
    const auto fixed = ByName(DefaultFixedPictures());
    for (const auto& [name, bytes] : fixed) EXPECT_EQ(bytes, Generated(name)) << name;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (name == ".generated" || ext == ".JPG" || ext == ".S3M" || ext == ".MOD" ||
            ext == ".XM" || words.count(name))
            continue;
        EXPECT_EQ(fixed.count(name), 1u) << name << " is missing from the fixed pictures";
    }
}

// The words of the example report, with a chapter name that needs smaller type:
// the pictures change where the words are and nowhere they must not reach.
TEST_F(Painting, AReportsWordsStayInsideTheirPictures) {
    reportwords_t w;
    w.title = U"A Week on the Coast";
    w.subtitle = U"Five days in May";
    w.author = U"The Hikers";
    w.chapterNames = {U"Arrival", U"The Lighthouse Walk"};
    const auto files = ByName(PaintReportPictures(w));
    std::set<std::string> names;
    for (const auto& f : files) names.insert(f.first);
    EXPECT_EQ(names, WordPictureNames(2));

    // The same name gives the same button; the long one keeps clear of the plate's ends.
    EXPECT_EQ(files.at("b1.tga"), Generated("b1.tga"));
    const bytes_t& longer = files.at("b2.tga");
    ASSERT_EQ(longer.size(), Generated("b1.tga").size());
    EXPECT_NE(longer, files.at("b1.tga"));
    for (int y = 0; y < 26; ++y)
        for (int x : {0, 1, 2, 3, 126, 127, 128, 129})
            EXPECT_EQ(std::memcmp(TgaPixel(longer, x, y), TgaPixel(files.at("b1.tga"), x, y), 4), 0)
                << "b2.tga at " << x << "," << y;

    // Each picture differs from the default's, and the words keep out of the gag button's
    // place on the background and of the previous button's (200 to 260, level with the
    // title), and outside the intro pictures' margins (areas a few pixels
    // inside whole JPEG blocks, so that the coding of the rest cannot reach them).
    for (const char* name : {"bg.jpg", "vorn.jpg", "in1.jpg"})
        EXPECT_NE(files.at(name), Generated(name)) << name;
    EXPECT_TRUE(SameArea(files.at("bg.jpg"), Generated("bg.jpg"), 452, 640, 0, 44));
    EXPECT_TRUE(SameArea(files.at("bg.jpg"), Generated("bg.jpg"), 180, 252, 0, 44));
    EXPECT_TRUE(SameArea(files.at("vorn.jpg"), Generated("vorn.jpg"), 0, 28, 0, 480));
    EXPECT_TRUE(SameArea(files.at("vorn.jpg"), Generated("vorn.jpg"), 612, 640, 0, 480));
    EXPECT_TRUE(SameArea(files.at("in1.jpg"), Generated("in1.jpg"), 0, 12, 0, 480));
}

TEST_F(Painting, AWordTooLongIsRefusedNamingItsKey) {
    struct longcase_t {
        const char* name;
        reportwords_t words;
        const char* key;
        int chapter;
    };
    const std::u32string longText(120, U'W');
    reportwords_t name = DefaultReportWords(), title = name, author = name;
    name.chapterNames[3] = U"The Longest Night Walk of the Whole Week";
    title.title = longText;
    author.author = longText;
    const longcase_t cases[] = {
        {"chapter name", name, "name", 3},
        {"title", title, "title", -1},
        {"author", author, "author", -1},
    };
    for (const longcase_t& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PaintReportPictures(c.words);
            ADD_FAILURE() << "painted";
        } catch (const wordstoolong_c& e) {
            EXPECT_EQ(e.key, c.key);
            EXPECT_EQ(e.chapter, c.chapter);
            EXPECT_NE(std::string(e.what()).find("does not fit"), std::string::npos) << e.what();
        }
    }
    for (size_t chapters : {0, 7}) {
        reportwords_t w = DefaultReportWords();
        w.chapterNames.resize(chapters, U"More");
        EXPECT_THROW(PaintReportPictures(w), std::runtime_error) << chapters;
    }
}

#endif  // KW3_HAS_KW3CONTENT
