// The program's pseudo-random generator: one sequence for the whole process,
// uniform in [0, 1). Until Randomize seeds it, it gives the same sequence in
// every run, as the classic generator does.
#pragma once

namespace vb {

// The next number of the sequence, 0 <= r < 1.
double Rnd();

// Seeds the generator from a number (Randomize with an argument).
void Randomize(double seed);
// Seeds the generator from the clock.
void Randomize();

// Back to the unseeded start (for tests).
void ResetRandom();

} // namespace vb
