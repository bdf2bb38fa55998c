// `Model` methods for foundations: the Winkler bed of a bar (part of the model record, seen by
// every analysis) and the nonlinear soil registries (read only by the nonlinear soil solves).
#include <limits>
#include <string>
#include <vector>

#include "brq_model/words.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

Ref bar_soil(PyModel& self, std::int64_t id, double kfx, double kfy, double kfz, double kmx) {
  self.set_bar_soil(id, brq_model::SoilProps{kfx, kfy, kfz, kmx});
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
  std::vector<brq_model::SoilZone> zones;
  zones.reserve(rows.size());
  for (const std::array<double, 5>& row : rows) {
    zones.push_back(
        brq_model::SoilZone{brq_model::SoilProps{row[0], row[1], row[2], row[3]}, row[4]});
  }
  self.set_bar_soil_zones(id, std::move(zones));  // `soil` stays: non-empty zones take precedence
  return none();
}
constexpr Method kBarSoilZones{
    Sig{"bar_soil_zones", i64("bar"), arg("zones", zone_rows)}, &bar_soil_zones,
    "Set **per-zone** (piecewise-constant) Winkler soil on a bar (REF-3): `zones` is a list of\n"
    "`[kfx, kfy, kfz, kmx, x_end]` where `x_end` is the absolute abscissa of each zone's far edge\n"
    "(ascending; the last should equal the bar length). Takes precedence over [`bar_soil`](Self::bar_soil)."};

Ref soil_spring(PyModel& self, std::int64_t node, const std::string& dof, double f_lo,
                double f_hi) {
  const auto index = static_cast<std::uint8_t>(brq_model::dof_index(dof));
  self.add_soil_spring(brq_model::SoilSpring{node, index, f_lo, f_hi});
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
  self.add_soil_cap(brq_model::BarSoilCap{bar, p_lim, brq_model::soil_axis(axis), pos, neg});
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
