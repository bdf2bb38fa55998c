// The influence builders of `Model`: a line over a list of load nodes, a surface over a
// rectangular grid of deck nodes and one over scattered deck nodes. Each converts, builds the
// effect, makes one engine call and wraps the answer; the model is only read.
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/influence/influence_surface.hpp"
#include "brq_analysis/scatter/scattered_surface.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/influence.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

using brq_analysis::AnalysisError;

std::vector<std::vector<std::uint64_t>> node_grid(PyObject* object) { return convert::list(object, load_node_list); }

Ref influence_line(const PyModel& self, const std::string& kind, const std::vector<std::uint64_t>& load_nodes,
                   std::uint64_t load_comp, std::optional<std::int64_t> node, std::uint64_t comp,
                   std::optional<std::int64_t> bar, double xi, const std::string& force_comp) {
  const auto effect = effect_from_args("influence_line", kind, node, comp, bar, xi, force_comp);
  return influence_line_object(engine_call<AnalysisError>("influence line failed: ", [&] {
    return brq_analysis::influence_line(self.model, effect, load_nodes, load_comp);
  }));
}
constexpr Method kInfluenceLine{
    Sig{"influence_line", str("kind"), arg("load_nodes", load_node_list), u64("load_comp", 2), opt_i64("node"),
        u64("comp", 2), opt_i64("bar"), f64("xi", 1.0), str("force_comp", "my")},
    &influence_line,
    "Influence line of a \"reaction\" or \"displacement\" (`node`, `comp`) or a \"bar_force\" (`bar`,\n"
    "`xi`, `force_comp`) for a unit force in direction `load_comp` at each of `load_nodes`, listed\n"
    "along increasing global X. Returns `InfluenceLine`."};

Ref influence_surface(const PyModel& self, const std::string& kind,
                      const std::vector<std::vector<std::uint64_t>>& grid, std::uint64_t load_comp,
                      std::optional<std::int64_t> node, std::uint64_t comp, std::optional<std::int64_t> bar,
                      double xi, const std::string& force_comp) {
  const auto effect = effect_from_args("influence_surface", kind, node, comp, bar, xi, force_comp);
  return make_instance(influence_surface_class(), engine_call<AnalysisError>("influence surface failed: ", [&] {
                         return brq_analysis::influence_surface(self.model, effect, grid, load_comp);
                       }));
}
constexpr Method kInfluenceSurface{
    Sig{"influence_surface", str("kind"), arg("node_grid", node_grid), u64("load_comp", 2), opt_i64("node"),
        u64("comp", 2), opt_i64("bar"), f64("xi", 1.0), str("force_comp", "my")},
    &influence_surface,
    "Influence surface over a rectangular grid of deck nodes: rows transverse (ascending Y),\n"
    "columns longitudinal (ascending X). Effect arguments as `influence_line`. Returns\n"
    "`InfluenceSurface`."};

Ref scattered_influence_surface(const PyModel& self, const std::string& kind,
                                const std::vector<std::uint64_t>& node_ids, std::uint64_t load_comp,
                                std::optional<std::int64_t> node, std::uint64_t comp,
                                std::optional<std::int64_t> bar, double xi, const std::string& force_comp) {
  const auto effect = effect_from_args("scattered_influence_surface", kind, node, comp, bar, xi, force_comp);
  try {
    return make_instance(scattered_influence_surface_class(),
                         brq_analysis::scatter::scattered_influence_surface(self.model, effect, node_ids, load_comp));
  } catch (const AnalysisError& error) {
    throw verr(error);
  }
}
constexpr Method kScatteredInfluenceSurface{
    Sig{"scattered_influence_surface", str("kind"), arg("node_ids", load_node_list), u64("load_comp", 2),
        opt_i64("node"), u64("comp", 2), opt_i64("bar"), f64("xi", 1.0), str("force_comp", "my")},
    &scattered_influence_surface,
    "Influence surface over deck nodes of any layout, interpolated on a Delaunay triangulation of\n"
    "their plan positions. Effect arguments as `influence_line`. Returns\n"
    "`ScatteredInfluenceSurface`."};

}  // namespace

std::vector<PyMethodDef> model_influence_methods() {
  return {reader<PyModel, kInfluenceLine>(), reader<PyModel, kInfluenceSurface>(),
          reader<PyModel, kScatteredInfluenceSurface>()};
}

}  // namespace brasquel
