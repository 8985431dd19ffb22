#pragma once
// Phase wrapping for oscillators and arcs.
namespace vexel {

// IEEE remainder of x by 2 pi in the argument's own precision: the quotient is rounded
// to the nearest integer (ties to even), so the result lies in [-pi, pi] with pi being
// half of the divisor (6.2831855f, or 6.283185307179586).
float normalizePhase(float x);
double normalizePhase(double x);

}  // namespace vexel
