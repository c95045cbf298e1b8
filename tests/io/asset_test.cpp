#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archives.h"
#include "base/errorlog.h"
#include "io/binfpaq.h"
#include "platform/dosfiles.h"
#include "samples.h"
#include "support/logged.h"

namespace {

using bytes_t = std::vector<uint8_t>;

bytes_t ReadAll(binfile& f) {
    bytes_t v(static_cast<size_t>(f.control(CTL_LENGTH, nullptr, 0)));
    const int32_t n = static_cast<int32_t>(v.size());
    if (n > 0) {
        EXPECT_EQ(f.read(v.data(), n), n);
    }
    return v;
}

// Both archives staged in a scratch directory and opened as the start-up opens them.
class Assets : public testing::Test {
  protected:
    void Stage(const bytes_t* paqImage, const bytes_t* pakImage) {
        if (paqImage) fixture::WriteFile("kw3.paq", *paqImage);
        if (pakImage) fixture::WriteFile("kw3.pak", *pakImage);
        ResetErrorLog();
        pakLoaded = LoadPakDirectory();
        OpenPaqArchive();
    }
    void TearDown() override {
        FreePakDirectory();
        ClosePaqArchive();
        paqPresent = 0;
        ResetErrorLog();
    }
    // The content OpenAsset serves for name, or "null".
    std::string Serve(const char* name) {
        std::unique_ptr<binfile> f(OpenAsset(name));
        if (!f) return "null";
        EXPECT_EQ(f->getMode(), BF_OPEN | BF_READ | BF_SEEK);
        const bytes_t v = ReadAll(*f);
        EXPECT_EQ(f->close(), 0);
        return std::string(v.begin(), v.end());
    }
    fixture::scratchdir_t dir;
    int pakLoaded = 0;
};

bytes_t Text(const char* s) {
    return bytes_t(s, s + std::char_traits<char>::length(s));
}

TEST_F(Assets, PlainFilesThenKpaqThenPak) {
    const bytes_t paqImage = fixture::Kpaq({{"MOUSE.TGA", Text("paq mouse")},
                                            {"001.JPG", Text("paq photo, first")},
                                            {"FONT.TGA", Text("paq font")},
                                            {"001.JPG", Text("paq photo, later")}});
    const bytes_t pakImage = fixture::Pak({{"mouse.tga", Text("pak mouse")},
                                           {"only.pak", Text("pak only")},
                                           {"pics/002.jpg", Text("pak picture in a folder")},
                                           {"data\\001.JPG", Text("pak photo in data")}});
    fixture::WriteFile("mouse.tga", Text("plain mouse"));
    Stage(&paqImage, &pakImage);
    ASSERT_EQ(pakLoaded, 1);
    ASSERT_EQ(paqPresent, 1);

    struct Case {
        const char* name;
        const char* served;
    };
    const Case cases[] = {
        {"mouse.tga", "plain mouse"},
        {"font.tga", "paq font"},
        {"001.jpg", "paq photo, later"},
        {"data\\001.JPG", "paq photo, later"},  // KPAQ looks at the last component only
        {"only.pak", "pak only"},
        {"ONLY.PAK", "pak only"},
        {"PICS\\002.JPG", "pak picture in a folder"},
        {"pics/002.jpg", "null"},
        {"002.jpg", "null"},
        {"nowhere.mod", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Serve(c.name), c.served);
    }
    EXPECT_EQ(ErrorLogCount(), 0);
    // Closing PAK members left the archive open for the next one.
    EXPECT_EQ(pakArchiveFile.getMode(), BF_OPEN | BF_READ | BF_SEEK);
    EXPECT_EQ(Serve("only.pak"), "pak only");
}

// DOS names know no case, and only regular files are files: a plain file overrides an
// asset under any case of its name (the upper-case names kw3pack extract writes), while a
// FIFO, a folder or a device of an asset's name is passed over as if it were missing (a
// FIFO would have held start-up for ever).
TEST_F(Assets, PlainFilesMatchInAnyCaseAndOnlyRegularFilesCount) {
    const bytes_t paqImage = fixture::Kpaq({{"FONT.TGA", Text("paq font")},
                                            {"MOUSE.TGA", Text("paq mouse")},
                                            {"4.MOD", Text("paq module")},
                                            {"LOGO.TGA", Text("paq logo")}});
    fixture::WriteFile("FONT.TGA", Text("plain FONT"));
    fixture::WriteFile("Logo.Tga", Text("plain Logo"));
    fixture::WriteFile("logo.tga", Text("plain logo"));
    ASSERT_EQ(mkfifo("mouse.tga", 0600), 0);
    ASSERT_EQ(mkdir("4.mod", 0700), 0);
    Stage(&paqImage, nullptr);
    ASSERT_EQ(paqPresent, 1);
    struct Case {
        const char* name;
        const char* served;
    };
    const Case cases[] = {
        {"font.tga", "plain FONT"}, {"Font.Tga", "plain FONT"},
        {"logo.tga", "plain logo"},  // the name as asked for wins
        {"LOGO.TGA", "plain Logo"},  // else the first in byte order
        {"mouse.tga", "paq mouse"}, {"MOUSE.TGA", "paq mouse"},
        {"4.mod", "paq module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Serve(c.name), c.served);
    }

    // Writing: an existing file in another case is the file; a new one keeps its name.
    int h = machine::DosOpen("FONT.tga", machine::DOS_O_WRONLY | machine::DOS_O_TRUNC);
    ASSERT_GE(h, 0);
    EXPECT_EQ(machine::DosWrite(h, "new", 3), 3);
    EXPECT_EQ(machine::DosClose(h), 0);
    EXPECT_EQ(Serve("font.tga"), "new");
    EXPECT_LT(machine::DosOpen("Font.TGA",
                               machine::DOS_O_RDWR | machine::DOS_O_CREAT | machine::DOS_O_EXCL),
              0)
        << "exists, in another case";
    EXPECT_LT(machine::DosOpen("mouse.tga", machine::DOS_O_WRONLY | machine::DOS_O_CREAT), 0)
        << "a FIFO is not opened for writing either";
    h = machine::DosOpen("Save.Dat", machine::DOS_O_RDWR | machine::DOS_O_CREAT);
    ASSERT_GE(h, 0);
    EXPECT_EQ(machine::DosClose(h), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file("Save.Dat"));
    EXPECT_LT(machine::DosOpen("/dev/null", machine::DOS_O_RDONLY), 0) << "a device";
}

TEST_F(Assets, MissingOrBrokenArchives) {
    const bytes_t pakImage = fixture::Pak({{"a.mod", Text("module")}});
    Stage(nullptr, &pakImage);
    EXPECT_EQ(paqPresent, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"kw3.paq is missing or corrupted!"});
    EXPECT_EQ(ErrorLogEntry(0).level, ERR_WARNING);
    EXPECT_STREQ(ErrorLogEntry(0).module, "main");
    EXPECT_EQ(Serve("a.mod"), "module");
    TearDown();

    // An archive without entries: each name that is no plain file is reported, then
    // the PAK archive still serves it.
    const bytes_t empty = {'K', 'P', 'A', 'Q', 0, 0, 0, 0};
    Stage(&empty, &pakImage);
    EXPECT_EQ(paqPresent, 1);
    EXPECT_EQ(Serve("a.mod"), "module");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"paq::setArchive: ERROR - couldn't read archive directory",
                                        "file a.mod not found!"}));
    EXPECT_EQ(MaxErrorLevel(), ERR_FAILURE);
}

