/*
 * Filters blocks through one to three biquad sections, two channels per vector, while the
 * coefficients move toward their targets. The two-lane path copies a GlidingPair into a local
 * Cascade, filters there, writes the result back and clears a history that overflowed. The twins
 * and quad entry points hand four channels to the AVX2 code where the CPU has it. They link the
 * two pairs so that the next call can skip work; each entry point drops those links before it
 * moves a coefficient.
 */
#include "halverd/gliding_lanes.h"

#include <bit>
#include <cmath>

#include "halverd/gliding_lanes_avx2.h"
#include "vexel/core/alloc.h"
#include "vexel/core/cpu.h"

namespace halverd {

namespace {

using tolvar::dsp::BiquadHistory;
using tolvar::dsp::BiquadSection;

// Two lanes: with four, the cascade's history no longer fits the SSE2 registers.
typedef double Lanes __attribute__((vector_size(16)));
typedef float LaneSamples __attribute__((vector_size(8)));
typedef int64_t LaneBits __attribute__((vector_size(16)));

// Working copy of one pair for one block: gather fills it, scatter writes it back. Lane 0 is left,
// lane 1 right; t holds the targets in the order of c.
template <int32_t S>
struct Cascade {
  Lanes c[S][5];  // b0 b1 b2 a1 a2
  Lanes t[S][5];
  Lanes x1[S], x2[S], y1[S], y2[S];
};

Lanes load(const double* p) { return Lanes{p[0], p[1]}; }
void store(double* p, Lanes v) { p[0] = v[0], p[1] = v[1]; }

template <int32_t S>
Cascade<S> gather(const GlidingPair& pair, const BiquadSection* left, const BiquadSection* right) {
  Cascade<S> k;
  for (int32_t s = 0; s < S; ++s) {
    for (int32_t j = 0; j < 5; ++j) k.c[s][j] = load(pair.current[s][j]);
    k.t[s][0] = Lanes{left[s].b0, right[s].b0}, k.t[s][1] = Lanes{left[s].b1, right[s].b1};
    k.t[s][2] = Lanes{left[s].b2, right[s].b2}, k.t[s][3] = Lanes{left[s].a1, right[s].a1};
    k.t[s][4] = Lanes{left[s].a2, right[s].a2};
    k.x1[s] = load(pair.history[s][0]), k.x2[s] = load(pair.history[s][1]);
    k.y1[s] = load(pair.history[s][2]), k.y2[s] = load(pair.history[s][3]);
  }
  return k;
}

// An overflowed history would ring forever: the section starts again from silence.
void clearOverflowed(GlidingPair& pair, int32_t sections) {
  // Only y1 and y2 are tested, but all four values of that lane are zeroed. With the left y1 of
  // section 1 infinite, the left x1, x2, y1 and y2 of section 1 become 0; the right channel is
  // judged on its own.
  for (int32_t s = 0; s < sections; ++s)
    for (int32_t lane = 0; lane < 2; ++lane)
      if (!std::isfinite(pair.history[s][2][lane]) || !std::isfinite(pair.history[s][3][lane]))
        for (double* h : pair.history[s]) h[lane] = 0.0;
}

template <int32_t S>
void scatter(const Cascade<S>& k, GlidingPair& pair) {
  for (int32_t s = 0; s < S; ++s) {
    for (int32_t j = 0; j < 5; ++j) store(pair.current[s][j], k.c[s][j]);
    store(pair.history[s][0], k.x1[s]), store(pair.history[s][1], k.x2[s]);
    store(pair.history[s][2], k.y1[s]), store(pair.history[s][3], k.y2[s]);
  }
  clearOverflowed(pair, S);
}

// Settled coefficients (a step leaves every bit as it is) need no glide for the whole
// block: the same step repeats on the same values.
template <int32_t S>
bool settled(const Cascade<S>& k, const Lanes& g) {
  LaneBits moved = {};
  for (int32_t s = 0; s < S; ++s)
    for (int32_t j = 0; j < 5; ++j) {
      // Rounding can stop a glide short of its target. From 1 toward 1 + 2^-52 with g = 0.25 the
      // step adds 2^-54, less than half the spacing of doubles there, so next is 1 again and no
      // later step moves it either.
      const Lanes next = k.c[s][j] + (k.t[s][j] - k.c[s][j]) * g;
      moved |= std::bit_cast<LaneBits>(next) ^ std::bit_cast<LaneBits>(k.c[s][j]);
    }
  return (moved[0] | moved[1]) == 0;
}

template <int32_t S, bool kGlide>
void run(Cascade<S>& k, const Lanes& g, const float* in0, const float* in1, float* out0, float* out1,
         int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    // The step comes before the sample, so even the first one uses moved coefficients. From 1
    // toward 2 with g = 0.25 the first two samples use 1.25 and 1.4375.
    if (kGlide)
      for (int32_t s = 0; s < S; ++s)
        for (int32_t j = 0; j < 5; ++j) k.c[s][j] = k.c[s][j] + (k.t[s][j] - k.c[s][j]) * g;
    Lanes x = {double(in0[i]), double(in1[i])};
    LaneSamples y32 = {};
    for (int32_t s = 0; s < S; ++s) {
      const Lanes* c = k.c[s];
      // The order of the additions fixes the rounding. runTwins and the AVX2 code add in the same
      // order; a change in just one of them would make the output bits depend on the path taken.
      const Lanes y = ((c[1] * k.x1[s] + c[0] * x) + c[2] * k.x2[s] - c[3] * k.y1[s]) - c[4] * k.y2[s];
      k.x2[s] = k.x1[s];
      k.x1[s] = x;
      k.y2[s] = k.y1[s];
      // The history keeps the full 64-bit result; only the next section and the output get the
      // rounded one.
      k.y1[s] = y;
      // The next section reads the 32-bit sample this one stores.
      y32 = __builtin_convertvector(y, LaneSamples);
      x = __builtin_convertvector(y32, Lanes);
    }
    out0[i] = y32[0];
    out1[i] = y32[1];
  }
}

template <int32_t S>
void runSections(GlidingPair& pair, const float* in0, const float* in1, float* out0, float* out1,
                 const BiquadSection* left, const BiquadSection* right, double glide, int32_t frames) {
  Cascade<S> k = gather<S>(pair, left, right);
  const Lanes g = {glide, glide};
  if (settled<S>(k, g))
    run<S, false>(k, g, in0, in1, out0, out1, frames);
  else
    run<S, true>(k, g, in0, in1, out0, out1, frames);
  scatter<S>(k, pair);
}

// Two pairs on one glide: the coefficients of a serve b, whose own glide would be the same.
template <int32_t S>
void runTwins(Cascade<S>& a, Cascade<S>& b, const Lanes& g, const float* const in[4], float* const out[4],
              int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    for (int32_t s = 0; s < S; ++s)
      for (int32_t j = 0; j < 5; ++j) a.c[s][j] = a.c[s][j] + (a.t[s][j] - a.c[s][j]) * g;
    Cascade<S>* histories[2] = {&a, &b};
    // The first pair's outputs are written before the second pair's inputs of the same frame are
    // read. A channel may run in place, but out[0] and out[1] must not share a buffer with in[2]
    // or in[3].
    for (int32_t p = 0; p < 2; ++p) {
      Cascade<S>& q = *histories[p];
      Lanes x = {double(in[2 * p][i]), double(in[2 * p + 1][i])};
      LaneSamples y32 = {};
      for (int32_t s = 0; s < S; ++s) {
        const Lanes* c = a.c[s];
        const Lanes y = ((c[1] * q.x1[s] + c[0] * x) + c[2] * q.x2[s] - c[3] * q.y1[s]) - c[4] * q.y2[s];
        q.x2[s] = q.x1[s];
        q.x1[s] = x;
        q.y2[s] = q.y1[s];
        q.y1[s] = y;
        y32 = __builtin_convertvector(y, LaneSamples);
        x = __builtin_convertvector(y32, Lanes);
      }
      out[2 * p][i] = y32[0];
      out[2 * p + 1][i] = y32[1];
    }
  }
  // Without this copy scatter would store b's coefficients from before the block, and the pairs
  // would no longer be alike.
  for (int32_t s = 0; s < S; ++s)
    for (int32_t j = 0; j < 5; ++j) b.c[s][j] = a.c[s][j];
}

