// The sound kit on its own: its defaults, its loaders on every kind of stream the show
// hands it, what it refuses, its sample list, the overall volume and the fine timer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/errorlog.h"
#include "io/binfpaq.h"
#include "io/memfile.h"
#include "io/paqencoder.h"
#include "music/assetdir.h"
#include "music/modules.h"
#include "platform/machine.h"
#include "platform/service.h"

namespace {

using namespace testmodules;

double RenderRms(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    ims::Render(out.data(), frames);
    double sum = 0;
    for (int16_t s : out) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(out.size()));
}

class Ims : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetErrorLog();
        soundsettings_t s;
        ims::DefaultSettings(s);
        s.noSound = 1;  // rendered by hand below
        ASSERT_NE(ims::Init(s), 0);
    }
    void TearDown() override {
        ims::FreeS3M(module);
        ims::Close();
        EXPECT_EQ(ErrorLogCount(), 0);
    }
    imsmodule_t module;
};

using loader_t = int (*)(imsmodule_t&, binfile&);
struct format_t {
    const char* name;
    loader_t load;
    std::function<bytes_t()> make;
};
const format_t kFormats[] = {
    {"S3M", ims::LoadS3M, [] { return MakeS3M(); }},
    {"MOD", ims::LoadMOD, [] { return MakeMOD(); }},
    {"XM", ims::LoadXM, [] { return MakeXM(); }},
};

TEST(ImsSettings, DefaultsAreTheKitsOwn) {
    soundsettings_t s;
    std::memset(&s, 0x55, sizeof s);
    ims::DefaultSettings(s);
    const int32_t* field = &s.noSound;
    const int32_t expected[13] = {0, 1, 44100, 1, 1, 1, 100, 100, 0, 0, 0, 8192, 0};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(field[i], expected[i]) << "field " << i;
}

TEST(ImsSettings, StartsOnlyWhenItCanWork) {
    soundsettings_t s;
    ims::DefaultSettings(s);
    s.noSound = 1;
    s.rate = 0;
    EXPECT_EQ(ims::Init(s), 0);
    EXPECT_EQ(ims::option, nullptr);
    s.rate = 22050;
    s.stereo = 0;
    s.bits16 = 0;
    s.bufferLength = 65536;
    EXPECT_NE(ims::Init(s), 0);
    EXPECT_NE(ims::option, nullptr);
    EXPECT_EQ(ims::idle, nullptr);
    ims::Close();
    EXPECT_EQ(ims::option, nullptr);
}

TEST_F(Ims, LoadsEachFormatFromMemoryPlainFilePakAndPaqMembers) {
    for (const auto& f : kFormats) {
        const bytes_t bytes = f.make();
        const std::string ext = std::string(".") + f.name;
        std::vector<uint8_t> coded;
        EXPECT_TRUE(EncodeMember(bytes.data(), static_cast<int32_t>(bytes.size()), coded))
            << "the KPAQ member is stored compressed";
        assetdir_t dir({{"PLAIN" + ext, bytes}}, {{"PAKSONG" + ext, bytes}},
                       {{"PAQSONG" + ext, bytes}});
        std::vector<std::pair<std::string, std::unique_ptr<binfile>>> sources;
        auto* mem = new memfile;
        mem->open(bytes.data(), static_cast<int32_t>(bytes.size()));
        sources.emplace_back("memory", mem);
        for (const char* stem : {"PLAIN", "PAKSONG", "PAQSONG"}) {
            sources.emplace_back(stem, OpenAsset((stem + ext).c_str()));
        }
        for (auto& [source, file] : sources) {
            SCOPED_TRACE(std::string(f.name) + " from " + source);
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(f.load(module, *file), 1);
            EXPECT_EQ(file->getMode() & BF_OPEN, BF_OPEN) << "the kit leaves the stream open";
            EXPECT_GE(module.sampleCount, 3);
            EXPECT_NE(ims::LoadSamples(module.samples, module.sampleCount), 0);
            EXPECT_EQ(ims::DeviceSampleBytes(), 3 * 2048);
            ASSERT_NE(ims::StartS3M(module), 0);
            ims::option(0, 0, 63);
            EXPECT_GT(RenderRms(22050), 1000.0);
            ims::StopS3M();
            ims::FreeS3M(module);
            EXPECT_EQ(module.player, nullptr);
        }
    }
}

