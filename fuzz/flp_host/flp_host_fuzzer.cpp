// Everything the host passes is outside input: a sequence of host calls with arbitrary
// codes, indices, values, frame counts, state blobs and stream faults must leave the
// plug-in with finite output, values within their ranges and a well-formed state blob.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flsim/plug.h"
#include "fuzz_input.h"
#include "flsim/simhost.h"
#include "vexel/flp/client.h"
#include "vexel/flp/test_plug.h"

using namespace vexel;
using namespace vexel::flp;
using fuzz::Input;

namespace {

// Copies the bits instead of converting the number, so that NaN, infinities and denormals can all
// come out of the input.
float floatOf(int32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void checkParameters(const client::Client& client) {
  for (size_t i = 0; i < client.parameterCount(); ++i) {
    const client::Parameter* p = client.parameter(i);
    const double n = p->getNormalized();
    if (!(n >= 0.0 && n <= 1.0)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  flsim::SimHost host(in.byte() & 1 ? 0x14000000 : 0x13000000);
  auto* client = client::createClient<testing::PlugTestClient>();
  flsim::Plug plug(FLPCLient::create(host.object(), flsim::SimHost::kTag, client));
  if (!plug) std::abort();

  std::vector<float> input, output;
  char text[kNameTextBufferSize];
  for (int op = 0; op < 64 && !in.empty(); ++op) {
    switch (in.byte() % 9) {
      case 0: {
        const uintptr_t code = in.byte() % 60;
        intptr_t index = in.i32(), value = in.i32();
        int32_t limits[4], pair[2];
        // This message carries addresses in index and value, so arbitrary integers won't do. Two
        // bits choose separately between a real array and null: which = 1 passes limits with a
        // null value.
        if (code == kMsgEditorSizeLimits) {
          const uint8_t which = in.byte();
          index = which & 1 ? reinterpret_cast<intptr_t>(limits) : 0;
          value = which & 2 ? reinterpret_cast<intptr_t>(pair) : 0;
        }
        if (code == kMsgHostTime) {
          // The low word goes through uint32_t first. Widened as a signed number, a low word with
          // its top bit set would fill the upper half with ones.
          const int64_t bits = int64_t(uint32_t(in.i32())) | int64_t(in.i32()) << 32;
          std::memcpy(&host.timeAnswer[0], &bits, 8);
        }
        plug.dispatch(code, index, value);
        break;
      }
      case 1: {
        const int32_t index = int32_t(in.byte()) - 4, value = in.i32(), flags = in.byte();
        plug.exchangeParameter(index, value, flags);
        break;
      }
      case 2:
        plug.getNameText(int8_t(in.byte()), int8_t(in.byte()), text);
        // Whatever the section and index, negative ones included, the name must end with a zero
        // inside the buffer.
        if (!std::memchr(text, 0, sizeof text)) std::abort();
        break;
      case 3: {
        // Twelve bits less 64 give -64 to 4031 frames, so zero and negative counts occur as well:
        // bytes 0x04 and 0x00 make 64 - 64 = 0.
        const int32_t frames = int32_t(uint32_t(in.byte()) << 4 | in.byte() >> 4) - 64;
        // Keeps one stereo frame even for a count of zero or less, so that both pointers refer to
        // real storage.
        const size_t samples = frames > 0 ? size_t(frames) * 2 : 2;
        input.assign(samples, 0.0f);
        for (size_t i = 0; i < samples; ++i) input[i] = float(int(i % 61) - 30) / 31.0f;
        output.assign(samples, 0.0f);
        plug.renderEffect(input.data(), output.data(), frames);
        for (float x : output)
          if (!std::isfinite(x)) std::abort();
        break;
      }
      case 4: {
        flsim::MemoryStream stream(in.bytes(size_t(in.byte()) * 2));
        const uint8_t fault = in.byte();
        // The two faults share bits of one byte: 0x41 sets readLimit to 32 and failReadCall to 2.
        if (fault & 1) stream.readLimit = fault >> 1;
        stream.failReadCall = (fault >> 5) % 3;
        plug.transferState(stream.object(), false);
        break;
      }
      case 5: {
        flsim::MemoryStream stream;
        plug.transferState(stream.object(), true);
        // A saved state has a fixed size, 32 bytes plus 4 per parameter, whatever calls came
        // before: 10 parameters make 72 bytes.
        if (stream.bytes.size() != 8 + 24 + 4 * client->parameterCount()) std::abort();
        break;
      }
      case 6:
        plug.handleEvent(in.i32(), in.i32());
        break;
      case 7:
        plug.receiveMidi(in.i32());
        break;
      case 8: {
        const FLVoiceParams params{0, floatOf(in.i32()), floatOf(in.i32())};
        TFruityPlug* p = plug.object();
        // The result of triggerVoice goes straight to releaseVoice, so no voice handle outlives
        // this step.
        p->methods->releaseVoice(p, p->methods->triggerVoice(p, &params, 1));
        break;
      }
    }
  }
  // Reads the client while the plug-in still exists, hence before destroy().
  checkParameters(*client);
  plug.destroy();
  // Checked after destroy(), so that faults recorded during teardown count too.
  if (!plug.fpFaults.empty() || !host.faults().empty()) std::abort();
  return 0;
}
