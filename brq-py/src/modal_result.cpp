// `ModalResult`: the modal basis of one analysis and its per-direction quantities. Every reader
// takes shared access only; the value never changes.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brq_model/number_text.hpp"
#include "brq_py/dynamics.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::dynamics::ModalResult;
using brq_analysis::dynamics::Mode;
using brq_analysis::dynamics::Six;

std::size_t direction(std::uint64_t d) {
  if (d > 5) throw TextError(brq_model::fmt("direction {} must be a global DOF in 0..6", d));
  return static_cast<std::size_t>(d);
}

template <typename Field>
Ref per_mode(const ModalResult& self, Field field) {
  return values::list_of(self.modes, [&](const Mode& m) { return values::f64(field(m)); });
}

Ref n_modes(const ModalResult& self) { return values::u64(self.modes.size()); }
constexpr Method kNModes{Sig{"n_modes"}, &n_modes, "Number of modes."};

Ref omegas(const ModalResult& self) {
  return per_mode(self, [](const Mode& m) { return m.omega; });
}
constexpr Method kOmegas{Sig{"omegas"}, &omegas, "Circular frequency of every mode (rad/s), ascending."};

Ref frequencies(const ModalResult& self) {
  return per_mode(self, [](const Mode& m) { return m.frequency; });
}
constexpr Method kFrequencies{Sig{"frequencies"}, &frequencies, "Frequency of every mode (Hz)."};

Ref periods(const ModalResult& self) {
  return per_mode(self, [](const Mode& m) { return m.period; });
}
constexpr Method kPeriods{Sig{"periods"}, &periods,
                          "Period of every mode (s); infinity for a zero-frequency mode."};

Ref total_mass(const ModalResult& self, std::uint64_t d) { return values::f64(self.total_mass[direction(d)]); }
constexpr Method kTotalMass{Sig{"total_mass", u64("d")}, &total_mass,
                            "Total directional mass r_d' M r_d of direction `d` (0..5 = dx..rz)."};

// One six-valued field of every mode, in direction `d`.
template <Six Mode::*Field>
Ref directional(const ModalResult& self, std::uint64_t d) {
  const std::size_t k = direction(d);
  return per_mode(self, [k](const Mode& m) { return (m.*Field)[k]; });
}
constexpr Method kParticipation{Sig{"participation", u64("d")}, &directional<&Mode::participation>,
                                "Participation factor phi' M r_d of every mode in direction `d`."};
constexpr Method kEffectiveMass{Sig{"effective_mass", u64("d")}, &directional<&Mode::effective_mass>,
                                "Effective modal mass of every mode in direction `d`."};
constexpr Method kMassRatio{Sig{"mass_ratio", u64("d")}, &directional<&Mode::mass_ratio>,
                            "Effective mass over total mass, every mode, direction `d`."};

Ref cumulative_ratio(const ModalResult& self, std::uint64_t d) {
  const std::size_t k = direction(d);
  return values::list_of(self.cumulative_ratio, [k](const Six& ratios) { return values::f64(ratios[k]); });
}
constexpr Method kCumulativeRatio{Sig{"cumulative_ratio", u64("d")}, &cumulative_ratio,
                                  "Running sum of the mass ratios over modes 0..k, direction `d`."};

Ref mode_shape(const ModalResult& self, std::uint64_t i) {
  if (i >= self.modes.size()) throw TextError(brq_model::fmt("mode {} out of range", i));
  return values::f64_list(self.modes[static_cast<std::size_t>(i)].shape);
}
constexpr Method kModeShape{Sig{"mode_shape", u64("i")}, &mode_shape,
                            "Mass-normalised shape of mode `i`, six values per node (0 at blocked DOFs)."};

// The static pseudo-mode's mass: never negative, 0 for a NaN difference.
Ref missing_mass(const ModalResult& self, std::uint64_t dir) {
  const std::size_t k = direction(dir);
  double captured = 0.0;
  for (const Mode& m : self.modes) captured += m.effective_mass[k];
  const double missing = self.total_mass[k] - captured;
  return values::f64(missing > 0.0 ? missing : 0.0);
}
constexpr Method kMissingMass{Sig{"missing_mass", u64("dir")}, &missing_mass,
                              "Directional mass not captured by the modes: max(total - sum of effective\n"
                              "masses, 0)."};

ClassSpec modal_result_spec() {
  using R = ModalResult;
  return {.name = "ModalResult",
          .doc = "Result of a full modal analysis (`brasquel.ModalResult`).",
          .methods = {reader<R, kNModes>(), reader<R, kOmegas>(), reader<R, kFrequencies>(),
                      reader<R, kPeriods>(), reader<R, kTotalMass>(), reader<R, kParticipation>(),
                      reader<R, kEffectiveMass>(), reader<R, kMassRatio>(), reader<R, kCumulativeRatio>(),
                      reader<R, kModeShape>(), reader<R, kMissingMass>()}};
}

}  // namespace

ClassDef& modal_result_class() { return class_def<ModalResult, modal_result_spec>(); }

}  // namespace brasquel
