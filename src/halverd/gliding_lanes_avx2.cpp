/*
 * Filters four channels at once, one per 64-bit lane, for two pairs of channels. Twins, whose
 * channels share every coefficient, run through glide, which steps one packed set per sample, or
 * through hold once nothing moves any more; quad handles channels that each have their own
 * coefficients. All three load the history from both pairs, run the block and store the history
 * back. They only report an overflow or a settled state and leave the clearing and the links to
 * the caller. The caller must have checked that the CPU has AVX2, since these functions carry
 * their own target attribute.
 */
#include "halverd/gliding_lanes_avx2.h"

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace halverd {
namespace {

using tolvar::dsp::BiquadSection;

// Five coefficients per section, rounded up to whole registers of four: three sections give 15,
// and 4 * ((15 + 3) / 4) = 16 slots, the size of GlidingPair::packed.
constexpr int32_t kSlots = 4 * ((5 * kMaxGlidingSections + 3) / 4);

// A pair's two channels in the low lanes, the other pair's in the high ones.
__attribute__((target("avx2"))) inline __m256d loadLanes(const double* low, const double* high) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(low)), _mm_loadu_pd(high), 1);
}
__attribute__((target("avx2"))) inline void storeLanes(__m256d v, double* low, double* high) {
  _mm_storeu_pd(low, _mm256_castpd256_pd128(v));
  _mm_storeu_pd(high, _mm256_extractf128_pd(v, 1));
}

// All-ones in the lanes whose output history (y1 or y2 of one section) is infinite or NaN.
__attribute__((target("avx2"))) inline __m256d nonFinite(const __m256d* h) {
  // Without the sign bit, -infinity compares like +infinity. The not-less-than, unordered
  // comparison is true for infinity and for NaN and false for every finite value. The input
  // history is not tested, as in clearOverflowed.
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m256d infinity = _mm256_set1_pd(__builtin_inf());
  return _mm256_or_pd(_mm256_cmp_pd(_mm256_and_pd(h[2], magnitude), infinity, _CMP_NLT_UQ),
                      _mm256_cmp_pd(_mm256_and_pd(h[3], magnitude), infinity, _CMP_NLT_UQ));
}

// Coefficient K of the packed glide in all four lanes.
template <int K>
__attribute__((target("avx2"))) inline __m256d spread(const __m256d* c) {
  // K / 4 picks the register and K % 4 the lane; times 0x55 repeats that two-bit lane number in
  // all four selector fields. For K = 7 that is register 1, lane 3 and the selector 3 * 0x55 =
  // 0xFF.
  return _mm256_permute4x64_pd(c[K / 4], (K % 4) * 0x55);
}

// One section's step on one sample of the four channels, its coefficients in every lane;
// h holds x1 x2 y1 y2.
__attribute__((target("avx2"))) inline __m256d filterStep(__m256d b0, __m256d b1, __m256d b2, __m256d a1, __m256d a2,
                                                   __m256d* h, __m256d x) {
  // Same order of additions as run in gliding_lanes.cpp, so both round alike and a channel's bits
  // do not depend on which path ran.
  __m256d y = _mm256_add_pd(_mm256_mul_pd(b1, h[0]), _mm256_mul_pd(b0, x));
  y = _mm256_add_pd(y, _mm256_mul_pd(b2, h[1]));
  y = _mm256_sub_pd(y, _mm256_mul_pd(a1, h[2]));
  y = _mm256_sub_pd(y, _mm256_mul_pd(a2, h[3]));
  h[1] = h[0];
  h[0] = x;
  h[3] = h[2];
  h[2] = y;
  return y;
}

// Section s of the packed coefficients. A one-pole's b1, b2 and a2 are +0 and stay so (the
// glide steps +0 to +0), so they need no spreading.
template <int s, bool kOnePole>
__attribute__((target("avx2"))) inline __m256d section(const __m256d* c, __m256d* h, __m256d x) {
  const __m256d zero = _mm256_setzero_pd();
  // The zeros still pass through filterStep's products, so an infinite value in the history turns
  // into the same NaN that the spread coefficients would give.
  const __m256d b1 = kOnePole ? zero : spread<5 * s + 1>(c), b2 = kOnePole ? zero : spread<5 * s + 2>(c);
  const __m256d a2 = kOnePole ? zero : spread<5 * s + 4>(c);
  return filterStep(spread<5 * s>(c), b1, b2, spread<5 * s + 3>(c), a2, h, x);
}

