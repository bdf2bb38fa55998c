// The influence surfaces, the node-id lists the influence builders take, and the order check
// that every query reading positions along an influence line runs first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& influence_surface_class();            // holds a brq_analysis::InfluenceSurface
ClassDef& scattered_influence_surface_class();  // holds a brq_analysis::scatter::ScatteredInfluenceSurface

// Signed node ids; the engine numbers load nodes unsigned, so the ids pass bit for bit and are
// checked there.
std::vector<std::uint64_t> load_node_list(PyObject* object);

// The line a Python `InfluenceLine` holds. It never changes once made, so its abscissae are
// scanned for order once, here, and each position query reads the verdict.
struct PyInfluenceLine : brq_analysis::InfluenceLine {
  explicit PyInfluenceLine(brq_analysis::InfluenceLine line);
  std::size_t first_decrease = 0;  // the first k with x[k] < x[k - 1] or a NaN there; 0: none
};

// Throws TextError (ValueError) when the abscissae decrease or are NaN, or when two or more load
// nodes all lie at one X: the queries that read positions take the line as a deck line listed
// along increasing global X. Lines of zero or one point pass.
void require_increasing_x(const PyInfluenceLine& line);

// A new Python `InfluenceLine` holding `line`.
Ref influence_line_object(brq_analysis::InfluenceLine line);

}  // namespace brasquel
