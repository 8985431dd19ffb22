#pragma once
// The binding's test plug-in: the client tests' TestClient grown to 44 parameters, one
// of them able to print very long values, with processing the host can see (half
// gain times "Output Level"), so that bypass and processing differ.
#include <cmath>

#include "vexel/client/test_client.h"

namespace vexel::flp::testing {

using client::testing::TestClient;

class PlugTestClient : public TestClient {
 public:
  static constexpr int32_t kHuge = 43;  // 0 to 1e300 "dB": value texts of any length

  PlugTestClient() { extraParameters = kHuge - client::testing::kTestParamCount; }

  Vec<client::Parameter*> buildParameters() override {
    Vec<client::Parameter*> p = TestClient::buildParameters();
    p.push(createObject<client::LinearFloatParameter>(kHuge, "Huge", "dB", 0.0, 1e300, 0.0));
    return p;
  }

  void processAudio(int32_t inputCount, const float* const* inputs, int32_t outputCount, float* const* outputs,
                    int32_t frames, client::TimeInfo time) override {
    if (recordCalls) TestClient::processAudio(inputCount, inputs, outputCount, outputs, frames, time);
    const double levelDb = parameter(client::testing::kLevel)->asFloat()->audioValue();
    const float gain = float(0.5 * std::pow(10.0, levelDb / 20.0));
    for (int32_t c = 0; c < outputCount; ++c)
      for (int32_t i = 0; i < frames; ++i) outputs[c][i] = (c < inputCount ? inputs[c][i] : 0.0f) * gain;
  }

  bool recordCalls = false;  // the shared library renders for as long as the host likes
};

}  // namespace vexel::flp::testing
