// The staging-state parts an increment reads, held by value for the staging tests.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "brq_analysis/phasing/increment_context.hpp"

namespace phasing_fixtures {

using brq_model::Id;

struct ViewParts {
  std::set<Id> bars;
  std::set<Id> supports;
  std::map<Id, brq_model::Support> support_overrides;
  std::vector<brq_analysis::phasing::HingeEntry> hinges;
  std::map<Id, Id> section_overrides;
  std::map<Id, double> cables;

  brq_analysis::phasing::ActiveView view() const {
    return {bars, supports, support_overrides, hinges, section_overrides, cables};
  }
};

}  // namespace phasing_fixtures
