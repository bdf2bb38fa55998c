// The `Model` class: one structural model record built incrementally from Python.
#pragma once

#include <optional>
#include <vector>

#include "brq_model/model.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// Next ids, one sequence per kind; each advances only when a record is appended.
struct IdCounters {
  brq_model::Id node = 1;
  brq_model::Id section = 1;  // shared by every section kind
  brq_model::Id material = 1;
  brq_model::Id bar = 1;
  brq_model::Id cable_element = 1;
  brq_model::Id load_case = 1;  // shared with the wind load cases
};

struct PyModel {
  brq_model::Model model;
  IdCounters next;
};

using ModelBox = Box<PyModel>;

ClassDef& model_class();

// Refuses a support angle that contradicts the angle of an earlier support of the same node
// (a node has a single support frame); absent angles count as 0 and never conflict.
// Throws std::runtime_error "node {}: conflicting support rot_alpha ({} vs {}); ...".
void reject_conflicting_rot_alpha(const std::vector<brq_model::Support>& supports,
                                  brq_model::Id node, std::optional<double> rot_alpha);

}  // namespace brasquel