// The block's four outputs of one sample.
__attribute__((target("avx2"))) inline void storeSample(__m128 y, float* const out[4], int32_t i) {
  out[0][i] = _mm_cvtss_f32(y);
  out[1][i] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, 1));
  out[2][i] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, 2));
  out[3][i] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, 3));
}

// kOnePoles: the first two of three sections are one-poles (the distance filter's low pass
// and low cut).
template <int S, bool kOnePoles, bool kCheck>
__attribute__((target("avx2"))) GlideRun glide(GlidingPair& first, GlidingPair& second, const float* const in[4],
                                           float* const out[4], const BiquadSection* targets, double step,
                                           bool packed, int32_t frames) {
  // Two, three or four registers for one, two or three sections. The glide steps whole registers,
  // so three sections take four steps per sample instead of 15.
  constexpr int kRegisters = (5 * S + 3) / 4;
  double* current = first.packed;
  double target[kSlots] = {};
  // The left lane of first stands for all four channels, which the caller has found alike; k = 7
  // reads current[1][2], b2 of section 1. Unused slots are 0 here and in target, so they step from
  // 0 to 0 and cannot hide a settled glide.
  if (!packed)
    for (int32_t k = 0; k < kSlots; ++k) current[k] = k < 5 * S ? first.current[k / 5][k % 5][0] : 0.0;
  for (int32_t s = 0; s < S; ++s) {
    const BiquadSection& t = targets[s];
    target[5 * s] = t.b0, target[5 * s + 1] = t.b1, target[5 * s + 2] = t.b2;
    target[5 * s + 3] = t.a1, target[5 * s + 4] = t.a2;
  }
  __m256d c[kRegisters], t[kRegisters];
  for (int q = 0; q < kRegisters; ++q) c[q] = _mm256_loadu_pd(current + 4 * q), t[q] = _mm256_loadu_pd(target + 4 * q);
  // Lanes: first left, first right, second left, second right.
  __m256d h[S][4];
  for (int32_t s = 0; s < S; ++s)
    for (int32_t v = 0; v < 4; ++v) h[s][v] = loadLanes(first.history[s][v], second.history[s][v]);
  const __m256d g = _mm256_set1_pd(step);
  for (int32_t i = 0; i < frames; ++i) {
    for (int q = 0; q < kRegisters; ++q) c[q] = _mm256_add_pd(c[q], _mm256_mul_pd(_mm256_sub_pd(t[q], c[q]), g));
    // All four inputs are read before storeSample writes, so the outputs may be the input buffers.
    __m256d x = _mm256_cvtps_pd(_mm_setr_ps(in[0][i], in[1][i], in[2][i], in[3][i]));
    // The next section reads the 32-bit sample this one stores.
    __m128 y = _mm256_cvtpd_ps(section<0, kOnePoles>(c, h[0], x));
    if constexpr (S > 1) {
      x = _mm256_cvtps_pd(y);
      y = _mm256_cvtpd_ps(section<1, kOnePoles>(c, h[1], x));
    }
    if constexpr (S > 2) {
      x = _mm256_cvtps_pd(y);
      y = _mm256_cvtpd_ps(section<2, false>(c, h[2], x));
    }
    storeSample(y, out, i);
  }
  // Settled when one more step would leave every coefficient's bits as they are.
  bool settled = false;
  // The test follows the block because the answer is for the next call, which may then use hold.
  // Without kCheck the result says not settled, whatever the coefficients did.
  if (kCheck) {
    __m256d moved = _mm256_setzero_pd();
    for (int q = 0; q < kRegisters; ++q) {
      const __m256d next = _mm256_add_pd(c[q], _mm256_mul_pd(_mm256_sub_pd(t[q], c[q]), g));
      moved = _mm256_or_pd(moved, _mm256_xor_pd(next, c[q]));
    }
    settled = _mm256_testz_si256(_mm256_castpd_si256(moved), _mm256_castpd_si256(moved));
  }
  for (int q = 0; q < kRegisters; ++q) _mm256_storeu_pd(current + 4 * q, c[q]);
  __m256d bad = _mm256_setzero_pd();
  for (int32_t s = 0; s < S; ++s) {
    for (int32_t j = 0; j < 5; ++j) {
      // The packed values go back to both channels of both pairs as well, so that a later pair or
      // quad call, which reads current and not packed, starts from where this glide ended.
      const __m128d both = _mm_set1_pd(current[5 * s + j]);
      _mm_storeu_pd(first.current[s][j], both);
      _mm_storeu_pd(second.current[s][j], both);
    }
    for (int32_t v = 0; v < 4; ++v) storeLanes(h[s][v], first.history[s][v], second.history[s][v]);
    bad = _mm256_or_pd(bad, nonFinite(h[s]));
  }
  return {_mm256_movemask_pd(bad) != 0, settled};
}

