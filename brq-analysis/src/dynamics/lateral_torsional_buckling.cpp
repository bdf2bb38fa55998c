// Lateral-torsional buckling of a member of a frame model: its bars, cut into reduced elements,
// carry the major-axis moment and the axial force of a solved reference case.
#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/number_text.hpp"
#include "dense_model.hpp"
#include "ltb_order.hpp"

namespace brq_analysis::dynamics {
namespace {

// Each member bar is cut into 40 equal reduced elements, so the order grows as 40 times the bar
// count.
constexpr std::size_t kPerBar = 40;

// Member-wide section data.
struct MemberSection {
  // E times the smaller of iy and iz.
  double ei_weak = 0.0;
  double gj = 0.0;
  double ei_w = 0.0;
  double beta_x = 0.0;
  // The polar inertia over sx, left at zero when sx is not positive.
  double i0_sq = 0.0;
  std::size_t moment_component = 5;  // Mz, or My (4) when iz is the weak inertia
};

// This refuses a non-constant section, a section with no warping entry, non-positive inertias and
// iy equal to iz. It then picks the weak axis and the major-axis moment component from iy and iz.
MemberSection member_section(const brq_model::Model& model, const brq_model::Index& index, const brq_model::Bar& bar) {
  const brq_model::Section& section = model.sections[index.sections.at(bar.section)];
  const auto* constant = std::get_if<brq_model::SectionConstant>(&section.kind);
  if (!constant)
    detail::refuse("LTB: the member section must be constant (prismatic) — variable sections are not supported by "
                   "the reduced LTB element");
  const brq_model::Material& material = model.materials[index.materials.at(bar.material)];
  const double e = material.e;
  const double g = material.shear_modulus();
  // The first warping_sections entry whose section id matches is used.
  const auto warping = std::find_if(model.warping_sections.begin(), model.warping_sections.end(),
                                    [&](const brq_model::WarpingSection& w) { return w.section == bar.section; });
  if (warping == model.warping_sections.end())
    detail::refuse(brq_model::fmt(
        "LTB: section {} has no warping constants (Iw, βx) — add a Model::warping_sections entry; the 12-DOF frame "
        "element cannot form the Wagner term without the warping DOF (diagnostics, not silence)",
        bar.section));
  const brq_model::Props& p = constant->props;
  // The negated comparisons also refuse NaN values.
  if (!(p.iy > 0.0) || !(p.iz > 0.0)) detail::refuse("LTB: the section needs positive iy and iz (both bending inertias)");
  if (!(p.ix > 0.0)) detail::refuse("LTB: the section needs a positive ix (St-Venant torsion constant)");
  // The tolerance is one double epsilon relative to the larger inertia, so inertias equal to
  // within that are refused as ambiguous.
  if (!(std::fabs(p.iy - p.iz) > 2.220446049250313e-16 * std::max(p.iy, p.iz)))
    detail::refuse("LTB: iy == iz — the major/minor bending axis is ambiguous for this section");

  MemberSection out;
  // For example, iy = 2e-5 and iz = 8e-5 make y the weak axis, giving ei_weak = E·2e-5 and the Mz
  // moment component, 5.
  const bool weak_y = p.iy < p.iz;
  out.ei_weak = e * (weak_y ? p.iy : p.iz);
  out.moment_component = weak_y ? 5 : 4;
  out.gj = g * p.ix;
  out.ei_w = e * warping->iw;
  out.beta_x = warping->beta_x;
  // Without an explicit ipol, iy + iz is used.
  const double ipol = p.ipol.value_or(p.iy + p.iz);
  out.i0_sq = p.sx > 0.0 ? ipol / p.sx : 0.0;
  return out;
}

struct Chord {
  double x, y, z;
  double norm() const { return std::sqrt(x * x + y * y + z * z); }
};

Chord chord(const brq_model::Model& model, const brq_model::Index& index, const brq_model::Bar& bar) {
  const brq_model::Vec3 d =
      brq_elements::bar_chord(model.nodes[index.nodes.at(bar.n1)].pos, model.nodes[index.nodes.at(bar.n2)].pos, bar);
  return {d.x, d.y, d.z};
}

// Straight, end-to-end chain of non-degenerate bars; the chord lengths.
std::vector<double> member_lengths(const brq_model::Model& model, const brq_model::Index& index,
                                   const std::vector<const brq_model::Bar*>& bars) {
  // Each bar must start at the previous bar's n2, so a reversed bar is refused. It must also be
  // collinear with the first bar: |d0×dk| ≤ 1e-9·|d0|·|dk| limits the sine of the angle between
  // them to 1e-9.
  constexpr const char* kDegenerate = "LTB: degenerate (zero-length) member bar";
  const Chord d0 = chord(model, index, *bars.front());
  if (d0.norm() == 0.0) detail::refuse(kDegenerate);
  std::vector<double> lengths{d0.norm()};
  for (std::size_t k = 1; k < bars.size(); ++k) {
    if (bars[k]->n1 != bars[k - 1]->n2) detail::refuse("LTB: the member bars are not connected end-to-end (chain order matters)");
    const Chord dk = chord(model, index, *bars[k]);
    if (dk.norm() == 0.0) detail::refuse(kDegenerate);
    const Chord cross{d0.y * dk.z - d0.z * dk.y, d0.z * dk.x - d0.x * dk.z, d0.x * dk.y - d0.y * dk.x};
    // The negated comparison also refuses a NaN cross product.
    if (!(cross.norm() <= 1e-9 * d0.norm() * dk.norm()))
      detail::refuse("LTB: the member is not straight (its bars are not collinear)");
    lengths.push_back(dk.norm());
  }
  return lengths;
}

// This is true when any support entry names the node, whatever DOFs that entry restrains.
bool supported(const brq_model::Model& model, brq_model::Id node) {
  return std::any_of(model.supports.begin(), model.supports.end(),
                     [&](const brq_model::Support& s) { return s.node == node; });
}

}  // namespace

BucklingMode lateral_torsional_buckling(const brq_model::Model& model, std::span<const std::int64_t> member_bars,
                                        std::size_t ref_case) {
  // An empty member is refused first, because bars.front() is used below.
  if (member_bars.empty()) detail::refuse("LTB: the member has no bars");
  brq_model::Index index = validate_for_analysis(model);
  std::vector<const brq_model::Bar*> bars;
  for (std::int64_t id : member_bars) {
    const auto it = index.bars.find(id);
    if (it == index.bars.end()) detail::refuse(brq_model::fmt("LTB: unknown bar id {}", id));
    bars.push_back(&model.bars[it->second]);
  }
  // Every bar is compared with the first bar's section and material, since member_section reads
  // only the first bar.
  for (const brq_model::Bar* bar : bars)
    if (bar->section != bars.front()->section || bar->material != bars.front()->material)
      detail::refuse("LTB: the member must share one section and one material across all its bars");
  const MemberSection section = member_section(model, index, *bars.front());
  // The LTB order is checked before the costly static solve.
  detail::check_ltb_order(kPerBar * bars.size());

  // The index is moved into the pipeline, so later lookups use pipe.index.
  const StaticPipeline pipe = StaticPipeline::build_prevalidated(model, std::move(index));
  const std::vector<CaseResult> cases = pipe.solve_cases_prepared(model, model.load_cases);
  if (ref_case >= cases.size()) detail::refuse(brq_model::fmt("LTB: reference load case {} out of range", ref_case));
  const std::vector<double> lengths = member_lengths(model, pipe.index, bars);
  // Only the member's first and last nodes are checked; inner nodes may be free.
  if (!supported(model, bars.front()->n1) || !supported(model, bars.back()->n2))
    detail::refuse("LTB: both member end nodes must be supported (fork / simply-supported conditions are assumed — "
                   "restrain lateral translation and twist at the ends)");

  const std::size_t n_e = kPerBar * bars.size();
  std::vector<double> length, m1, m2, axial;
  length.reserve(n_e);
  m1.reserve(n_e);
  m2.reserve(n_e);
  axial.reserve(n_e);
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const BarForces& forces = cases[ref_case].bar_forces[pipe.index.bars.at(bars[k]->id)];
    // Element j of a bar covers ξ from j/40 to (j+1)/40. Its end moments come from force_at at
    // those two ends and its axial force from the midpoint. For example, j = 0 uses ξ = 0 and
    // 0.025, axial at 0.0125, and a length of L/40.
    for (std::size_t j = 0; j < kPerBar; ++j) {
      const double xi0 = static_cast<double>(j) / kPerBar;
      const double xi1 = static_cast<double>(j + 1) / kPerBar;
      length.push_back(lengths[k] / kPerBar);
      m1.push_back(forces.force_at(section.moment_component, xi0));
      m2.push_back(forces.force_at(section.moment_component, xi1));
      axial.push_back(forces.force_at(0, (xi0 + xi1) / 2.0));
    }
  }
  // There is one flag per element node, n_e + 1 in all, and only the member ends are set. The same
  // vector is passed for both end-condition arguments.
  std::vector<bool> ends(n_e + 1, false);
  ends.front() = ends.back() = true;
  // The section properties are constant along the member, so each is repeated once per element.
  return ltb_solve(length, std::vector<double>(n_e, section.ei_weak), std::vector<double>(n_e, section.gj),
                   std::vector<double>(n_e, section.ei_w), m1, m2, axial, std::vector<double>(n_e, section.i0_sq),
                   std::vector<double>(n_e, section.beta_x), ends, ends);
}

}  // namespace brq_analysis::dynamics
