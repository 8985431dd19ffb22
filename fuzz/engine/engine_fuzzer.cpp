// The plug-in as a host may drive it: whatever the sample rate (0 to 2 MHz), block size,
// parameter values (NaN and infinities included), state blobs, order of host calls and
// input audio (NaN, infinities, denormals, huge values), nothing is fatal and every
// output sample is finite and within kCeiling times the largest input so far (at least
// 1). The one exception is audio the plug-in passes through untouched, outside the
// supported formats or while bypassed: it is the host's own input, bit for bit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flsim/plug.h"
#include "fuzz_input.h"
#include "flsim/simhost.h"
#include "halverd/halverd_param.h"
#include "vexel/flp/entry.h"
#include "vexel/flp/types.h"

using namespace vexel::flp;

extern "C" TFruityPlug* CreatePlugInstance(TFruityPlugHost* host, intptr_t hostTag);

using fuzz::Input;

namespace {

constexpr float kCeiling = 1e4f;

// A sample or plain value: ordinary levels most of the time, then the awkward ones.
float pickFloat(Input& in) {
  static const float kAwkward[] = {NAN, INFINITY, -INFINITY, 1e-40f, -1e-45f, 2e38f, -3.4e38f, 1e6f, 0.0f, -0.0f};
  const uint8_t kind = in.byte();
  if (kind < 160) return float(int8_t(in.byte())) / 64.0f;
  if (kind < 220) return kAwkward[in.byte() % (sizeof kAwkward / sizeof kAwkward[0])];
  return std::bit_cast<float>(in.u32());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  flsim::SimHost host(in.byte() & 1 ? 0x14000000 : 0x13000000);
  std::vector<std::string> faults;
  flsim::Plug plug = flsim::Plug::create(&CreatePlugInstance, host.object(), flsim::SimHost::kTag, faults);
  if (!plug) std::abort();
  TFruityPlug* object = plug.object();

  float loudest = 1.0f;  // the largest finite input magnitude so far, at least 1
  std::vector<float> input, output;
  for (int op = 0; op < 48 && !in.empty(); ++op) {
    switch (in.byte() % 10) {
      case 0:
        plug.dispatch(kMsgSampleRate, 0, intptr_t(in.u32() % 2000001u));
        break;
      case 1: {
        const uint8_t kind = in.byte();
        const intptr_t frames = kind < 200 ? intptr_t(in.byte()) * 8 : intptr_t(int32_t(in.u32()));
        plug.dispatch(kMsgBlockSize, 0, frames);
        break;
      }
      case 2: {
        const int32_t index = int32_t(in.byte() % (halverd::kParamCount + 4)) - 2;
        const uint8_t flags = in.byte();
        const int32_t value = flags & 0x20 ? int32_t(in.u32()) : std::bit_cast<int32_t>(pickFloat(in));
        plug.exchangeParameter(index, value, flags & (kExchangeSet | kExchangeGet | kExchangeFromController));
        break;
      }
      case 3: {  // a saved state with some bytes changed, or bytes from nowhere
        flsim::MemoryStream saved;
        plug.transferState(saved.object(), true);
        std::vector<uint8_t> blob = saved.bytes;
        if (in.byte() & 1 || blob.empty()) {
          blob = in.bytes(in.byte() * size_t(2));
        } else {
          for (int n = in.byte() % 8; n > 0; --n) blob[in.byte() % blob.size()] = in.byte();
        }
        flsim::MemoryStream stream(std::move(blob));
        plug.transferState(stream.object(), false);
        break;
      }
      case 4:
      case 5: {
        const uint8_t kind = in.byte();
        const int32_t frames = kind < 240 ? int32_t(in.byte()) * 9 + (kind & 7) : int32_t(in.u32() % 20000u) - 4;
        const size_t samples = frames > 0 ? size_t(frames) * 2 : 2;
        input.assign(samples, 0.0f);
        const float level = pickFloat(in);
        const uint8_t pattern = in.byte();
        for (size_t i = 0; i < samples; ++i) {
          input[i] = (pattern & 1) && i % 7 == 0 && !in.empty() ? pickFloat(in) : level * float(int(i % 61) - 30) / 31.0f;
          if (std::isfinite(input[i]) && std::fabs(input[i]) > loudest) loudest = std::fabs(input[i]);
        }
        output.assign(samples, 0.0f);
        plug.renderEffect(input.data(), output.data(), frames);
        const float ceiling = kCeiling * (loudest < 1e6f ? loudest : 1e6f);
        for (size_t i = 0; i < size_t(frames > 0 ? frames * 2 : 0); ++i) {
          const bool passed = std::memcmp(&output[i], &input[i], 4) == 0;
          if (!passed && !(std::fabs(output[i]) <= ceiling)) std::abort();
        }
        break;
      }
      case 6: {
        plug.handleEvent(kEventTempo, std::bit_cast<int32_t>(pickFloat(in)));
        break;
      }
      case 7: {
        const uint8_t which = in.byte() % 5;
        const uintptr_t codes[] = {kMsgProcessStart, kMsgSelectPreset, kMsgEnabled, kMsgPlaying, kMsgTimeScale};
        plug.dispatch(codes[which], intptr_t(int32_t(in.u32())), intptr_t(int32_t(in.u32())));
        break;
      }
      case 8: {
        const int64_t bits = int64_t(in.u32()) | int64_t(in.u32()) << 32;
        std::memcpy(&host.timeAnswer[0], &bits, 8);
        plug.dispatch(kMsgHostTime, 0, 0);
        break;
      }
      case 9: {  // the generator entry an effect does not have: silence
        int32_t frames = int32_t(in.byte());
        output.assign(size_t(frames) * 2 + 2, 1.0f);
        object->methods->renderGenerator(object, output.data(), &frames);
        for (int32_t i = 0; i < frames * 2; ++i)
          if (output[size_t(i)] != 0.0f) std::abort();
        break;
      }
    }
  }
  plug.destroy();
  if (!plug.fpFaults.empty() || !faults.empty() || !host.faults().empty()) std::abort();
  return 0;
}
