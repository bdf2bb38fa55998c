// `Model` methods for foundations: the Winkler bed of a bar (part of the model record, seen by
// every analysis) and the nonlinear soil registries (read only by the nonlinear soil solves).
#include <limits>
#include <string>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_py/words.hpp"
#include "model_methods.hpp"

namespace brasquel::model_methods {

namespace {

class UnknownBar : public TextError {
 public:
  using TextError::TextError;
};

brq_model::Bar& find_bar(brq_model::Model& model, brq_model::Id id) {
  for (brq_model::Bar& bar : model.bars) {
    if (bar.id == id) return bar;
  }
  throw UnknownBar(brq_model::fmt("unknown bar {}", id));
}

SoilAxis soil_axis(const std::string& word) {
  const std::string lower = ascii_lower(word);
  if (lower == "fx") return SoilAxis::Fx;
  if (lower == "fy") return SoilAxis::Fy;
  if (lower == "fz") return SoilAxis::Fz;
  if (lower == "mx") return SoilAxis::Mx;
  throw WordError(brq_model::fmt("unknown soil axis '{}' (expected fx/fy/fz/mx)", lower));
}

}  // namespace

const Signature kBarSoil{"bar_soil",
                         {req("bar"), opt("kfx", "0.0"), opt("kfy", "0.0"), opt("kfz", "0.0"),
                          opt("kmx", "0.0")}};
const char* const kBarSoilDoc =
    "Set a single uniform Winkler soil on a bar: per-unit-length moduli along local ox/oy/oz (`kfx/kfy/kfz`)\n"
    "and torsion about ox (`kmx`). Clears any per-zone soil on that bar.";

Ref bar_soil(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  const brq_model::Id id = a.i64(0);
  brq_model::SoilProps soil;
  soil.kfx = a.f64_or(1, 0.0);
  soil.kfy = a.f64_or(2, 0.0);
  soil.kfz = a.f64_or(3, 0.0);
  soil.kmx = a.f64_or(4, 0.0);
  brq_model::Bar& bar = find_bar(self.value.model, id);
  bar.soil = soil;
  bar.soil_zones.clear();
  return none();
}

const Signature kBarSoilZones{"bar_soil_zones", {req("bar"), req("zones")}};
const char* const kBarSoilZonesDoc =
    "Set **per-zone** (piecewise-constant) Winkler soil on a bar (REF-3): `zones` is a list of\n"
    "`[kfx, kfy, kfz, kmx, x_end]` where `x_end` is the absolute abscissa of each zone's far edge\n"
    "(ascending; the last should equal the bar length). Takes precedence over [`bar_soil`](Self::bar_soil).";

Ref bar_soil_zones(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  const brq_model::Id id = a.i64(0);
  const std::vector<std::array<double, 5>> rows =
      a.with_note(1, [](PyObject* o) { return convert::list(o, convert::f64_array<5>); });
  brq_model::Bar& bar = find_bar(self.value.model, id);
  std::vector<brq_model::SoilZone> zones;
  zones.reserve(rows.size());
  for (const std::array<double, 5>& row : rows) {
    zones.push_back(brq_model::SoilZone{brq_model::SoilProps{row[0], row[1], row[2], row[3]}, row[4]});
  }
  bar.soil_zones = std::move(zones);  // `soil` stays: a non-empty zone list takes precedence
  return none();
}

const Signature kSoilSpring{"soil_spring",
                            {req("node"), opt("dof", "\"dz\""), opt("f_lo", "0.0"),
                             opt("f_hi", "...")}};
const char* const kSoilSpringDoc =
    "Mark an existing elastic-support DOF as a **nonlinear Winkler soil spring** (Phase 4): its reaction is\n"
    "clamped to `[f_lo, f_hi]`. No-tension soil \u21d2 `f_lo=0`; a bearing cap \u21d2 finite `f_hi`. The elastic\n"
    "stiffness is taken from the matching [`elastic_support`](Self::elastic_support) entry. Resolve with\n"
    "[`solve_plastic_soil`](Self::solve_plastic_soil).";

Ref soil_spring(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  SoilSpring spring;
  spring.node = a.i64(0);
  const std::string dof = a.str_or(1, "dz");
  spring.f_lo = a.f64_or(2, 0.0);
  spring.f_hi = a.f64_or(3, std::numeric_limits<double>::infinity());
  spring.dof = static_cast<std::uint8_t>(dof_index(dof));
  self.value.soil_springs.push_back(spring);
  return none();
}

const Signature kBarSoilPlastic{"bar_soil_plastic",
                                {req("bar"), opt("axis", "\"fz\""), opt("p_lim", "0.0"),
                                 opt("pos", "True"), opt("neg", "True")}};
const char* const kBarSoilPlasticDoc =
    "F8 \u2014 mark a bar's elastic Winkler bed as **pseudo-plastic** on one local axis (`CARA PSE\n"
    "PLASTIQUE`): the bar's soil reaction yields when its **mean pressure\n"
    "along the bar** reaches `p_lim` (an `effort seuil plastique`, force per unit length). The\n"
    "elastic modulus is the bar's [`bar_soil`](Self::bar_soil) entry on the chosen `axis`. The model\n"
    "computes the plastification on the *mean* pressure of the whole bar, so discretize the\n"
    "structure into several bars (one mean-pressure cell each). `pos`/`neg` mirror the\n"
    "`POS`/`NEG` (admit the reaction when the mean pressure is positive and/or negative). Resolve\n"
    "with [`solve_plastic_soil_bars`](Self::solve_plastic_soil_bars).";

Ref bar_soil_plastic(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  BarSoilCap cap;
  cap.bar = a.i64(0);
  const std::string axis = a.str_or(1, "fz");
  cap.p_lim = a.f64_or(2, 0.0);
  cap.pos = a.bool_or(3, true);
  cap.neg = a.bool_or(4, true);
  cap.axis = soil_axis(axis);
  self.value.soil_caps.push_back(cap);
  return none();
}

}  // namespace brasquel::model_methods
