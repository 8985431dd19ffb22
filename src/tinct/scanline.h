#pragma once
// Row conversions between pixel types, through an intermediate row of rgba8 (among l8,
// la8, rgb8 and rgba8 only) or rgbaf32, both with straight alpha.
#include <cstdint>

namespace tinct {

// l8, la8, rgb8 and rgba8: the types the rgba8 intermediate serves.
bool isRgba8Family(int32_t type);

// Converts `rows` rows; `scratch` holds one intermediate row when neither type is the
// intermediate. Always succeeds.
void convertScanlines(int32_t srcType, const uint8_t* src, int64_t srcPitch, int32_t dstType,
                      uint8_t* dst, int64_t dstPitch, int32_t width, int32_t rows,
                      int32_t intermediateType, uint8_t* scratch);

// One row into or out of the intermediate; an impossible pairing is a fatal trap.
void toIntermediate(int32_t srcType, const uint8_t* src, int32_t intermediateType, uint8_t* dst,
                    int32_t width);
void fromIntermediate(int32_t intermediateType, const uint8_t* src, int32_t dstType, uint8_t* dst,
                      int32_t width);

}  // namespace tinct
