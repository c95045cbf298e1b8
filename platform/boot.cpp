#include "platform/boot.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "platform/dos.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace machine {
namespace {

std::thread::id mainThread;
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void EndAfterUncaught() {
    static bool ending = false;
    // Memory ran out again on the way out, or the way out itself failed: end with the status
    // the run has earned, without the steps that just failed.
    if (ending) {
        std::fflush(stdout);
        std::_Exit(3);
    }
    const bool lackOfMemory = LackOfMemory(std::current_exception());
    if (!lackOfMemory || std::this_thread::get_id() != mainThread) {
        if (previousTerminate) previousTerminate();
        std::abort();
    }
    ending = true;
    // The program's own code has no handler for it: the run ends here, through the program's
    // shutdown path, as a break at this point would end it.
    OutOfMemory("main");
    Int23();
    // The break handler returns when the run was ending already.
    Exit(3);
}

}  // namespace

bool LackOfMemory(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::system_error& e) {
        // A thread that cannot start: its stack is memory the system would not give.
        return e.code() == std::errc::resource_unavailable_try_again ||
               e.code() == std::errc::not_enough_memory;
    } catch (...) {
        return false;
    }
}

void Boot(int argc, char** argv) {
    mainThread = std::this_thread::get_id();
    previousTerminate = std::set_terminate(EndAfterUncaught);
    KeepMemoryReserve();
    ReadEnvironment();
    SetCommandTail(argc, argv);
    host::Boot(argc, argv);
    // The program's clocks count from the host's boot.
    BootPc(0);
}

}  // namespace machine
