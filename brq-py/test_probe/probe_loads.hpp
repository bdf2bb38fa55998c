// Plain Python data of a model's load cases, for the test companion module.
#pragma once

#include "brq_model/model.hpp"
#include "brq_py/ref.hpp"

namespace probe {

// [{"id", "name", "loads": [{"kind": "NodalForce", <fields>...}, ...]}, ...]
brasquel::Ref load_cases_record(const brq_model::Model& model);

}  // namespace probe
