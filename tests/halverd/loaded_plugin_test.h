#pragma once
// A test fixture holding the real plug-in library, created through its entry on the
// host simulator, as the editor's end-to-end tests drive it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flsim/plug.h"
#include "flsim/simhost.h"
#include "vexel/core/platform.h"
#include "vexel/flp/types.h"

namespace halverd {

class LoadedPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library = vexel::platform::openLibrary(HALVERD_PLUGIN_PATH);
    ASSERT_NE(library, nullptr) << HALVERD_PLUGIN_PATH;
    auto entry = reinterpret_cast<flsim::CreateEntry>(vexel::platform::librarySymbol(library, "CreatePlugInstance"));
    ASSERT_NE(entry, nullptr);
    std::vector<std::string> faults;
    plug = flsim::Plug::create(entry, host.object(), flsim::SimHost::kTag, faults);
    ASSERT_TRUE(plug);
  }
  void TearDown() override {
    if (plug) plug.destroy();
    if (library) vexel::platform::closeLibrary(library);
  }

  void close() { plug.dispatch(vexel::flp::kMsgShowEditor, 0, 0); }
  // The parameter's value as the host reads it (a float in the exchange's bits).
  float value(int32_t index) {
    const int32_t bits = plug.exchangeParameter(index, 0, vexel::flp::kExchangeGet);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  bool hostToldOf(int32_t index) {
    for (const auto& [i, bits] : host.parameterNotices())
      if (i == index) return true;
    return false;
  }

  flsim::SimHost host;
  flsim::Plug plug;
  vexel::platform::Library* library = nullptr;
};

}  // namespace halverd
