#pragma once
// Everything the plug-in says to the FL Studio host: the client's IHostCommand view
// and the wrapper's own notices, MIDI and time query.
#include <cmath>
#include <cstdint>

#include "vexel/client/client.h"
#include "vexel/flp/types.h"

namespace vexel::flp {

class FLHostCommand final : public client::IHostCommand {
 public:
  FLHostCommand(TFruityPlugHost* host, intptr_t hostTag) : host_(host), hostTag_(hostTag), timeBuffer_{NAN, NAN} {}
  virtual ~FLHostCommand() = default;

  void beginParamEdit(int32_t) override {}
  void paramAutomate(int32_t index, float normalized) override;
  void endParamEdit(int32_t) override {}
  // The host cannot be asked to resize the editor.
  bool requestResize(int32_t, int32_t) override { return false; }
  bool notifyResized() override;
  client::DAW getDAW() override { return client::DAW::FLStudio; }
  client::PluginFormat getPluginFormat() override { return client::PluginFormat::FLStudio; }

  void announcePresetCount(int32_t count) { send(kHostPresetCount, 0, count); }
  void requestMidiInput() { send(kHostWantMidiInput, 0, 1); }
  void reportLatency(int32_t samples) { send(kHostLatency, 0, samples); }
  void sendOpeningNotice() { send(kHostOpeningNotice, 0, 0); }
  void enableMidiOutput() { send(kHostEnableMidiOutput, 0, 0); }
  void sendMidiToHost(uint32_t packed);
  // Both outputs are 0 when the host ignores the query.
  void queryHostTime(double& first, double& second);

  uint32_t hostVersion() const { return host_->version; }

 private:
  intptr_t send(int32_t opcode, intptr_t index, intptr_t value);

  TFruityPlugHost* host_;
  intptr_t hostTag_;
  double timeBuffer_[2];  // the host writes its answer to the time query here
};

// Debug text for an attached debugger, cut to 255 characters.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vexel::flp
