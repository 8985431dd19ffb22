#pragma once
// The predelay time: square-law, so the first half of the control covers 0 to 100 ms
// and the second half 100 to 400 ms.
#include "vexel/client/params.h"

namespace halverd {

class PredelayParameter : public vexel::client::FloatParameter {
 public:
  PredelayParameter(int32_t index, const char* name, float maximum);

  double toNormalized(double value) const override;
  double fromNormalized(double normalized) const override;

 private:
  double maximumCopy_;
};

}  // namespace halverd
