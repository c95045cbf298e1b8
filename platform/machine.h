// What the program sees of the PC. Everything above platform/ reaches DOS, DPMI, the BIOS,
// the mouse driver, the VGA ports, the processor and the clocks through these headers only.
#pragma once

#include "platform/bios.h"
#include "platform/boot.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/datadir.h"
#include "platform/dos.h"
#include "platform/dosfiles.h"
#include "platform/dpmi.h"
#include "platform/failure.h"
#include "platform/ims/ims.h"
#include "platform/mousedrv.h"
#include "platform/title.h"
#include "platform/vga.h"