// Every channel of both pairs holds the same bits in every coefficient.
bool alike(const GlidingPair& a, const GlidingPair& b, int32_t sections) {
  for (int32_t s = 0; s < sections; ++s)
    for (int32_t j = 0; j < 5; ++j) {
      const uint64_t v = std::bit_cast<uint64_t>(a.current[s][j][0]);
      if (std::bit_cast<uint64_t>(a.current[s][j][1]) != v || std::bit_cast<uint64_t>(b.current[s][j][0]) != v ||
          std::bit_cast<uint64_t>(b.current[s][j][1]) != v)
        return false;
    }
  return true;
}

// Requires alike pairs: only a is asked whether it has settled, and its answer stands for b. One
// target list serves both lanes of both pairs.
template <int32_t S>
void runTwinSections(GlidingPair& first, GlidingPair& second, const float* const in[4], float* const out[4],
                     const BiquadSection* targets, double glide, int32_t frames) {
  Cascade<S> a = gather<S>(first, targets, targets), b = gather<S>(second, targets, targets);
  const Lanes g = {glide, glide};
  if (settled<S>(a, g)) {
    run<S, false>(a, g, in[0], in[1], out[0], out[1], frames);
    run<S, false>(b, g, in[2], in[3], out[2], out[3], frames);
  } else {
    runTwins<S>(a, b, g, in, out, frames);
  }
  scatter<S>(a, first);
  scatter<S>(b, second);
}

}  // namespace

