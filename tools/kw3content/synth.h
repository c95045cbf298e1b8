// The instruments of the four songs, synthesised as 8-bit samples. Pitched instruments are
// built from whole cycles so their loops join without a click; at note 48 they sound at
// the pitch given with each (at the base rate of 8363 samples a second). Drums are made at
// twice the base rate and are played at note 60.
#pragma once

#include "module.h"

namespace synth {

sample_t Kick(double punch);
sample_t Snare();
sample_t Clap();
sample_t HiHat(bool open);
// 64 samples a cycle: C3 at note 48. bright 0 (round) to 1 (buzzy).
sample_t Bass(double bright);
// 32 samples a cycle: C4 at note 48, a square with a slowly moving pulse width.
sample_t SquareLead();
sample_t SawLead();
// Three detuned saws, softened: a chorus of strings or a synth pad.
sample_t Pad(double softness);
// A decaying, struck tone: bells (bell = 1) or an electric piano (bell = 0).
sample_t Pluck(double bell);

}  // namespace synth
