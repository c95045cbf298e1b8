// The sound kit on its own: its defaults, its loaders on every kind of stream the show
// hands it, what it refuses, its sample list, the overall volume and the fine timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "io/binfpaq.h"
#include "io/memfile.h"
#include "kpaq/paqencoder.h"
#include "music/assetdir.h"
#include "music/binfilereader.h"
#include "music/modules.h"
#include "platform/machine.h"
#include "platform/service.h"

namespace {

using namespace testmodules;

// The kit's mixing block with the fixture's settings (a buffer of 8192/65536 s).
constexpr int kBlock = 1024;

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
    {"S3M", LoadS3MFile, [] { return MakeS3M(); }},
    {"MOD", LoadMODFile, [] { return MakeMOD(); }},
    {"XM", LoadXMFile, [] { return MakeXM(); }},
    {"IT", LoadITFile, [] { return MakeIT(); }},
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
    ASSERT_EQ(LoadS3MFile(module, file), 1);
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
    EXPECT_EQ(LoadXMFile(module, file), 0);
    EXPECT_EQ(module.player, nullptr);
}

TEST_F(Ims, AModuleWithoutSamplesPlaysSilence) {
    const bytes_t bytes = MakeXM({});
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(LoadXMFile(module, file), 1);
    EXPECT_EQ(module.sampleCount, 0);
    ASSERT_NE(ims::StartXM(module), 0);
    ims::option(0, 0, 63);
    EXPECT_EQ(RenderRms(22050), 0.0);
}

// A volume change is heard within one block: that block ramps to it, the next ones hold it.
TEST_F(Ims, OptionZeroIsTheOverallVolumeOfEveryBlock) {
    const bytes_t bytes = MakeMOD();
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(LoadMODFile(module, file), 1);
    ASSERT_NE(ims::StartXM(module), 0);
    EXPECT_EQ(RenderRms(4410), 0.0) << "a player starts at the last volume set, silent at first";
    const auto set = [](int volume) {
        const int known = ims::option(0, 0, volume);
        RenderRms(kBlock);  // the ramp
        return known;
    };
    EXPECT_EQ(set(63), 1);
    const double full = RenderRms(4410);
    EXPECT_GT(full, 1000.0);
    EXPECT_EQ(set(21), 1);
    EXPECT_NEAR(RenderRms(4410) / full, 21.0 / 63.0, 0.05);
    EXPECT_EQ(ims::option(0, 7, 63), 0) << "no other option";
    EXPECT_EQ(set(-5), 1);
    EXPECT_EQ(RenderRms(4410), 0.0) << "below 0 is silent";
    EXPECT_EQ(set(99), 1);
    EXPECT_NEAR(RenderRms(4410) / full, 1.0, 0.2) << "above 63 is full";
    ims::StopXM();
    EXPECT_EQ(RenderRms(4410), 0.0) << "stopped";
    ims::FreeXM(module);
}

// Mixes frames frames of the running player.
std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    ims::Render(out.data(), frames);
    return out;
}

