/*
 * The constructor builds a client, lets the test adjust it, initializes it and hands it to the
 * binding; the destructor destroys the plug-in and then reports any fault recorded on the way.
 * Tests render, save and load in between, after checking that plug is set.
 */
#pragma once
// A wrapper around a test client, created through the binding and driven through its
// method table by the simulator's host, as the host would.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "flsim/plug.h"
#include "flsim/simhost.h"
#include "vexel/flp/client.h"
#include "vexel/flp/test_plug.h"

namespace vexel::flp::testing {

struct Wrapped {
  explicit Wrapped(const std::function<void(PlugTestClient&)>& configure = nullptr, uint32_t hostVersion = 0x14000000)
      : host(hostVersion) {
    client = createObject<PlugTestClient>();
    client->recordCalls = true;
    // Runs before initialize and create, so the test's settings are in place for both.
    if (configure) configure(*client);
    client->initialize();
    plug = flsim::Plug(FLPCLient::create(host.object(), flsim::SimHost::kTag, client));
    // After a refused creation both plug and client are empty.
    if (!plug) client = nullptr;
  }
  ~Wrapped() {
    // Destroyed before the checks, so faults during destruction count too. The front() calls run
    // only when a check fails.
    if (plug) plug.destroy();
    EXPECT_TRUE(plug.fpFaults.empty()) << plug.fpFaults.front();
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
  }
  Wrapped(const Wrapped&) = delete;
  Wrapped& operator=(const Wrapped&) = delete;

  std::vector<float> render(const std::vector<float>& input, int32_t frames) {
    std::vector<float> out(input.size(), 0.0f);
    plug.renderEffect(input.data(), out.data(), frames);
    return out;
  }
  std::vector<uint8_t> save() {
    flsim::MemoryStream stream;
    plug.transferState(stream.object(), true);
    return stream.bytes;
  }
  void load(std::vector<uint8_t> blob) {
    flsim::MemoryStream stream(std::move(blob));
    plug.transferState(stream.object(), false);
  }

  // Declared before plug and therefore destructed after it.
  flsim::SimHost host;
  flsim::Plug plug;
  PlugTestClient* client = nullptr;  // owned by the wrapper
};

inline std::vector<float> ramp(int32_t frames) {
  std::vector<float> s(size_t(frames) * 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = float(i % 97) / 97.0f - 0.5f;
  return s;
}

}  // namespace vexel::flp::testing