TEST_F(Assets, PakDirectoriesThatDoNotHold) {
    bytes_t bigCount = fixture::Pak({{"a", Text("x")}});
    fixture::EditPakHeader(bigCount, [](pakheader_t& h) { h.SetDirectorySize(0x7FFFFFC0); });
    bytes_t negative = fixture::Pak({{"a", Text("x")}});
    fixture::EditPakHeader(negative, [](pakheader_t& h) { h.SetDirectorySize(0x80000000); });
    bytes_t farDirectory = fixture::Pak({{"a", Text("x")}});
    fixture::EditPakHeader(farDirectory, [](pakheader_t& h) { h.SetDirectoryOffset(0xFFFFFFF0); });
    bytes_t windowPastEnd = fixture::Pak({{"a", Text("xyz")}});
    fixture::EditPakEntry(windowPastEnd, 0, [](pakentry_t& e) { e.SetLength(1000); });
    struct Case {
        const char* what;
        bytes_t image;
        int loaded;
        int32_t count;
        std::string served;
    };
    bytes_t cut = fixture::Pak({{"a", Text("x")}, {"b", Text("y")}});
    cut.resize(cut.size() - 10);
    // A directory or member that does not lie within the file is a damaged archive, refused
    // whole (the start-up then says "kw3.pak is missing or corrupted!"), and without asking
    // for memory for the entries it claims.
    const Case cases[] = {
        {"wrong signature", {'P', 'A', 'C', 'X', 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, "null"},
        {"a count beyond the file", bigCount, 0, 0, "null"},
        {"a negative count", negative, 0, 0, "null"},
        {"a directory past the end", farDirectory, 0, 0, "null"},
        {"a member longer than the file", windowPastEnd, 0, 0, "null"},
        {"cut short", cut, 0, 0, "null"},
        {"whole", fixture::Pak({{"a", Text("x")}}), 1, 1, "x"},
        {"empty file", {}, 0, 0, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage(nullptr, &c.image);
        EXPECT_EQ(pakLoaded, c.loaded);
        EXPECT_EQ(pakDirectoryCount, c.count);
        EXPECT_EQ(Serve("a"), c.served);
        TearDown();
    }
}

}  // namespace
