#include "platform/keyboard.h"

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/service.h"

namespace machine {
namespace {

// Room for 32 extended keys; the BIOS buffer held fewer.
constexpr int kKeyBufferSize = 64;
uint8_t keyBuffer[kKeyBufferSize];
int keyHead = 0;
int keyCount = 0;

}  // namespace

void PushKey(uint8_t code) {
    if (keyCount == kKeyBufferSize) return;
    keyBuffer[(keyHead + keyCount) % kKeyBufferSize] = code;
    ++keyCount;
}

void ClearKeys() { keyHead = keyCount = 0; }

int KeyWaiting() {
    ServicePoint();
    return keyCount > 0 ? 0xFF : 0;
}

int ReadKey() {
    for (;;) {
        ServicePoint();
        if (keyCount > 0) {
            const uint8_t code = keyBuffer[keyHead];
            keyHead = (keyHead + 1) % kKeyBufferSize;
            --keyCount;
            return code;
        }
        // Nobody can ever press a key (a script that has ended): end the run as a user
        // would, instead of waiting for ever.
        if (!host::Idle()) RaiseBreak();
    }
}

}  // namespace machine
