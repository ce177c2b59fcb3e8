// The program's one pseudo-random generator, with the classic BASIC
// behaviour: until Randomize seeds it, it yields the same sequence in every
// run of the program.
#pragma once

namespace vb {

// Next number in [0, 1).
float Rnd();

// Seeds the generator from the time of day (or from `seed` when given).
void Randomize();
void Randomize(double seed);

// Back to the unseeded state of process start (for tests).
void ResetRnd();

} // namespace vb