void runGlidingTwins(GlidingPair& first, GlidingPair& second, const float* const in[4], float* const out[4],
                     const BiquadSection* targets, int32_t sections, double glide, bool targetsRepeat,
                     int32_t frames) {
  if (sections < 1 || sections > kMaxGlidingSections) vexel::fatalTrap("runGlidingTwins: section count");
  // An empty block returns before the links are touched, so what the last call learned still
  // holds.
  if (frames <= 0) return;
  // Run together by the last call and untouched since: alike, with the coefficients packed.
  const bool twins = first.twin == &second && second.twin == &first && first.twinSections == sections;
  const bool settled = twins && targetsRepeat && first.settled;
  // Dropped only after both flags above are computed. The AVX2 branch sets the twin links again;
  // the other branches leave them null, so the next call compares the coefficients anew.
  first.twin = second.twin = nullptr;
  first.heldWith = second.heldWith = nullptr;
  if (vexel::cpu::simdLevel() == vexel::cpu::SimdLevel::Avx2 && (twins || alike(first, second, sections))) {
    // New targets run as kGlide, which does not look for settling. If the next call repeats them
    // it runs as kGlideAndCheck, and once that reports settled, later calls run as kHold until the
    // targets change, a link breaks or a history overflows.
    const TwinsMode mode = settled ? TwinsMode::kHold : targetsRepeat ? TwinsMode::kGlideAndCheck : TwinsMode::kGlide;
    // Settled twins toward the same targets have the coefficients the last call looked at.
    const bool onePoles = settled ? first.onePoleHeads : headsAreOnePoles(first, targets, sections);
    const GlideRun run = glideTwinsAvx2(first, second, in, out, targets, sections, glide, mode, twins, onePoles, frames);
    first.onePoleHeads = onePoles;
    first.twin = &second;
    second.twin = &first;
    first.twinSections = sections;
    first.settled = run.settled && !run.overflowed;
    // The AVX2 code only reports that some channel overflowed; the search for which one is done
    // here, on the stored history. The coefficients are untouched, so the twin links can stay, but
    // the next repeat has to check for settling again.
    if (run.overflowed) {
      clearOverflowed(first, sections);
      clearOverflowed(second, sections);
    }
  } else if (!alike(first, second, sections)) {
    runGlidingPair(first, in[0], in[1], out[0], out[1], targets, targets, sections, glide, frames);
    runGlidingPair(second, in[2], in[3], out[2], out[3], targets, targets, sections, glide, frames);
  } else if (sections == 1) {
    runTwinSections<1>(first, second, in, out, targets, glide, frames);
  } else if (sections == 2) {
    runTwinSections<2>(first, second, in, out, targets, glide, frames);
  } else {
    runTwinSections<3>(first, second, in, out, targets, glide, frames);
  }
}