TEST_F(Ims, RefusesForeignTruncatedAndGarbageStreams) {
    std::vector<uint8_t> noise(6000);
    uint32_t x = 12345;
    for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    for (const auto& f : kFormats) {
        const bytes_t good = f.make();
        struct refusal_t {
            std::string what;
            bytes_t bytes;
        };
        std::vector<refusal_t> cases = {
            {"empty", {}},
            {"noise", noise},
            {"one byte short", bytes_t(good.begin(), good.end() - 1)},
            {"half", bytes_t(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
            {"header only", bytes_t(good.begin(), good.begin() + 100)},
        };
        for (const auto& other : kFormats)
            if (other.load != f.load)
                cases.push_back({std::string("a ") + other.name, other.make()});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + " loader on " + c.what);
            memfile file;
            file.open(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
            EXPECT_EQ(f.load(module, file), 0);
            EXPECT_EQ(module.player, nullptr);
            EXPECT_EQ(module.sampleCount, 0);
            EXPECT_EQ(ims::StartS3M(module), 0);
        }
    }
}

TEST_F(Ims, DropsEmptySamplesAndRenumbersTheInstruments) {
    const bytes_t bytes =
        MakeS3M({{Wave(0, 1000), true}, {{}, false}, {Wave(2, 3000), true}, {{}, false}});
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(ims::LoadS3M(module, file), 1);
    ASSERT_EQ(module.sampleCount, 4);
    ASSERT_EQ(module.instrumentCount, 4);
    ims::DropEmptySamples(module);
    ASSERT_EQ(module.sampleCount, 2);
    EXPECT_EQ(module.samples[0].number, 0);
    EXPECT_EQ(module.samples[0].length, 1000);
    EXPECT_EQ(module.samples[1].number, 2);
    EXPECT_EQ(module.samples[1].length, 3000);
    const int32_t map[] = {0, -1, 1, -1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(module.instrumentSample[i], map[i]) << i;
    EXPECT_NE(ims::LoadSamples(module.samples, module.sampleCount), 0);
    EXPECT_EQ(ims::DeviceSampleBytes(), 4000);
    ASSERT_NE(ims::StartS3M(module), 0);
    ims::option(0, 0, 63);
    EXPECT_GT(RenderRms(22050), 1000.0) << "the remaining samples still play";
}

TEST_F(Ims, AModuleWithoutChannelsIsRefused) {
    // libxmp would load it and then never finish filling a mixing buffer.
    const bytes_t bytes = MakeXM(DefaultSamples(), 0);
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(ims::LoadXM(module, file), 0);
    EXPECT_EQ(module.player, nullptr);
}

TEST_F(Ims, AModuleWithoutSamplesPlaysSilence) {
    const bytes_t bytes = MakeXM({});
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(ims::LoadXM(module, file), 1);
    EXPECT_EQ(module.sampleCount, 0);
    ASSERT_NE(ims::StartXM(module), 0);
    ims::option(0, 0, 63);
    EXPECT_EQ(RenderRms(22050), 0.0);
}

TEST_F(Ims, OptionZeroIsTheOverallVolumeOfEveryBlock) {
    const bytes_t bytes = MakeMOD();
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(ims::LoadMOD(module, file), 1);
    ASSERT_NE(ims::StartXM(module), 0);
    EXPECT_EQ(RenderRms(4410), 0.0) << "a player starts at the last volume set, silent at first";
    EXPECT_EQ(ims::option(0, 0, 63), 1);
    const double full = RenderRms(4410);
    EXPECT_GT(full, 1000.0);
    EXPECT_EQ(ims::option(0, 0, 21), 1);
    EXPECT_NEAR(RenderRms(4410) / full, 21.0 / 63.0, 0.05);
    EXPECT_EQ(ims::option(0, 7, 63), 0) << "no other option";
    EXPECT_EQ(ims::option(0, 0, -5), 1);
    EXPECT_EQ(RenderRms(4410), 0.0) << "below 0 is silent";
    EXPECT_EQ(ims::option(0, 0, 99), 1);
    EXPECT_NEAR(RenderRms(4410) / full, 1.0, 0.2) << "above 63 is full";
    ims::StopXM();
    EXPECT_EQ(RenderRms(4410), 0.0) << "stopped";
    ims::FreeXM(module);
}

TEST(ImsTimer, CountsAbout65543UnitsASecondWithoutTheKit) {
    const int32_t t0 = ims::Timer();
    for (int i = 0; i < 1000; ++i) machine::ServicePoint();  // one simulated second
    EXPECT_NEAR(ims::Timer() - t0, 65543, 100);
}

}  // namespace
