#include "platform/sim/video_sim.h"

#include "platform/hostvideo.h"
#include "platform/title.h"

namespace machine {
namespace {

int opens = 0;
int presents = 0;
bool open = false;

}  // namespace

namespace host {

bool VideoOpen(const displaystate_t&) {
    ++opens;
    open = true;
    return true;
}

void VideoPresent(const displaystate_t&, int, int) {
    ++presents;
}

void VideoClose() {
    open = false;
}

// No window: the title is only kept (machine::Title) for whoever asks.
void VideoTitle(const std::string&) {}

}  // namespace host

namespace sim {

int VideoOpens() {
    return opens;
}
bool VideoIsOpen() {
    return open;
}
int VideoPresents() {
    return presents;
}

void ResetVideo() {
    opens = 0;
    presents = 0;
    open = false;
}

}  // namespace sim
}  // namespace machine