// A fade is a slope within each block, not a staircase of blocks: every frame of a block
// after a volume change is the full-volume frame scaled by a gain that runs linearly from
// the old volume to the new one. One volume step (1/63) spread over a block moves the gain
// by less than 1/63/1024 per frame, so consecutive frames' gains never jump.
TEST_F(Ims, AVolumeChangeRampsWithinTheBlockAndANewPlayerStartsAtItsVolume) {
    const bytes_t bytes = MakeMOD();
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(LoadMODFile(module, file), 1);

    // Reference: the song at full volume. Started with no volume set after it, the player
    // waits one block for one, then plays at the volume it has.
    ims::option(0, 0, 63);
    ASSERT_NE(ims::StartXM(module), 0);
    EXPECT_EQ(Mix(kBlock), std::vector<int16_t>(2 * kBlock, 0));
    const std::vector<int16_t> full = Mix(3 * kBlock);
    ims::StopXM();

    // As the credits start their song: the volume is 0 when the player starts and full
    // right after. Every sample is heard at full volume, the first one included.
    ims::option(0, 0, 0);
    ASSERT_NE(ims::StartXM(module), 0);
    ims::option(0, 0, 63);
    std::vector<int16_t> got = Mix(kBlock);
    ASSERT_EQ(std::vector<int16_t>(full.begin(), full.begin() + 2 * kBlock), got);
    ASSERT_GT(*std::max_element(got.begin(), got.end()), 1000);

    // Full to 21 in the second block, to 20 in the third.
    ims::option(0, 0, 21);
    got = Mix(kBlock);
    ims::option(0, 0, 20);
    const std::vector<int16_t> third = Mix(kBlock);
    got.insert(got.end(), third.begin(), third.end());
    double previousGain = 1.0;
    for (int f = 0; f < 2 * kBlock; ++f) {
        const int block = f / kBlock, i = f % kBlock;
        const double from = block == 0 ? 1.0 : 21.0 / 63.0;
        const double to = block == 0 ? 21.0 / 63.0 : 20.0 / 63.0;
        const double gain = from + (to - from) * (i + 1) / kBlock;
        EXPECT_LE(previousGain - gain,
                  block == 0 ? (42.0 / 63.0) / kBlock + 1e-9 : (1.0 / 63.0) / kBlock + 1e-9);
        previousGain = gain;
        for (int c = 0; c < 2; ++c) {
            const size_t at = static_cast<size_t>(f) * 2 + static_cast<size_t>(c);
            // within the rounding of a 16.16 gain
            ASSERT_NEAR(got[at], full[static_cast<size_t>(2 * kBlock) + at] * gain, 2.0)
                << "frame " << f << " channel " << c;
        }
    }
    ims::StopXM();
    ims::FreeXM(module);
}

// A host that queues far ahead gets the volume as it is set and mixes every block
// unscaled; it is told when a player starts or stops, so it can drop what it queued.
struct hostcall_t {
    char kind;  // 'g' a gain, 'r' a restart
    int32_t gain;
    bool jump;
    bool operator==(const hostcall_t&) const = default;
};
std::vector<hostcall_t> hostCalls;
const ims::hostoutput_t kRecordingHost{
    [](int32_t gain, bool jump) {
        hostCalls.push_back({'g', gain, jump});
    },
    [] {
        hostCalls.push_back({'r', 0, false});
    },
};

TEST_F(Ims, AHostThatAppliesTheVolumeGetsEveryChangeAndUnscaledBlocks) {
    const bytes_t bytes = MakeMOD();
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(LoadMODFile(module, file), 1);
    ims::option(0, 0, 63);
    ASSERT_NE(ims::StartXM(module), 0);
    ims::option(0, 0, 63);
    Mix(kBlock);
    const std::vector<int16_t> full = Mix(4 * kBlock);
    ims::StopXM();

    hostCalls.clear();
    ims::SetHostOutput(&kRecordingHost);
    ims::option(0, 0, 0);
    ASSERT_NE(ims::StartXM(module), 0);
    ims::option(0, 0, 63);  // right after the start: still at once
    Mix(kBlock);
    ims::option(0, 0, 21);  // a fade step: ramped by the host
    ims::option(0, 0, 21);  // no change, no call
    EXPECT_EQ(Mix(4 * kBlock), full) << "the kit leaves the volume to the host";
    ims::StopXM();
    ims::SetHostOutput(nullptr);
    const std::vector<hostcall_t> want = {
        {'g', 0, false},
        {'r', 0, false},
        {'g', 0, true},
        {'g', 65536, true},
        {'g', 21 * 65536 / 63, false},
        {'r', 0, false},
    };
    EXPECT_EQ(hostCalls, want);
    ims::FreeXM(module);
}

TEST(ImsTimer, CountsAbout65543UnitsASecondWithoutTheKit) {
    const int32_t t0 = ims::Timer();
    for (int i = 0; i < 1000; ++i) machine::ServicePoint();  // one simulated second
    EXPECT_NEAR(ims::Timer() - t0, 65543, 100);
}

}  // namespace
