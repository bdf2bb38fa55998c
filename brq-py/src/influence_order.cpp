// The order check of influence lines: positions along the line must run with global X. The scan
// runs once, when the held line is made.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "brq_model/number_text.hpp"
#include "brq_py/convert.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/influence.hpp"

namespace brasquel {

std::vector<std::uint64_t> load_node_list(PyObject* object) {
  return convert::list(object, [](PyObject* item) { return static_cast<std::uint64_t>(convert::i64(item)); });
}

PyInfluenceLine::PyInfluenceLine(brq_analysis::InfluenceLine line) : brq_analysis::InfluenceLine(std::move(line)) {
  for (std::size_t k = 1; k < x.size(); ++k) {
    if (!(x[k] >= x[k - 1])) {  // a decrease, or a NaN on either side
      first_decrease = k;
      return;
    }
  }
}

void require_increasing_x(const PyInfluenceLine& line) {
  const std::vector<double>& x = line.x;
  const auto node = [&](std::size_t k) { return static_cast<std::int64_t>(line.load_nodes.at(k)); };
  if (const std::size_t k = line.first_decrease; k != 0) {
    throw TextError(brq_model::fmt(
        "influence line abscissae must not decrease: load node {} at x = {} follows load node {} at x = {}; "
        "list the load nodes along increasing global X",
        node(k), x[k], node(k - 1), x[k - 1]));
  }
  if (x.size() >= 2 && x.back() == x.front()) {
    throw TextError(brq_model::fmt("influence line spans no length along global X (its {} load nodes all lie at x = {})",
                                   x.size(), x.front()));
  }
}

}  // namespace brasquel
