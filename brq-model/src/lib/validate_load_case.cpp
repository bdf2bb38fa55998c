// Validation of the loads of one load case.
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"

namespace brq_model {
namespace {

bool in_unit_interval(double x) { return x >= 0.0 && x <= 1.0; }  // NaN fails

// The names of a load's values in messages, as the LoadCase methods call them.
constexpr const char* kNodalNames[6] = {"fx", "fy", "fz", "mx", "my", "mz"};
constexpr const char* kForceNames[3] = {"fx", "fy", "fz"};
constexpr const char* kDensityNames[3] = {"wx", "wy", "wz"};
constexpr const char* kDispNames[6] = {"dx", "dy", "dz", "rx", "ry", "rz"};
constexpr const char* kGravityNames[3] = {"gx", "gy", "gz"};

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
    require_finite({"nodal_force", "node", f.node}, "", f.values, kNodalNames);
  }
  void operator()(const load::BarUniform& l) const {
    require_bar(l.bar);
    require_finite({"bar_uniform", "bar", l.bar}, "", l.w, kDensityNames);
  }
  void operator()(const load::BarParabolic& l) const {
    require_bar(l.bar);
    const Target target{"bar_parabolic", "bar", l.bar};
    require_finite(target, "0", l.w0, kDensityNames);
    require_finite(target, "m", l.wmid, kDensityNames);
    require_finite(target, "1", l.w1, kDensityNames);
  }
  void operator()(const load::ImposedStrain& l) const {
    require_bar(l.bar);
    const double values[4] = {l.eps_x, l.kappa_x, l.kappa_y, l.kappa_z};
    static constexpr const char* kNames[4] = {"eps_x", "kappa_x", "kappa_y", "kappa_z"};
    require_finite({"imposed_strain", "bar", l.bar}, "", values, kNames);
  }
  void operator()(const load::ImposedStrainParabolic& l) const {
    require_bar(l.bar);
    const Target target{"imposed_strain_parabolic", "bar", l.bar};
    require_finite_entries(target, "e0", l.e0);
    require_finite_entries(target, "emid", l.emid);
    require_finite_entries(target, "e1", l.e1);
  }
  void operator()(const load::BarLinear& l) const {
    require_bar(l.bar);
    if (!segment_ok(l.x1, l.x2))
      throw ModelError::unsupported(
          fmt("bar_linear on bar {} needs 0 ≤ x1 ≤ x2 ≤ 1 (got x1={}, x2={})", l.bar, l.x1, l.x2));
    if (l.x1 == l.x2) return;  // an empty segment carries nothing
    const Target target{"bar_linear", "bar", l.bar};
    require_finite(target, "1", l.w1, kDensityNames);
    require_finite(target, "2", l.w2, kDensityNames);
  }
  void operator()(const load::ImposedStrainLinear& l) const {
    require_bar(l.bar);
    if (!segment_ok(l.x1, l.x2))
      throw ModelError::unsupported(
          fmt("imposed_strain_linear on bar {} needs 0 ≤ x1 ≤ x2 ≤ 1 (got x1={}, x2={})", l.bar, l.x1, l.x2));
    if (l.x1 == l.x2) return;
    const Target target{"imposed_strain_linear", "bar", l.bar};
    require_finite_entries(target, "e1", l.e1);
    require_finite_entries(target, "e2", l.e2);
  }
  void operator()(const load::Dislocation& l) const {
    check_dislocation(l.bar, l.at);
    require_finite_entries({"dislocation", "bar", l.bar}, "jump", l.jump);
  }
  void operator()(const load::ShearDislocation& l) const {
    check_dislocation(l.bar, l.at);
    const double values[2] = {l.vy, l.vz};
    static constexpr const char* kNames[2] = {"vy", "vz"};
    require_finite({"shear_dislocation", "bar", l.bar}, "", values, kNames);
  }
  void operator()(const load::BarConcentrated& l) const {
    require_bar(l.bar);
    if (!in_unit_interval(l.at))
      throw ModelError::unsupported(fmt("bar_concentrated 'at'={} on bar {} must be in [0,1]", l.at, l.bar));
    require_finite({"bar_concentrated", "bar", l.bar}, "", l.force, kForceNames);
  }
  void operator()(const load::SupportDisp& l) const {
    require_node(l.node);
    // An absent component is not prescribed: only the given ones are read.
    double values[6];
    for (std::size_t c = 0; c < 6; ++c) values[c] = l.disp[c].value_or(0.0);
    require_finite({"support_disp", "node", l.node}, "", values, kDispNames);
  }
  void operator()(const load::Thermal& l) const {
    const std::size_t bar_pos = require_bar(l.bar);
    if (l.dt == 0.0 && l.gy == 0.0 && l.gz == 0.0) return;
    // at(): an index built from another model must not read past this model's records.
    const Id material = model_.bars.at(bar_pos).material;
    const auto m = index_.materials.find(material);
    if (m == index_.materials.end() || !model_.materials.at(m->second).alpha_temp)
      throw ModelError::unsupported(fmt("thermal load on bar {} but material {} has no alpha_temp", l.bar, material));
    const double values[3] = {l.dt, l.gy, l.gz};
    static constexpr const char* kNames[3] = {"dt", "gy", "gz"};
    require_finite({"thermal", "bar", l.bar}, "", values, kNames);
  }
  void operator()(const load::SelfWeight& l) const {
    require_finite({"self_weight", nullptr, 0}, "", l.gravity, kGravityNames);
  }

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
  // A load as its refusal names it: "bar_uniform on bar 3", or "self_weight" alone.
  struct Target {
    const char* kind;
    const char* what;  // "node", "bar", or nullptr for a load on every bar
    Id id;
  };

  // Every value of a load reaches the load vector: a NaN or an infinity would make the whole
  // case NaN and surface only as a residual the solve cannot meet.
  void require_finite(const Target& target, const std::string& name, double value) const {
    if (std::isfinite(value)) return;
    const std::string load =
        target.what ? fmt("{} on {} {}", target.kind, target.what, target.id) : std::string(target.kind);
    throw ModelError(ModelError::Kind::LoadValue,
                     fmt("{} (case {}) has a non-finite {} ({})", load, case_id_, name, value));
  }
  // Values named as the LoadCase methods name them, each name followed by `suffix` (wx1, wym).
  template <std::size_t N>
  void require_finite(const Target& target, std::string_view suffix,
                      std::type_identity_t<std::span<const double, N>> values, const char* const (&names)[N]) const {
    for (std::size_t k = 0; k < N; ++k) {
      if (!std::isfinite(values[k])) require_finite(target, names[k] + std::string(suffix), values[k]);
    }
  }
  // A generalized strain or a jump given as one tuple: its entries are named by position, e1[2].
  void require_finite_entries(const Target& target, const char* name, const F4& values) const {
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (!std::isfinite(values[k])) require_finite(target, fmt("{}[{}]", name, k), values[k]);
    }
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
