// Memory that runs out inside the PC ends the run the program's own way: the break, its
// shutdown, a fatal "out of memory" in the log. Runs under a real memory limit are in
// tests/memorylimit.sh.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/machine.h"
#include "platform/service.h"
#include "support/pc_fixture.h"
#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

using OutOfMemoryTest = PcTest;

// What the test's service hook throws at the next service point; empty: nothing.
std::function<void()> thrown;
int breaks = 0;

void CountBreak() {
    ++breaks;
}

void ThrowFromAServicePoint(std::function<void()> what) {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        machine::AddServiceHook(1000, [](int64_t) {
            if (!thrown) return;
            const std::function<void()> once = std::move(thrown);
            thrown = nullptr;
            once();
        });
    }
    thrown = std::move(what);
    // Past the once-a-millisecond limit, so the hooks run.
    for (int i = 0; i < 3; ++i) machine::ServicePoint();
}

TEST_F(OutOfMemoryTest, AtAServicePointEndsTheRunThroughTheBreak) {
    const struct {
        const char* what;
        std::function<void()> error;
        bool memory;
    } cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, true},
        {"array length", [] { throw std::bad_array_new_length(); }, true},
        {"thread without room",
         [] { throw std::system_error(EAGAIN, std::generic_category(), "thread"); }, true},
        {"ENOMEM", [] { throw std::system_error(ENOMEM, std::generic_category()); }, true},
        {"another system error", [] { throw std::system_error(EINVAL, std::generic_category()); },
         false},
        {"a logic fault", [] { throw std::logic_error("not memory"); }, false},
    };
    machine::SetBreakHandler(CountBreak);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        breaks = 0;
        machine::ClearBreak();
        if (c.memory) {
            ThrowFromAServicePoint(c.error);
            EXPECT_EQ(breaks, 1);
            EXPECT_TRUE(machine::MemoryRanOut());
            char module[32] = "?";
            ASSERT_TRUE(machine::TakeOutOfMemory(module, sizeof module));
            EXPECT_STREQ(module, "main");
            EXPECT_FALSE(machine::TakeOutOfMemory(module, sizeof module)) << "taken once";
        } else {
            // Not the program's to explain: it goes on up as it came.
            EXPECT_ANY_THROW(ThrowFromAServicePoint(c.error));
            thrown = nullptr;
            EXPECT_EQ(breaks, 0);
            EXPECT_FALSE(machine::MemoryRanOut());
        }
        EXPECT_FALSE(machine::LackOfMemory(nullptr));
    }
    machine::SetBreakHandler(nullptr);
    machine::ClearBreak();
    machine::KeepMemoryReserve();
}

TEST_F(OutOfMemoryTest, TheFirstReportKeepsItsModule) {
    machine::OutOfMemory("KW3_CAPTURE");
    machine::OutOfMemory("main");
    char module[32] = "";
    ASSERT_TRUE(machine::TakeOutOfMemory(module, sizeof module));
    EXPECT_STREQ(module, "KW3_CAPTURE");
    EXPECT_TRUE(machine::BreakRaised());
    machine::ClearBreak();
    machine::KeepMemoryReserve();
}

// Without the program's break handler DOS ends the run with status 0, unless memory ran out.
TEST_F(OutOfMemoryTest, TheBreakWithoutAHandlerEndsWithStatusThree) {
    machine::SetBreakHandler(nullptr);
    machine::OutOfMemory("main");
    try {
        machine::Int23();
        ADD_FAILURE() << "Int23 returned";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Exit(3)"), std::string::npos) << e.what();
    }
    machine::TakeOutOfMemory(nullptr, 0);
    machine::ClearBreak();
    machine::KeepMemoryReserve();
}

// Memory that runs out inside the program's own call (the host serving a mode set): nobody
// catches it, and the run still ends through the program's shutdown, with its log and text.
TEST(OutOfMemoryRun, AnUncaughtBadAllocEndsTheRunWithTheFatalEntry) {
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    const runresult_t r =
        RunProgram(KW3SIM_PATH, "-nosound", dir, "KW3_SIM_STAGE=intnomem=4F02 KW3_SIM_LIMIT=5");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("The following errors/warnings occured:\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("FATAL  : \"out of memory\" in module \"main\"\nVORN-KW3-REPORT 1.2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
}

}  // namespace