// Settled twins toward the targets they settled on: the glide would step every coefficient
// onto itself, so each is spread once for the block and the coefficients stay as they are.
template <int S, bool kOnePoles>
__attribute__((target("avx2"))) GlideRun hold(GlidingPair& first, GlidingPair& second, const float* const in[4],
                                              float* const out[4], int32_t frames) {
  // Neither current nor packed is written here: both already hold the settled values, so the twins
  // stay alike for the next call.
  const __m256d zero = _mm256_setzero_pd();
  __m256d k[S][5];
  for (int32_t s = 0; s < S; ++s) {
    const bool onePole = kOnePoles && s < 2;
    for (int32_t j = 0; j < 5; ++j)
      k[s][j] = onePole && j != 0 && j != 3 ? zero : _mm256_broadcast_sd(&first.current[s][j][0]);
  }
  __m256d h[S][4];
  for (int32_t s = 0; s < S; ++s)
    for (int32_t v = 0; v < 4; ++v) h[s][v] = loadLanes(first.history[s][v], second.history[s][v]);
  for (int32_t i = 0; i < frames; ++i) {
    __m256d x = _mm256_cvtps_pd(_mm_setr_ps(in[0][i], in[1][i], in[2][i], in[3][i]));
    __m128 y = _mm256_cvtpd_ps(filterStep(k[0][0], k[0][1], k[0][2], k[0][3], k[0][4], h[0], x));
    for (int32_t s = 1; s < S; ++s) {
      x = _mm256_cvtps_pd(y);
      y = _mm256_cvtpd_ps(filterStep(k[s][0], k[s][1], k[s][2], k[s][3], k[s][4], h[s], x));
    }
    storeSample(y, out, i);
  }
  __m256d bad = _mm256_setzero_pd();
  for (int32_t s = 0; s < S; ++s) {
    for (int32_t v = 0; v < 4; ++v) storeLanes(h[s][v], first.history[s][v], second.history[s][v]);
    bad = _mm256_or_pd(bad, nonFinite(h[s]));
  }
  return {_mm256_movemask_pd(bad) != 0, true};
}

// Turns the run-time section count into a template argument, so that the section loops have a
// fixed length. The one-pole variant exists only for three sections; headsAreOnePoles answers
// false for other counts.
template <bool kCheck>
__attribute__((target("avx2"))) GlideRun glideSections(GlidingPair& first, GlidingPair& second,
                                                       const float* const in[4], float* const out[4],
                                                       const BiquadSection* targets, int32_t sections, bool onePoles,
                                                       double step, bool packed, int32_t frames) {
  if (sections == 1) return glide<1, false, kCheck>(first, second, in, out, targets, step, packed, frames);
  if (sections == 2) return glide<2, false, kCheck>(first, second, in, out, targets, step, packed, frames);
  if (onePoles) return glide<3, true, kCheck>(first, second, in, out, targets, step, packed, frames);
  return glide<3, false, kCheck>(first, second, in, out, targets, step, packed, frames);
}

