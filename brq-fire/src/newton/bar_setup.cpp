// Validation of the fire solve's options, model and heated bars, and the per-bar setup.
#include "newton/bar_setup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "brq_elements/frame.hpp"

namespace brq_fire::newton {

namespace {

using E = FireError;
using brq_model::Id;

// Rejects options the loop cannot run with; each test is negated, so a NaN also fails, because any
// comparison with NaN is false.
void check_options(const NewtonOptions& o) {
  const auto bad = [](const char* reason) { return E(E::BadOptions{reason}); };
  // periode is the divisor of the modulo that picks secant iterations in solve_fire, so zero would
  // divide by zero.
  if (o.periode < 1) throw bad("periode must be >= 1");
  if (o.max_iterations < 1) throw bad("max_iterations must be >= 1");
  if (!(std::isfinite(o.recovery_xi) && o.recovery_xi >= 0.0 && o.recovery_xi <= 1.0))
    throw bad("recovery_xi must lie in [0, 1]");
  if (!(std::isfinite(o.tol_modulus) && o.tol_modulus > 0.0)) throw bad("tol_modulus must be finite and > 0");
  if (!(std::isfinite(o.tol_force) && o.tol_force > 0.0)) throw bad("tol_force must be finite and > 0");
  if (!(std::isfinite(o.eps_dead) && o.eps_dead >= 0.0)) throw bad("eps_dead must be finite and >= 0");
}

// The bound is strictly above -273 °C, the same offset the thermal solver uses for kelvin.
bool valid_temperature(double t) { return std::isfinite(t) && t > -273.0; }

// Maps each id to the index of its first record. emplace keeps the first of any duplicates, so
// later records with the same id are never found.
template <typename Record>
std::unordered_map<Id, std::size_t> first_positions(const std::vector<Record>& records) {
  std::unordered_map<Id, std::size_t> out;
  for (std::size_t i = 0; i < records.size(); ++i) out.emplace(records[i].id, i);
  return out;
}

// The bar's local y and z axes; left at zero when its nodes do not give a frame, which the
// static solve then reports.
void set_axes(BarSetup& s, const brq_model::Model& model, const brq_model::Bar& bar,
              const std::unordered_map<Id, std::size_t>& nodes) {
  // A bar whose end node ids are not in the model keeps zero axes.
  const auto n1 = nodes.find(bar.n1), n2 = nodes.find(bar.n2);
  if (n1 == nodes.end() || n2 == nodes.end()) return;
  try {
    const brq_elements::BarFrame f =
        brq_elements::bar_frame(model.nodes[n1->second].pos, model.nodes[n2->second].pos, bar);
    s.axis_y = f.y;
    s.axis_z = f.z;
  } catch (const brq_elements::ElemError&) {
  }
}

struct ModelIndex {
  std::unordered_map<Id, std::size_t> nodes, bars, sections, materials;
};

// Checks one heated bar and copies what the loop needs into a BarSetup; `seen` collects bars
// already set up so that a repeat is rejected. The temperature field is checked first, then the
// bar's existence, then duplication, so an unknown bar listed twice reports UnknownBar.
BarSetup setup_bar(const brq_model::Model& model, const ModelIndex& index, const FireBar& fb,
                   std::unordered_set<Id>& seen) {
  const std::size_t n = fb.mesh.germs.size();
  if (fb.temps_c.size() != n) throw E(E::FieldLength{fb.bar, n, fb.temps_c.size()});
  for (std::size_t j = 0; j < n; ++j)
    if (!valid_temperature(fb.temps_c[j])) throw E(E::BadFiberTemperature{fb.bar, j});
  const auto at = index.bars.find(fb.bar);
  if (at == index.bars.end()) throw E(E::UnknownBar{fb.bar});
  if (!seen.insert(fb.bar).second) throw E(E::DuplicateBar{fb.bar});
  const brq_model::Bar& bar = model.bars[at->second];
  const auto section = index.sections.find(bar.section);
  // A missing section or material is also reported as UnknownBar.
  if (section == index.sections.end()) throw E(E::UnknownBar{fb.bar});
  const auto* constant = std::get_if<brq_model::SectionConstant>(&model.sections[section->second].kind);
  // Only a constant section has cold props to copy into `cold`.
  if (!constant) throw E(E::VariableSection{fb.bar});
  const auto material = index.materials.find(bar.material);
  if (material == index.materials.end()) throw E(E::UnknownBar{fb.bar});
  if (bar.soil || !bar.soil_zones.empty()) throw E(E::FoundationOnFireBar{fb.bar});

  BarSetup s;
  s.bar = fb.bar;
  s.position = at->second;
  s.cold = constant->props;
  s.cold_material = model.materials[material->second];
  s.ecc_or = bar.ecc_or;
  s.ecc_ex = bar.ecc_ex;
  set_axes(s, model, bar, index.nodes);
  // Fibres hold the concrete cells first and the rebar after them, the order that initial_moduli
  // and the per-fibre state vectors rely on.
  s.fibers.reserve(n + fb.rebar.size());
  s.concrete.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double t = fb.temps_c[j];
    // Each concrete fibre takes its germ coordinates, its cell area and the thermal strain at its
    // own temperature.
    s.fibers.push_back({fb.mesh.germs[j][0], fb.mesh.germs[j][1], fb.mesh.areas[j], fb.material.thermal_strain(t)});
    s.concrete.push_back(HotConcrete::at(fb.material, t));
  }
  // Rebar temperatures are checked only after the concrete fibres are built; a failure discards
  // the partial setup.
  for (std::size_t r = 0; r < fb.rebar.size(); ++r)
    if (!valid_temperature(fb.rebar[r].temp_c)) throw E(E::BadRebarTemperature{fb.bar, r});
  s.steel.reserve(fb.rebar.size());
  for (const RebarFiber& r : fb.rebar) {
    s.fibers.push_back({r.y, r.z, r.area, r.material.thermal_strain(r.temp_c)});
    s.steel.push_back(r.material.hot_params(r.temp_c));
  }
  const std::vector<double> moduli = s.initial_moduli();
  // Starting from the smallest positive normal double keeps e_max positive even when every modulus
  // is zero or there are none.
  s.e_max = std::numeric_limits<double>::min();
  for (const double e : moduli) s.e_max = std::max(s.e_max, e);
  return s;
}

// Only the single combined case is scanned, which validate_fire_input guarantees is the only one.
void check_thermal_loads(const brq_model::LoadCase& lc, std::span<const BarSetup> setups) {
  std::unordered_set<Id> heated;
  for (const BarSetup& s : setups) heated.insert(s.bar);
  for (const brq_model::Load& load : lc.loads)
    if (const auto* t = std::get_if<brq_model::load::Thermal>(&load); t && heated.contains(t->bar))
      throw E(E::ThermalLoadOnFireBar{t->bar});
}

}  // namespace

