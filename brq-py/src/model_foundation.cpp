// `Model` methods for foundations: the Winkler bed of a bar (part of the model record, seen by
// every analysis) and the nonlinear soil registries (read only by the nonlinear soil solves).
#include <limits>
#include <string>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_py/words.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

brq_model::Bar& find_bar(brq_model::Model& model, brq_model::Id id) {
  for (brq_model::Bar& bar : model.bars) {
    if (bar.id == id) return bar;
  }
  throw TextError(brq_model::fmt("unknown bar {}", id));
}

SoilAxis soil_axis(const std::string& word) {
  const std::string lower = ascii_lower(word);
  if (lower == "fx") return SoilAxis::Fx;
  if (lower == "fy") return SoilAxis::Fy;
  if (lower == "fz") return SoilAxis::Fz;
  if (lower == "mx") return SoilAxis::Mx;
  throw WordError(brq_model::fmt("unknown soil axis '{}' (expected fx/fy/fz/mx)", lower));
}

Ref bar_soil(PyModel& self, std::int64_t id, double kfx, double kfy, double kfz, double kmx) {
  brq_model::Bar& bar = find_bar(self.model, id);
  bar.soil = brq_model::SoilProps{kfx, kfy, kfz, kmx};
  bar.soil_zones.clear();
  return none();
}
constexpr Method kBarSoil{
    Sig{"bar_soil", i64("bar"), f64("kfx", 0.0), f64("kfy", 0.0), f64("kfz", 0.0),
        f64("kmx", 0.0)},
    &bar_soil,
    "Set a single uniform Winkler soil on a bar: per-unit-length moduli along local ox/oy/oz (`kfx/kfy/kfz`)\n"
    "and torsion about ox (`kmx`). Clears any per-zone soil on that bar."};

std::vector<std::array<double, 5>> zone_rows(PyObject* object) {
  return convert::list(object, convert::f64_array<5>);
}

Ref bar_soil_zones(PyModel& self, std::int64_t id, const std::vector<std::array<double, 5>>& rows) {
  brq_model::Bar& bar = find_bar(self.model, id);
  std::vector<brq_model::SoilZone> zones;
  zones.reserve(rows.size());
  for (const std::array<double, 5>& row : rows) {
    zones.push_back(
        brq_model::SoilZone{brq_model::SoilProps{row[0], row[1], row[2], row[3]}, row[4]});
  }
  bar.soil_zones = std::move(zones);  // `soil` stays: a non-empty zone list takes precedence
  return none();
}
constexpr Method kBarSoilZones{
    Sig{"bar_soil_zones", i64("bar"), arg("zones", zone_rows)}, &bar_soil_zones,
    "Set **per-zone** (piecewise-constant) Winkler soil on a bar (REF-3): `zones` is a list of\n"
    "`[kfx, kfy, kfz, kmx, x_end]` where `x_end` is the absolute abscissa of each zone's far edge\n"
    "(ascending; the last should equal the bar length). Takes precedence over [`bar_soil`](Self::bar_soil)."};

Ref soil_spring(PyModel& self, std::int64_t node, const std::string& dof, double f_lo,
                double f_hi) {
  SoilSpring spring;
  spring.node = node;
  spring.f_lo = f_lo;
  spring.f_hi = f_hi;
  spring.dof = static_cast<std::uint8_t>(dof_index(dof));
  self.soil_springs.push_back(spring);
  return none();
}
constexpr Method kSoilSpring{
    Sig{"soil_spring", i64("node"), str("dof", "dz"), f64("f_lo", 0.0),
        f64("f_hi", std::numeric_limits<double>::infinity(), "...")},
    &soil_spring,
    "Mark an existing elastic-support DOF as a **nonlinear Winkler soil spring** (Phase 4): its reaction is\n"
    "clamped to `[f_lo, f_hi]`. No-tension soil \u21d2 `f_lo=0`; a bearing cap \u21d2 finite `f_hi`. The elastic\n"
    "stiffness is taken from the matching [`elastic_support`](Self::elastic_support) entry. Resolve with\n"
    "[`solve_plastic_soil`](Self::solve_plastic_soil)."};

Ref bar_soil_plastic(PyModel& self, std::int64_t bar, const std::string& axis, double p_lim,
                     bool pos, bool neg) {
  BarSoilCap cap;
  cap.bar = bar;
  cap.p_lim = p_lim;
  cap.pos = pos;
  cap.neg = neg;
  cap.axis = soil_axis(axis);
  self.soil_caps.push_back(cap);
  return none();
}
constexpr Method kBarSoilPlastic{
    Sig{"bar_soil_plastic", i64("bar"), str("axis", "fz"), f64("p_lim", 0.0), flag("pos", true),
        flag("neg", true)},
    &bar_soil_plastic,
    "F8 \u2014 mark a bar's elastic Winkler bed as **pseudo-plastic** on one local axis (`CARA PSE\n"
    "PLASTIQUE`): the bar's soil reaction yields when its **mean pressure\n"
    "along the bar** reaches `p_lim` (an `effort seuil plastique`, force per unit length). The\n"
    "elastic modulus is the bar's [`bar_soil`](Self::bar_soil) entry on the chosen `axis`. The model\n"
    "computes the plastification on the *mean* pressure of the whole bar, so discretize the\n"
    "structure into several bars (one mean-pressure cell each). `pos`/`neg` mirror the\n"
    "`POS`/`NEG` (admit the reaction when the mean pressure is positive and/or negative). Resolve\n"
    "with [`solve_plastic_soil_bars`](Self::solve_plastic_soil_bars)."};

}  // namespace

std::vector<PyMethodDef> model_foundation_methods() {
  return {builder<PyModel, kBarSoil>(), builder<PyModel, kBarSoilZones>(),
          builder<PyModel, kSoilSpring>(), builder<PyModel, kBarSoilPlastic>()};
}

}  // namespace brasquel
