#pragma once
// The validator: scenarios that drive a plug-in library the way the host does and
// check what comes back.
#include <string>
#include <vector>

#include "flsim/plug.h"

namespace flsim {

class Report {
 public:
  void check(bool ok, const std::string& what);
  // Prefixes every following line with the scenario's name.
  void begin(const std::string& scenario) { scenario_ = scenario; }
  int failures() const { return failures_; }
  int checks() const { return checks_; }

 private:
  std::string scenario_;
  int failures_ = 0;
  int checks_ = 0;
};

struct Scenario {
  const char* name;
  void (*run)(CreateEntry entry, Report& report);
};

const std::vector<Scenario>& scenarios();

}  // namespace flsim
