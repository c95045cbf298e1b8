// The whole program on the simulated PC with the default content: an input script pages
// through the show and every presented frame is captured.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/jpeg_fixture.h"
#include "report/slides.h"
#include "support/subprocess.h"
#include "support/testdir.h"

namespace fs = std::filesystem;

namespace {

const fs::path BUILD = KW3_BINARY_DIR;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// RGB of a captured frame, empty when there is none.
std::vector<uint8_t> Frame(const fs::path& dir, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", number);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (dir / "frames" / name).c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

// Pixels of the photograph that differ from the frame at the picture's place.
int Mismatches(const std::vector<uint8_t>& frame, const jpegreference_t& photo) {
    if (frame.size() != 640u * 480u * 3u) return -1;
    int wrong = 0;
    for (int y = 0; y < photo.height && y + SLIDE_PICTURE_Y < 480; ++y) {
        for (int x = 0; x < photo.width && x + SLIDE_PICTURE_X < 640; ++x) {
            const uint8_t* want = &photo.samples[(static_cast<size_t>(y) * photo.width + x) * 3];
            const uint8_t* got =
                &frame[(static_cast<size_t>(y + SLIDE_PICTURE_Y) * 640 + x + SLIDE_PICTURE_X) * 3];
            if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) ++wrong;
        }
    }
    return wrong;
}

class ShowOnSim : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(BUILD / "kw3.pak") || !fs::exists(BUILD / "content" / "100.JPG")) {
            GTEST_SKIP() << "no default content in the build";
        }
        dir = MakeTempDir("show");
        ASSERT_FALSE(dir.empty());
        fs::copy_file(BUILD / "kw3.paq", dir / "kw3.paq");
    }
    void TearDown() override { RemoveTestFolder(dir.string()); }

    // The script's times count from the show's start: a click cuts the intro's smear short,
    // after which the intro's fixed remainder ends well before kShowStart. A key after the
    // show has been left skips the credits, so every run ends by itself.
    runresult_t Run(const std::string& script, const std::string& frames) {
        std::ofstream out(dir / "script.txt");
        out << "0.50 down left\n0.55 up left\n";
        std::istringstream lines(script);
        double t = 0;
        std::string event;
        while (lines >> t && std::getline(lines, event)) out << kShowStart + t << event << "\n";
        out << kShowStart + t + 0.3 << " key space\n";
        out.close();
        return RunProgram(
            KW3SIM_PATH, "-nosound", dir.string(),
            "KW3_PLAYBACK=script.txt KW3_CAPTURE=frames KW3_CAPTURE_FRAMES=" + frames);
    }

    static constexpr double kShowStart = 15.0;

    static jpegreference_t Photo(int32_t slide) {
        return ReferenceDecode(ReadBytes(BUILD / "content" / slideTable[slide].file));
    }

    // Frame numbers count refreshes at 60 a second from the start of the program; seconds
    // count from the show's start.
    static int At(double seconds) { return static_cast<int>((kShowStart + seconds) * 60); }
    static std::string Frames(std::initializer_list<double> moments) {
        std::string list;
        for (double m : moments) list += (list.empty() ? "" : ",") + std::to_string(At(m));
        return list;
    }

    fs::path dir;
};

TEST_F(ShowOnSim, OpensOnSlideNineAndTheLeftKeyFadesToSlideEight) {
    fs::copy_file(BUILD / "kw3.pak", dir / "kw3.pak");
    const runresult_t run =
        Run("1.0 key left\n3.0 key esc\n",
            Frames({0.9, 2.5}) + "," + std::to_string(At(1.05)) + "-" + std::to_string(At(1.45)));
    EXPECT_EQ(run.status, 0) << run.out;
    const auto nine = Photo(9);
    const auto eight = Photo(8);
    EXPECT_EQ(Mismatches(Frame(dir, At(0.9)), nine), 0);
    EXPECT_EQ(Mismatches(Frame(dir, At(2.5)), eight), 0);
    // The frames of the fade are neither picture.
    int between = 0;
    for (int f = At(1.05); f < At(1.45); ++f) {
        const auto frame = Frame(dir, f);
        if (Mismatches(frame, nine) > 0 && Mismatches(frame, eight) > 0) ++between;
    }
    EXPECT_GT(between, 10);
}

TEST_F(ShowOnSim, ButtonsPageThroughTheShowAndExitEndsIt) {
    fs::copy_file(BUILD / "kw3.pak", dir / "kw3.pak");
    const runresult_t run =
        Run("1.00 move 530 38\n1.10 down left\n1.15 up left\n"   // next: slide 10
            "2.50 move 85 242\n2.60 down left\n2.65 up left\n"   // fourth chapter: slide 37
            "4.00 move 232 38\n4.10 down left\n4.15 up left\n"   // previous: slide 36
            "5.50 move 600 14\n5.60 down left\n5.65 up left\n",  // exit
            Frames({0.9, 2.3, 3.8, 5.3, 8.0}));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Mismatches(Frame(dir, At(0.9)), Photo(9)), 0);
    EXPECT_EQ(Mismatches(Frame(dir, At(2.3)), Photo(10)), 0);
    EXPECT_EQ(Mismatches(Frame(dir, At(3.8)), Photo(37)), 0);
    EXPECT_EQ(Mismatches(Frame(dir, At(5.3)), Photo(36)), 0);
    // The credits' tinted screen has replaced the show.
    EXPECT_GT(Mismatches(Frame(dir, At(8.0)), Photo(36)), 0)
        << "the exit button should end the show";
}

#ifdef KW3_HAS_KW3PACK
TEST_F(ShowOnSim, MissingPhotographKeepsThePreviousSlideAndTheShowGoesOn) {
    std::string command =
        std::string("'") + kw3pack_PATH + "' create '" + (dir / "kw3.pak").string() + "'";
    for (int32_t n = 0; n < SLIDE_COUNT; ++n) {
        if (n != 8) command += " '" + (BUILD / "content" / slideTable[n].file).string() + "'";
    }
    command += " '" + (BUILD / "content" / "bg.jpg").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const runresult_t run =
        Run("1.0 key left\n3.0 key left\n5.0 down right\n5.05 up right\n", Frames({2.5, 4.5, 7.0}));
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("\"unable to open 004.JPG\" in module \"LoadJPG(char*);\""),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Mismatches(Frame(dir, At(2.5)), Photo(9)), 0) << "slide 9 stays";
    // The show took slide 8 as its current slide: one more step back shows slide 7.
    EXPECT_EQ(Mismatches(Frame(dir, At(4.5)), Photo(7)), 0);
    EXPECT_GT(Mismatches(Frame(dir, At(7.0)), Photo(7)), 0)
        << "the right button should end the show";
}
#endif

}  // namespace
