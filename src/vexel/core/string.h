#pragma once
// Locale-free number reading: the decimal separator is always '.'.
namespace vexel {

// Reads a number at the start of a NUL-terminated text and never fails: text that does
// not start with a number reads as 0. White space (tab, line feed, form feed, carriage
// return, space) and one sign are skipped first; "0x" starts a hexadecimal number. In
// float mode infinities, NaN, a fraction and an exponent ('e' after decimal, 'p' for a
// power of two after hexadecimal) are accepted; integer mode reads the integer part only
// and clamps it into the int32 range. `end`, when given, receives where reading stopped.
double parseDouble(const char* text, const char** end, bool floatMode);

}  // namespace vexel
