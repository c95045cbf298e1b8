// The test program's entry. A run inside a test that reaches the DOS exit (the break of an
// input script that has ended, a shutdown) fails that test loudly instead of ending the
// whole process with status 0, which would count the test as passed and skip the rest.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos.h"

namespace {

// Unwinds the run back into the test body, where the test framework reports it as a failure
// of that test and goes on with the next one.
void ExitInsideATest(int status) {
    throw std::runtime_error("Exit(" + std::to_string(status) +
                             ") was reached inside the test: the run ended the process here");
}

// Anything that ends the process some other way while a test runs is a failure too.
void ProcessEndsInsideATest() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return;
    std::fprintf(stderr, "[  FAILED  ] %s.%s: the process ended inside the test\n",
                 test->test_suite_name(), test->name());
    std::fflush(stderr);
    _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    machine::SetExitHook(ExitInsideATest);
    std::atexit(ProcessEndsInsideATest);
    return RUN_ALL_TESTS();
}