// Every channel with its own coefficients in its lane; a block whose step leaves them
// all unchanged runs without the glide.
template <int S>
struct Quad {
  // Unlike the packed glide, each coefficient fills a register of its own, one lane per channel,
  // so three sections glide 15 registers per sample.
  __m256d c[S][5], h[S][4];  // h: x1 x2 y1 y2
};

// t: the targets, read only while gliding. Inlined at each call so that the lanes stay in
// registers across the frames.
template <int S, bool kGlide>
__attribute__((target("avx2"), always_inline)) inline void runQuad(Quad<S>& k, const __m256d (*t)[5], __m256d g,
                                                                   const float* const in[4], float* const out[4],
                                                                   int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    if (kGlide)
      for (int32_t s = 0; s < S; ++s)
        for (int32_t j = 0; j < 5; ++j)
          k.c[s][j] = _mm256_add_pd(k.c[s][j], _mm256_mul_pd(_mm256_sub_pd(t[s][j], k.c[s][j]), g));
    __m256d x = _mm256_cvtps_pd(_mm_setr_ps(in[0][i], in[1][i], in[2][i], in[3][i]));
    __m128 y32 = _mm_setzero_ps();
    for (int32_t s = 0; s < S; ++s) {
      const __m256d* c = k.c[s];
      __m256d* h = k.h[s];
      __m256d y = _mm256_add_pd(_mm256_mul_pd(c[1], h[0]), _mm256_mul_pd(c[0], x));
      y = _mm256_add_pd(y, _mm256_mul_pd(c[2], h[1]));
      y = _mm256_sub_pd(y, _mm256_mul_pd(c[3], h[2]));
      y = _mm256_sub_pd(y, _mm256_mul_pd(c[4], h[3]));
      h[1] = h[0];
      h[0] = x;
      h[3] = h[2];
      h[2] = y;
      y32 = _mm256_cvtpd_ps(y);
      x = _mm256_cvtps_pd(y32);
    }
    storeSample(y32, out, i);
  }
}

// held: the coefficients stood still in the last block toward these same targets, so
// they stand still again and need neither the targets nor the check.
template <int S>
__attribute__((target("avx2"))) GlideRun quad(GlidingPair& first, GlidingPair& second, const float* const in[4],
                                              float* const out[4], const BiquadSection* const targets[4],
                                              double step, bool held, int32_t frames) {
  Quad<S> k;
  const __m256d g = _mm256_set1_pd(step);
  for (int32_t s = 0; s < S; ++s) {
    for (int32_t j = 0; j < 5; ++j) k.c[s][j] = loadLanes(first.current[s][j], second.current[s][j]);
    for (int32_t v = 0; v < 4; ++v) k.h[s][v] = loadLanes(first.history[s][v], second.history[s][v]);
  }
  // Stays true when held, so a held block reports settled and skips writing the coefficients back.
  bool settled = true;
  if (held) {
    runQuad<S, false>(k, nullptr, g, in, out, frames);
  } else {
    __m256d t[S][5];
    __m256d moved = _mm256_setzero_pd();
    for (int32_t s = 0; s < S; ++s) {
      // Lane order as in loadLanes: first left, first right, second left, second right. Another
      // order would glide a channel toward its neighbour's targets.
      const BiquadSection* q[4] = {&targets[0][s], &targets[1][s], &targets[2][s], &targets[3][s]};
      t[s][0] = _mm256_setr_pd(q[0]->b0, q[1]->b0, q[2]->b0, q[3]->b0);
      t[s][1] = _mm256_setr_pd(q[0]->b1, q[1]->b1, q[2]->b1, q[3]->b1);
      t[s][2] = _mm256_setr_pd(q[0]->b2, q[1]->b2, q[2]->b2, q[3]->b2);
      t[s][3] = _mm256_setr_pd(q[0]->a1, q[1]->a1, q[2]->a1, q[3]->a1);
      t[s][4] = _mm256_setr_pd(q[0]->a2, q[1]->a2, q[2]->a2, q[3]->a2);
      // One trial step before the first sample decides for the whole block: if it changes no bit,
      // each later step would start from the same values and change none either.
      for (int32_t j = 0; j < 5; ++j) {
        const __m256d next = _mm256_add_pd(k.c[s][j], _mm256_mul_pd(_mm256_sub_pd(t[s][j], k.c[s][j]), g));
        moved = _mm256_or_pd(moved, _mm256_xor_pd(next, k.c[s][j]));
      }
    }
    settled = _mm256_testz_si256(_mm256_castpd_si256(moved), _mm256_castpd_si256(moved));
    if (settled)
      runQuad<S, false>(k, nullptr, g, in, out, frames);
    else
      runQuad<S, true>(k, t, g, in, out, frames);
  }
  __m256d bad = _mm256_setzero_pd();
  for (int32_t s = 0; s < S; ++s) {
    if (!settled)
      for (int32_t j = 0; j < 5; ++j) storeLanes(k.c[s][j], first.current[s][j], second.current[s][j]);
    for (int32_t v = 0; v < 4; ++v) storeLanes(k.h[s][v], first.history[s][v], second.history[s][v]);
    bad = _mm256_or_pd(bad, nonFinite(k.h[s]));
  }
  return {_mm256_movemask_pd(bad) != 0, settled};
}

}  // namespace

