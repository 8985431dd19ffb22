#include "bank_writer.h"

#include <cstdio>
#include <cstring>

#include "halverd/halverd_param.h"
#include "halverd/main_parameters.h"
#include "programs.h"
#include "vexel/client/params.h"
#include "vexel/core/object.h"

namespace halverd::bank {
namespace {

using vexel::client::Parameter;
using vexel::client::ParameterKind;

void put4(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}
void putBE(std::vector<uint8_t>& out, uint32_t x) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(x >> shift));
}
void putFloatBE(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  putBE(out, bits);
}

// A switch or an enumeration by its value, through the parameter's own mapping.
double normalizedForValue(const Parameter& p, double value) {
  Parameter& param = const_cast<Parameter&>(p);
  if (p.kind() == ParameterKind::Bool) return value >= 0.5 ? 1.0 : 0.0;
  return param.asInteger()->toNormalized(int32_t(value));
}

}  // namespace

std::vector<uint8_t> buildFactoryBank() {
  vexel::Vec<Parameter*> params = buildHalverdParameters();
  std::vector<uint8_t> out;
  put4(out, "CcnK");
  putBE(out, 0);
  put4(out, "FxBk");
  putBE(out, 1);
  put4(out, "@s22");
  putBE(out, 1);
  putBE(out, uint32_t(programCount()));
  out.insert(out.end(), 128, 0);
  for (int32_t pi = 0; pi < programCount(); ++pi) {
    const Program& program = programs()[pi];
    float values[kParamCount];
    for (int32_t k = 0; k < kParamCount; ++k) values[k] = float(params[size_t(k)]->getNormalizedDefault());
    if (program.delaySyncFree) values[kDelaySync] = float(normalizedForValue(*params[kDelaySync], 0));
    for (int32_t s = 0; s < program.settingCount; ++s) {
      const Setting& setting = program.settings[s];
      values[setting.parameter] = setting.kind == Setting::kNormalized
                                      ? float(setting.amount)
                                      : float(normalizedForValue(*params[size_t(setting.parameter)], setting.amount));
    }
    put4(out, "CcnK");
    putBE(out, 0);
    put4(out, "FxCk");
    putBE(out, 1);
    put4(out, "@s22");
    putBE(out, 1);
    putBE(out, uint32_t(kParamCount));
    char name[28] = {};
    std::strncpy(name, program.name, sizeof(name) - 1);
    out.insert(out.end(), name, name + sizeof(name));
    for (float v : values) putFloatBE(out, v);
  }
  for (Parameter* p : params) vexel::destroyObject(p);
  return out;
}

std::vector<char> formatAsInclude(const std::vector<uint8_t>& bank) {
  const char* header = "// Written by tools/make-factory-bank; do not edit.\n";
  std::vector<char> text(header, header + std::strlen(header));
  for (size_t i = 0; i < bank.size(); ++i) {
    char item[8];
    int n = std::snprintf(item, sizeof(item), "%u,%c", unsigned(bank[i]), (i % 16 == 15 || i + 1 == bank.size()) ? '\n' : ' ');
    text.insert(text.end(), item, item + n);
  }
  return text;
}

}  // namespace halverd::bank
