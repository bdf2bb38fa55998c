// The load vectors of one load case, loads in list order.
#include "brq_assembly/load_vectors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "bar_dofs.hpp"
#include "bar_load_scatter.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/overflow_names.hpp"
#include "brq_model/linear_without_overflow.hpp"
#include "brq_model/load_segment.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/section_variation.hpp"
#include "equivalent_loads.hpp"
#include "imposed_strains.hpp"
#include "shear_flexible_loads.hpp"
#include "varying_span_loads.hpp"

namespace brq_assembly {
namespace {

namespace ld = brq_model::load;
using brq_elements::Vec12;

// Whole-bar linear and parabolic densities (local): closed forms on a constant section, the
// bar's own flexibilities on a varying one.
Vec12 linear_density_load(const BarKinematics& bar, const Load3& a, const Load3& b) {
  if (!detail::has_varying_section(bar)) return detail::linear_load(a, b, bar.length);
  return detail::varying_density_load(bar, 0.0, 1.0, [&](double xi) {
    return Load3{a[0] + (b[0] - a[0]) * xi, a[1] + (b[1] - a[1]) * xi, a[2] + (b[2] - a[2]) * xi};
  });
}

Vec12 parabolic_density_load(const BarKinematics& bar, const Load3& q0, const Load3& qm, const Load3& q1) {
  if (!detail::has_varying_section(bar)) return parabolic_local_load(q0, qm, q1, bar.length);
  return detail::varying_density_load(bar, 0.0, 1.0, [&](double xi) {
    const double n0 = (1.0 - xi) * (1.0 - 2.0 * xi), nm = 4.0 * xi * (1.0 - xi), n1 = xi * (2.0 * xi - 1.0);
    return Load3{q0[0] * n0 + qm[0] * nm + q1[0] * n1, q0[1] * n0 + qm[1] * nm + q1[1] * n1,
                 q0[2] * n0 + qm[2] * nm + q1[2] * n1};
  });
}

Vec12 partial_density_load(const BarKinematics& bar, const Load3& a, const Load3& b, double x1, double x2) {
  if (!detail::has_varying_section(bar)) return detail::partial_linear_load(a, b, x1, x2, bar.length);
  const detail::Segment seg = detail::loaded_segment(x1, x2);
  if (seg.empty(bar.length)) return {};
  return detail::varying_density_load(bar, seg.lo, seg.hi, [&](double xi) {
    const double t = detail::segment_t(xi, x1, x2);
    return Load3{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
  });
}

// The equivalent loads of local densities (or forces) q, loads(q) being linear in them: where the
// closed forms' sums (7·a + 3·b) or a varying bar's free-end displacement pass the largest double,
// those of q scaled down by a power of two, scaled back.
template <std::size_t N, typename Loads>
Vec12 density_loads(const std::array<Load3, N>& q, Loads&& loads) {
  double largest = 0.0;
  for (const Load3& v : q)
    for (const double x : v) largest = std::max(largest, std::fabs(x));
  return brq_model::linear_without_overflow(largest, [&](int shift) {
    std::array<Load3, N> s = q;
    for (Load3& v : s)
      for (double& x : v) x = std::ldexp(x, -shift);
    return loads(s);
  });
}

// Weight per unit length of one bar at ξ in local components: ρ·A(ξ)·g turned by R.
Load3 weight_density(const BarKinematics& bar, double area, const brq_model::F3& gravity) {
  const double m = bar.rho * area;
  return to_local_load({m * gravity[0], m * gravity[1], m * gravity[2]}, brq_model::LoadFrame::Global, bar.frame);
}

Vec12 self_weight_load(const BarKinematics& bar, const brq_model::F3& gravity) {
  return std::visit(
      [&](const auto& kind) -> Vec12 {
        using K = std::decay_t<decltype(kind)>;
        const auto area = [&](double xi) { return brq_model::props_at(*bar.section, xi).sx; };
        if constexpr (std::is_same_v<K, brq_model::SectionConstant>) {
          return detail::uniform_load(weight_density(bar, bar.sx, gravity), bar.length);
        } else if constexpr (std::is_same_v<K, brq_model::SectionVarLin>) {
          return linear_density_load(bar, weight_density(bar, area(0.0), gravity),
                                     weight_density(bar, area(1.0), gravity));
        } else {
          return parabolic_density_load(bar, weight_density(bar, area(0.0), gravity),
                                        weight_density(bar, area(0.5), gravity),
                                        weight_density(bar, area(1.0), gravity));
        }
      },
      *bar.section);
}

class CaseAssembler {
 public:
  CaseAssembler(const brq_model::LoadCase& load_case, const brq_model::Index& index,
                std::span<const BarKinematics> bars, const DofMap& dofs)
      : case_id_(load_case.id), index_(index), bars_(bars), dofs_(dofs) {
    out_.full.assign(dofs.n_full(), 0.0);
  }

  void add(const brq_model::Load& load) {
    std::visit([&](const auto& l) { add_load(l); }, load);
  }

  CompactLoadVectors finish(const NodeRotations& rotations);

 private:
  std::size_t node(brq_model::Id id) const {
    const auto it = index_.nodes.find(id);
    if (it == index_.nodes.end()) throw AssemblyError::bad_reference(brq_model::fmt("load node {}", id));
    return it->second;
  }
  const BarKinematics& bar(brq_model::Id id, std::string_view text) const {
    const auto it = index_.bars.find(id);
    if (it == index_.bars.end()) throw AssemblyError::bad_reference(brq_model::fmt(text, id));
    if (it->second >= bars_.size()) throw std::out_of_range("load vectors: bar list shorter than the model's");
    return bars_[it->second];
  }
  // The bar's entry, summed from zero like an entry of an array over every bar.
  Vec12& equiv(const BarKinematics& b) {
    if (slot_.empty()) slot_.assign(bars_.size(), kUnloaded);
    std::size_t& slot = slot_.at(b.bar);
    if (slot == kUnloaded) {
      slot = loaded_.size();
      loaded_.push_back({b.bar, Vec12{}});
    }
    return loaded_[slot].forces;
  }
  // The model's values are finite: a load that is not was made by the assembly, where its sum or
  // product passed the largest finite number. Each is named where it happens, not left to fail
  // as a near-singular system.
  [[noreturn]] void overflow(const std::string& what) const {
    throw AssemblyError::overflow(brq_model::fmt("load case {}: {}", case_id_, what));
  }
  // The first component of node position p whose value in v is not finite.
  static std::optional<std::size_t> non_finite_component(const std::vector<double>& v, std::size_t p) {
    for (std::size_t c = 0; c < kDofsPerNode; ++c)
      if (!std::isfinite(v[kDofsPerNode * p + c])) return c;
    return std::nullopt;
  }

  // Every bar load reaches the nodes through the bar's rigid end links.
  void scatter(const BarKinematics& b, const Vec12& f_bending) {
    const Vec12 f = detail::shear_flexible_loads(b, f_bending);
    refuse_unless_finite(b, f);
    Vec12& entry = equiv(b);
    detail::scatter_bar_load(out_.full, entry, b, f, kDofsPerNode, true);
    refuse_unless_finite(b, entry);
    for (const std::size_t p : {b.node_or, b.node_ex}) {
      if (const auto c = non_finite_component(out_.full, p))
        overflow(brq_model::fmt("the loads on bar {} take the loads at node {} past the largest finite number ({})",
                                bar_id_at(index_, b.bar), node_id_at(index_, p), force_word(*c)));
    }
    if (!b.releases.steps.empty()) {
      const brq_elements::StepLoads met = b.releases.step_loads(f);
      brq_elements::StepLoads& sum = released_[b.bar];
      for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += met[k];
      refuse_unless_finite(b, sum);
    }
  }
  // The end forces of one bar's loads, alone or summed over the case.
  void refuse_unless_finite(const BarKinematics& b, std::span<const double> end_forces) const {
    if (!std::all_of(end_forces.begin(), end_forces.end(), [](double x) { return std::isfinite(x); }))
      overflow(brq_model::fmt("the loads on bar {} give end forces past the largest finite number",
                              bar_id_at(index_, b.bar)));
  }

  void add_load(const ld::NodalForce& l) {
    const std::size_t p = node(l.node);
    for (std::size_t c = 0; c < kDofsPerNode; ++c) out_.full[kDofsPerNode * p + c] += l.values[c];
    if (const auto c = non_finite_component(out_.full, p))
      overflow(brq_model::fmt("the loads at node {} sum past the largest finite number ({})", l.node, force_word(*c)));
  }
  void add_load(const ld::BarUniform& l) {
    const BarKinematics& b = bar(l.bar, "load bar {}");
    const std::array<Load3, 1> q{to_local_load(l.w, l.frame, b.frame)};
    scatter(b, density_loads(q, [&](const std::array<Load3, 1>& s) {
              return detail::has_varying_section(b) ? linear_density_load(b, s[0], s[0])
                                                    : detail::uniform_load(s[0], b.length);
            }));
  }
  void add_load(const ld::BarLinear& l) {
    const BarKinematics& b = bar(l.bar, "load bar {}");
    const std::array<Load3, 2> w{to_local_load(l.w1, l.frame, b.frame), to_local_load(l.w2, l.frame, b.frame)};
    const bool whole = brq_model::covers_whole_bar(l.x1, l.x2);
    scatter(b, density_loads(w, [&](const std::array<Load3, 2>& s) {
              return whole ? linear_density_load(b, s[0], s[1]) : partial_density_load(b, s[0], s[1], l.x1, l.x2);
            }));
  }
  void add_load(const ld::BarParabolic& l) {
    const BarKinematics& b = bar(l.bar, "load bar {}");
    const std::array<Load3, 3> w{to_local_load(l.w0, l.frame, b.frame), to_local_load(l.wmid, l.frame, b.frame),
                                 to_local_load(l.w1, l.frame, b.frame)};
    scatter(b, density_loads(w, [&](const std::array<Load3, 3>& s) { return parabolic_density_load(b, s[0], s[1], s[2]); }));
  }
  void add_load(const ld::ImposedStrain& l) {
    const BarKinematics& b = bar(l.bar, "defor bar {}");
    scatter(b, detail::constant_strain_load(b, {l.eps_x, l.kappa_x, l.kappa_y, l.kappa_z}));
  }
  void add_load(const ld::ImposedStrainLinear& l) {
    const BarKinematics& b = bar(l.bar, "defor-lin bar {}");
    scatter(b, detail::linear_strain_load(b, l));
  }
  void add_load(const ld::ImposedStrainParabolic& l) {
    const BarKinematics& b = bar(l.bar, "defor-para bar {}");
    scatter(b, detail::parabolic_strain_load(b, l));
  }
  void add_load(const ld::Dislocation& l) {
    const BarKinematics& b = bar(l.bar, "dislocation bar {}");
    scatter(b, detail::dislocation_load(b, l));
  }
  void add_load(const ld::ShearDislocation& l) {
    const BarKinematics& b = bar(l.bar, "shear-dislocation bar {}");
    scatter(b, detail::shear_dislocation_load(b, l));
  }
  void add_load(const ld::SupportDisp& l) {
    const std::size_t p = node(l.node);
    for (std::size_t c = 0; c < kDofsPerNode; ++c) {
      if (!l.disp[c]) continue;
      const std::size_t i = kDofsPerNode * p + c;
      if (dofs_.is_free(i))
        throw AssemblyError::unsupported(brq_model::fmt(
            "imposed displacement on a free DOF (node {} comp {}); block it with a support", l.node, c));
      if (prescribed_values_.empty()) prescribed_values_.assign(dofs_.n_full(), 0.0);
      prescribed_values_[i] = *l.disp[c];
      out_.prescribed.emplace_back(i, *l.disp[c]);
    }
  }
  void add_load(const ld::Thermal& l) {
    const BarKinematics& b = bar(l.bar, "thermal bar {}");
    scatter(b, detail::constant_strain_load(b, thermal_strain(b.alpha_temp, l)));
  }
  void add_load(const ld::SelfWeight& l) {
    // The weight acts on the bar's own axis, so an offset bar also loads its nodes with the
    // moments of the rigid links.
    for (const BarKinematics& b : bars_)
      if (b.rho != 0.0) scatter(b, self_weight_load(b, l.gravity));
  }
  void add_load(const ld::BarConcentrated& l) {
    const BarKinematics& b = bar(l.bar, "load bar {}");
    // Projection scales densities to the projected length; a point force keeps its magnitude.
    const brq_model::LoadFrame frame =
        l.frame == brq_model::LoadFrame::Projected ? brq_model::LoadFrame::Global : l.frame;
    const std::array<Load3, 1> p{to_local_load(l.force, frame, b.frame)};
    scatter(b, density_loads(p, [&](const std::array<Load3, 1>& s) {
              return detail::has_varying_section(b) ? detail::varying_point_load(b, s[0], l.at)
                                                    : detail::concentrated_load(s[0], l.at, b.length);
            }));
  }

  brq_model::Id case_id_;
  const brq_model::Index& index_;
  std::span<const BarKinematics> bars_;
  const DofMap& dofs_;
  static constexpr std::size_t kUnloaded = std::numeric_limits<std::size_t>::max();

  LoadVectors out_;
  std::vector<std::size_t> slot_;  // bar position → entry of loaded_; allocated at the first bar load
  std::vector<LoadedBar> loaded_;  // the loaded bars' entries, in the order first loaded
  std::vector<double> prescribed_values_;  // per full index, allocated at the first SupportDisp
  std::map<std::size_t, brq_elements::StepLoads> released_;  // by bar position
};

CompactLoadVectors CaseAssembler::finish(const NodeRotations& rotations) {
  CompactLoadVectors out;
  std::vector<std::size_t>().swap(slot_);
  // Entries that summed to zero read as unloaded bars.
  std::erase_if(loaded_, [](const LoadedBar& e) {
    return std::all_of(e.forces.begin(), e.forces.end(), [](double x) { return x == 0.0; });
  });
  std::sort(loaded_.begin(), loaded_.end(), [](const LoadedBar& a, const LoadedBar& b) { return a.bar < b.bar; });
  out.loaded_bars = std::move(loaded_);

  out_.released_loads.reserve(released_.size());
  for (const auto& [bar, loads] : released_) out_.released_loads.push_back({bar, loads});

  // Right-hand side in the support frames: R6ᵀ·(the node's six global values).
  std::vector<double> turned = out_.full;
  for (std::size_t p = 0; p < rotations.size() && p < dofs_.n_nodes; ++p) {
    if (!rotations[p]) continue;
    const Mat6& r = *rotations[p];
    const double* v = out_.full.data() + kDofsPerNode * p;
    for (std::size_t i = 0; i < kDofsPerNode; ++i) {
      double s = 0.0;
      for (std::size_t k = 0; k < kDofsPerNode; ++k) s += r[6 * k + i] * v[k];
      turned[kDofsPerNode * p + i] = s;
    }
    if (const auto c = non_finite_component(turned, p))
      overflow(brq_model::fmt("the loads at node {} pass the largest finite number in its support frame ({})",
                              node_id_at(index_, p), force_word(*c)));
  }
  out_.rhs.assign(dofs_.n_free, 0.0);
  for (std::size_t i = 0; i < dofs_.n_full(); ++i)
    if (const auto eq = dofs_.equation(i)) out_.rhs[*eq] = turned[i];

  if (!out_.prescribed.empty()) {
    for (const BarKinematics& b : bars_) {
      const auto full = detail::bar_full_indices(b);
      for (std::size_t i = 0; i < 12; ++i) {
        const auto eq = dofs_.equation(full[i]);
        if (!eq) continue;
        double coupling = 0.0;
        for (std::size_t j = 0; j < 12; ++j) {
          const double u = prescribed_values_[full[j]];
          if (u != 0.0) coupling += global_matrix(b)[12 * i + j] * u;
        }
        out_.rhs[*eq] -= coupling;
        if (!std::isfinite(out_.rhs[*eq]))
          overflow(brq_model::fmt(
              "the support displacements, through bar {}, load node {} past the largest finite number ({})",
              bar_id_at(index_, b.bar), node_id_at(index_, full[i] / kDofsPerNode), force_word(full[i] % kDofsPerNode)));
      }
    }
  }
  out.vectors = std::move(out_);
  return out;
}

}  // namespace

CompactLoadVectors assemble_loads_compact(const brq_model::LoadCase& load_case, const brq_model::Index& index,
                                          std::span<const BarKinematics> bars, const DofMap& dofs,
                                          const NodeRotations& rotations) {
  CaseAssembler assembler(load_case, index, bars, dofs);
  for (const brq_model::Load& load : load_case.loads) assembler.add(load);
  return assembler.finish(rotations);
}

LoadVectors assemble_loads(const brq_model::LoadCase& load_case, const brq_model::Index& index,
                           std::span<const BarKinematics> bars, const DofMap& dofs,
                           const NodeRotations& rotations) {
  CompactLoadVectors compact = assemble_loads_compact(load_case, index, bars, dofs, rotations);
  LoadVectors out = std::move(compact.vectors);
  out.bar_equiv.assign(bars.size(), Vec12{});
  for (const LoadedBar& e : compact.loaded_bars) out.bar_equiv[e.bar] = e.forces;
  return out;
}

}  // namespace brq_assembly