void runGlidingQuad(GlidingPair& first, GlidingPair& second, const float* const in[4], float* const out[4],
                    const BiquadSection* const targets[4], int32_t sections, double glide, bool targetsRepeat,
                    int32_t frames) {
  if (sections < 1 || sections > kMaxGlidingSections) vexel::fatalTrap("runGlidingQuad: section count");
  if (frames <= 0) return;
  // Both links are tested because a pair run alone or placed by jumpTo clears only its own; the
  // partner still points at it.
  const bool held = targetsRepeat && first.heldWith == &second && second.heldWith == &first &&
                    first.heldSections == sections;
  // The twin links go too: this call may move coefficients without updating first.packed.
  first.twin = second.twin = nullptr;
  first.heldWith = second.heldWith = nullptr;
  if (vexel::cpu::simdLevel() == vexel::cpu::SimdLevel::Avx2) {
    const GlideRun run = glideQuadAvx2(first, second, in, out, targets, sections, glide, held, frames);
    if (run.overflowed) {
      clearOverflowed(first, sections);
      clearOverflowed(second, sections);
    } else if (run.settled) {
      first.heldWith = &second;
      second.heldWith = &first;
      first.heldSections = sections;
    }
  } else {
    runGlidingPair(first, in[0], in[1], out[0], out[1], targets[0], targets[1], sections, glide, frames);
    runGlidingPair(second, in[2], in[3], out[2], out[3], targets[2], targets[3], sections, glide, frames);
  }
}

// Only the coefficients jump; the history stays, so the filter carries on from its past samples.
// Dropping this pair's links makes the next joint call look at the new values.
void GlidingPair::jumpTo(const BiquadSection* left, const BiquadSection* right, int32_t sections) {
  twin = nullptr;
  heldWith = nullptr;
  for (int32_t s = 0; s < sections; ++s) {
    const BiquadSection* c[2] = {&left[s], &right[s]};
    for (int32_t lane = 0; lane < 2; ++lane) {
      current[s][0][lane] = c[lane]->b0, current[s][1][lane] = c[lane]->b1, current[s][2][lane] = c[lane]->b2;
      current[s][3][lane] = c[lane]->a1, current[s][4][lane] = c[lane]->a2;
    }
  }
}

BiquadSection GlidingPair::coefficients(int32_t s, int32_t lane) const {
  return {current[s][0][lane], current[s][1][lane], current[s][2][lane], current[s][3][lane], current[s][4][lane]};
}

void runGlidingPair(GlidingPair& pair, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                    const BiquadSection* targetsLeft, const BiquadSection* targetsRight, int32_t sections,
                    double glide, int32_t frames) {
  if (sections < 1 || sections > kMaxGlidingSections) vexel::fatalTrap("runGlidingPair: section count");
  if (frames <= 0) return;
  pair.twin = nullptr;
  pair.heldWith = nullptr;
  if (sections == 1)
    runSections<1>(pair, inLeft, inRight, outLeft, outRight, targetsLeft, targetsRight, glide, frames);
  else if (sections == 2)
    runSections<2>(pair, inLeft, inRight, outLeft, outRight, targetsLeft, targetsRight, glide, frames);
  else
    runSections<3>(pair, inLeft, inRight, outLeft, outRight, targetsLeft, targetsRight, glide, frames);
}

}  // namespace halverd
