// The simulated PC's screen: nothing to show, only what tests ask about it.
#include "platform/hostvideo.h"
#include "platform/sim/stage.h"

namespace machine {
namespace {

int opens = 0;
bool open = false;

}  // namespace

namespace host {

void VideoOpen(const displaystate_t&) {
    ++opens;
    open = true;
}

void VideoPresent(const displaystate_t&) {}

void VideoClose() {
    open = false;
}

}  // namespace host

namespace sim {

int VideoOpens() {
    return opens;
}
bool VideoIsOpen() {
    return open;
}

void ResetVideo() {
    opens = 0;
    open = false;
}

}  // namespace sim
}  // namespace machine
