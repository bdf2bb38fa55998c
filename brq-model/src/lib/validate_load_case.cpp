// Validation of the loads of one load case.
#include <variant>

#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"

namespace brq_model {
namespace {

bool in_unit_interval(double x) { return x >= 0.0 && x <= 1.0; }  // NaN fails

class LoadChecker {
 public:
  LoadChecker(const Model& model, const Index& index, const LoadCase& load_case)
      : model_(model), index_(index), case_id_(load_case.id) {}

  void operator()(const load::NodalForce& f) const {
    require_node(f.node);
    // Components whose degrees of freedom the option blocks at every node.
    struct Inactive {
      std::size_t component;
      const char* dof;
    };
    static constexpr Inactive kPlane[] = {{2, "dz"}, {3, "rx"}, {4, "ry"}};
    static constexpr Inactive kGrill[] = {{0, "dx"}, {1, "dy"}, {5, "rz"}};
    const auto check = [&](const auto& inactive) {
      for (const Inactive& i : inactive) {
        if (f.values[i.component] != 0.0)
          throw ModelError::unsupported(fmt("nodal force on node {} (case {}) has a non-zero {} component ({}), which "
                                            "is inactive under {}",
                                            f.node, case_id_, i.dof, f.values[i.component], option_name(model_.option)));
      }
    };
    if (model_.option == AnalysisOption::Plane) check(kPlane);
    if (model_.option == AnalysisOption::Grill) check(kGrill);
  }
  void operator()(const load::BarUniform& l) const { require_bar(l.bar); }
  void operator()(const load::BarParabolic& l) const { require_bar(l.bar); }
  void operator()(const load::ImposedStrain& l) const { require_bar(l.bar); }
  void operator()(const load::ImposedStrainParabolic& l) const { require_bar(l.bar); }
  void operator()(const load::BarLinear& l) const {
    require_bar(l.bar);
    if (!segment_ok(l.x1, l.x2))
      throw ModelError::unsupported(
          fmt("bar_linear on bar {} needs 0 ≤ x1 ≤ x2 ≤ 1 (got x1={}, x2={})", l.bar, l.x1, l.x2));
  }
  void operator()(const load::ImposedStrainLinear& l) const {
    require_bar(l.bar);
    if (!segment_ok(l.x1, l.x2))
      throw ModelError::unsupported(
          fmt("imposed_strain_linear on bar {} needs 0 ≤ x1 ≤ x2 ≤ 1 (got x1={}, x2={})", l.bar, l.x1, l.x2));
  }
  void operator()(const load::Dislocation& l) const { check_dislocation(l.bar, l.at); }
  void operator()(const load::ShearDislocation& l) const { check_dislocation(l.bar, l.at); }
  void operator()(const load::BarConcentrated& l) const {
    require_bar(l.bar);
    if (!in_unit_interval(l.at))
      throw ModelError::unsupported(fmt("bar_concentrated 'at'={} on bar {} must be in [0,1]", l.at, l.bar));
  }
  void operator()(const load::SupportDisp& l) const { require_node(l.node); }
  void operator()(const load::Thermal& l) const {
    const std::size_t bar_pos = require_bar(l.bar);
    if (l.dt == 0.0 && l.gy == 0.0 && l.gz == 0.0) return;
    // at(): an index built from another model must not read past this model's records.
    const Id material = model_.bars.at(bar_pos).material;
    const auto m = index_.materials.find(material);
    if (m == index_.materials.end() || !model_.materials.at(m->second).alpha_temp)
      throw ModelError::unsupported(fmt("thermal load on bar {} but material {} has no alpha_temp", l.bar, material));
  }
  void operator()(const load::SelfWeight&) const {}

 private:
  static bool segment_ok(double x1, double x2) { return in_unit_interval(x1) && in_unit_interval(x2) && x1 <= x2; }

  void require_node(Id node) const {
    if (!index_.nodes.contains(node)) throw ModelError::load_case_missing_node(case_id_, node);
  }
  std::size_t require_bar(Id bar) const {
    const auto it = index_.bars.find(bar);
    if (it == index_.bars.end()) throw ModelError::load_case_missing_bar(case_id_, bar);
    return it->second;
  }
  void check_dislocation(Id bar, double at) const {
    require_bar(bar);
    if (!in_unit_interval(at))
      throw ModelError::unsupported(fmt("dislocation 'at'={} on bar {} must be in [0,1]", at, bar));
  }

  const Model& model_;
  const Index& index_;
  Id case_id_;
};

}  // namespace

void validate_load_case(const Model& model, const Index& index, const LoadCase& load_case) {
  const LoadChecker checker(model, index, load_case);
  for (const Load& load : load_case.loads) std::visit(checker, load);
}

}  // namespace brq_model
