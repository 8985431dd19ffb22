#pragma once
// The validator: scenarios that drive a plug-in library the way the host does and
// check what comes back.
#include <set>
#include <string>
#include <vector>

#include "flsim/plug.h"

namespace flsim {

class Report {
 public:
  // Counts every check; prints each finding once per scenario, however many instances
  // of the scenario repeat it.
  void check(bool ok, const std::string& what);
  // A check that cannot run here, named with the reason; counted apart from the checks.
  void skip(const std::string& what, const std::string& reason);
  // Prefixes every following line with the scenario's name.
  void begin(const std::string& scenario) {
    scenario_ = scenario;
    printed_.clear();
  }
  int failures() const { return failures_; }
  int checks() const { return checks_; }
  int skipped() const { return skipped_; }

 private:
  std::string scenario_;
  std::set<std::string> printed_;
  int failures_ = 0;
  int checks_ = 0;
  int skipped_ = 0;
};

struct Scenario {
  const char* name;
  void (*run)(CreateEntry entry, Report& report);
};

const std::vector<Scenario>& scenarios();

}  // namespace flsim