// Needs a section count of 1 to 3, which runGlidingQuad checks, since anything but 1 or 2 runs as
// 3. The targets are not read when held is set.
__attribute__((target("avx2"))) GlideRun glideQuadAvx2(GlidingPair& first, GlidingPair& second,
                                                       const float* const in[4], float* const out[4],
                                                       const BiquadSection* const targets[4], int32_t sections,
                                                       double step, bool held, int32_t frames) {
  if (sections == 1) return quad<1>(first, second, in, out, targets, step, held, frames);
  if (sections == 2) return quad<2>(first, second, in, out, targets, step, held, frames);
  return quad<3>(first, second, in, out, targets, step, held, frames);
}

// True only if b1, b2 and a2 of the first two of three sections are +0 both now and in the
// targets; a nonzero target would make the glide leave zero. The bit test turns down -0 too, whose
// products can differ in sign. Only the left lane of first is read, since the twins' channels are
// alike.
bool headsAreOnePoles(const GlidingPair& first, const BiquadSection* targets, int32_t sections) {
  bool onePoles = sections == 3;
  for (int32_t s = 0; s < 2 && onePoles; ++s) {
    const BiquadSection& t = targets[s];
    for (double v : {first.current[s][1][0], first.current[s][2][0], first.current[s][4][0], t.b1, t.b2, t.a2})
      onePoles = onePoles && std::bit_cast<uint64_t>(v) == 0;
  }
  return onePoles;
}

// kHold ignores targets, step and packed, so it fits only twins that settled on these same
// targets. onePoles must come from headsAreOnePoles for these coefficients and targets: the
// one-pole variants put zeros in place of b1, b2 and a2 without looking.
__attribute__((target("avx2"))) GlideRun glideTwinsAvx2(GlidingPair& first, GlidingPair& second,
                                                        const float* const in[4], float* const out[4],
                                                        const BiquadSection* targets, int32_t sections,
                                                        double step, TwinsMode mode, bool packed, bool onePoles,
                                                        int32_t frames) {
  if (mode == TwinsMode::kHold) {
    if (sections == 1) return hold<1, false>(first, second, in, out, frames);
    if (sections == 2) return hold<2, false>(first, second, in, out, frames);
    if (onePoles) return hold<3, true>(first, second, in, out, frames);
    return hold<3, false>(first, second, in, out, frames);
  }
  if (mode == TwinsMode::kGlideAndCheck)
    return glideSections<true>(first, second, in, out, targets, sections, onePoles, step, packed, frames);
  return glideSections<false>(first, second, in, out, targets, sections, onePoles, step, packed, frames);
}

}  // namespace halverd