// Lists the moduli in fibre order, concrete then steel. The concrete value is the slope of the
// ascending curve at zero strain: f = 30 and eps_c1 = 0.0025 give 1.5 · 30 / 0.0025 = 18000.
std::vector<double> BarSetup::initial_moduli() const {
  std::vector<double> e;
  e.reserve(fibers.size());
  for (const HotConcrete& c : concrete) e.push_back(1.5 * c.f / c.eps_c1);
  for (const auto& p : steel) e.push_back(p.e_theta);
  return e;
}

// Model checks come before any bar setup: no cables and exactly one load case, which WorkingModel
// and check_thermal_loads then treat as the combined case. With no heated bars the result is empty
// once these checks pass.
std::vector<BarSetup> validate_fire_input(const brq_model::Model& model, std::span<const FireBar> bars,
                                          const NewtonOptions& options) {
  check_options(options);
  if (!model.cable_elements.empty()) throw E(E::CablesPresent{model.cable_elements.size()});
  if (model.load_cases.size() != 1) throw E(E::CaseCount{model.load_cases.size()});
  const ModelIndex index{first_positions(model.nodes), first_positions(model.bars), first_positions(model.sections),
                         first_positions(model.materials)};
  std::vector<BarSetup> setups;
  setups.reserve(bars.size());
  std::unordered_set<Id> seen;
  for (const FireBar& fb : bars) setups.push_back(setup_bar(model, index, fb, seen));
  check_thermal_loads(model.load_cases.front(), setups);
  return setups;
}

}  // namespace brq_fire::newton
