// `ModalResult`: the modal basis of one analysis, its per-direction quantities, mode selection,
// average damping and the response-spectrum analyses. Every reader takes shared access only; the
// value never changes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_analysis/mass_damping/damping.hpp"
#include "brq_analysis/mass_damping/mode_selection.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;
namespace md = brq_analysis::mass_damping;
using dyn::ModalResult;
using dyn::Mode;
using dyn::Six;

// Accepts 0 to 5 (dx..rz) and raises TextError for anything larger. The argument is unsigned, so
// there is no lower bound to check.
std::size_t direction(std::uint64_t d) {
  if (d > 5) throw TextError(brq_model::fmt("direction {} must be a global DOF in 0..6", d));
  return static_cast<std::size_t>(d);
}

// Builds a Python list with one float per mode, in the stored mode order.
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

// The direction is checked before indexing, so an index above 5 never reaches the six-valued
// array.
Ref total_mass(const ModalResult& self, std::uint64_t d) { return values::f64(self.total_mass[direction(d)]); }
constexpr Method kTotalMass{Sig{"total_mass", u64("d")}, &total_mass,
                            "Total directional mass r_d' M r_d of direction `d` (0..5 = dx..rz)."};

// One six-valued field of every mode, in direction `d`.
template <Six Mode::*Field>
Ref directional(const ModalResult& self, std::uint64_t d) {
  // The member pointer selects which six-valued field is read. For example, `participation` with d
  // = 2 returns the third component of every mode's participation.
  const std::size_t k = direction(d);
  return per_mode(self, [k](const Mode& m) { return (m.*Field)[k]; });
}
constexpr Method kParticipation{Sig{"participation", u64("d")}, &directional<&Mode::participation>,
                                "Participation factor phi' M r_d of every mode in direction `d`."};
constexpr Method kEffectiveMass{Sig{"effective_mass", u64("d")}, &directional<&Mode::effective_mass>,
                                "Effective modal mass of every mode in direction `d`."};
constexpr Method kMassRatio{Sig{"mass_ratio", u64("d")}, &directional<&Mode::mass_ratio>,
                            "Effective mass over total mass, every mode, direction `d`."};

// Reads the stored running sums rather than summing here. For example, mass ratios 0.6 and 0.3 in
// a direction give 0.6 and 0.9.
Ref cumulative_ratio(const ModalResult& self, std::uint64_t d) {
  const std::size_t k = direction(d);
  return values::list_of(self.cumulative_ratio, [k](const Six& ratios) { return values::f64(ratios[k]); });
}
constexpr Method kCumulativeRatio{Sig{"cumulative_ratio", u64("d")}, &cumulative_ratio,
                                  "Running sum of the mass ratios over modes 0..k, direction `d`."};

Ref mode_shape(const ModalResult& self, std::uint64_t i) {
  // `i` is unsigned, so only the upper bound needs a check.
  if (i >= self.modes.size()) throw TextError(brq_model::fmt("mode {} out of range", i));
  return values::f64_list(self.modes[static_cast<std::size_t>(i)].shape);
}
constexpr Method kModeShape{Sig{"mode_shape", u64("i")}, &mode_shape,
                            "Mass-normalised shape of mode `i`, six values per node in global axes (0 at blocked DOFs;\n"
                            "a turned support frame is turned back, like static displacements)."};

// The static pseudo-mode's mass: never negative, 0 for a NaN difference.
Ref missing_mass(const ModalResult& self, std::uint64_t dir) {
  // Sums the effective masses of all modes, subtracts the sum from the total and clamps. With a
  // total of 100 and 95 captured the result is 5. If 101 is captured, the negative difference
  // gives 0. A NaN difference fails `> 0.0` and also gives 0.
  const std::size_t k = direction(dir);
  double captured = 0.0;
  for (const Mode& m : self.modes) captured += m.effective_mass[k];
  const double missing = self.total_mass[k] - captured;
  return values::f64(missing > 0.0 ? missing : 0.0);
}
constexpr Method kMissingMass{Sig{"missing_mass", u64("dir")}, &missing_mass,
                              "Directional mass not captured by the modes: max(total - sum of effective\n"
                              "masses, 0)."};

// --- mode selection and average damping --------------------------------------------------------

std::vector<std::size_t> direction_list(PyObject* object) {
  // Each item is converted with `convert::u64` and not range-checked here. Unlike `direction`,
  // entries above 5 are passed on to the selection routines.
  return convert::list(object, [](PyObject* item) { return static_cast<std::size_t>(convert::u64(item)); });
}

// The default direction list: the three translations.
struct Translations {
  // Converting a `Translations` yields {0, 1, 2}. `default_text` supplies "..." as the text for
  // this default in place of the list.
  operator std::vector<std::size_t>() const { return {0, 1, 2}; }
};
std::string default_text(Translations) { return "..."; }
// Pairs the argument name with the list converter and the translation default, so an omitted
// `directions` becomes [0, 1, 2].
constexpr Defaulted<std::vector<std::size_t>, Translations> translations_default(const char* name) {
  return {name, direction_list, Translations{}};
}

Ref select_modes_by_ratio(const ModalResult& self, double target, const std::vector<std::size_t>& directions) {
  // The Python order (target, directions) differs from the engine's order (directions, target).
  return values::u64(md::select_modes_by_ratio(self, directions, target));
}
constexpr Method kSelectModesByRatio{
    Sig{"select_modes_by_ratio", f64("target"), translations_default("directions")}, &select_modes_by_ratio,
    "Number of leading modes after which the cumulative mass ratio reaches `target` in any of\n"
    "`directions` (default [0, 1, 2]; entries above 5 skipped); `n_modes()` when it never does."};

Ref select_modes_each_direction(const ModalResult& self, double target, const std::vector<std::size_t>& directions) {
  return values::u64(md::select_modes_each_direction(self, directions, target));
}
constexpr Method kSelectModesEachDirection{
    Sig{"select_modes_each_direction", f64("target"), translations_default("directions")},
    &select_modes_each_direction,
    "Number of leading modes after which the cumulative mass ratio reaches `target` in every listed\n"
    "direction with mass (EN 1998-2 4.3.3.3.1); 0 when no listed direction has mass."};

Ref select_modes_by_frequency(const ModalResult& self, double f_max) {
  return values::u64(md::select_modes_by_frequency(self, f_max));
}
constexpr Method kSelectModesByFrequency{
    Sig{"select_modes_by_frequency", f64("f_max")}, &select_modes_by_frequency,
    "Number of leading modes whose frequency (Hz) does not exceed `f_max`."};

Ref average_modal_damping(const ModalResult& self, const std::vector<double>& ratios, std::uint64_t direction) {
  // A direction above 5 is mapped to 6 instead of raising as `direction` does. Any larger u64 thus
  // reaches the engine as a single out-of-range value, for which the doc promises 0.0.
  const std::size_t d = direction > 5 ? 6 : static_cast<std::size_t>(direction);
  return values::f64(md::average_modal_damping(self, ratios, d));
}
constexpr Method kAverageModalDamping{
    Sig{"average_modal_damping", arg("ratios", convert::f64_list), u64("direction", 0)}, &average_modal_damping,
    "Damping ratios of the leading modes weighted by their effective masses in `direction`; the\n"
    "plain mean without directional mass, 0.0 for a direction above 5."};

// --- response spectrum ---------------------------------------------------------------------------

dyn::ModalCombination combination_rule(const std::string& rule) {
  // The rule is lowercased first, so "CQC" and "Srss" are accepted. The error message shows the
  // lowercased word.
  const std::string word = brq_model::ascii_lower(rule);
  if (word == "cqc") return dyn::ModalCombination::Cqc;
  if (word == "srss") return dyn::ModalCombination::Srss;
  throw TextError(brq_model::fmt("unknown combination rule '{}'", word));
}

// The tuple order is (base_shear, modal_base_shears, displacements), the same for both spectrum
// methods.
Ref spectral_tuple(const dyn::SpectralResponse& response) {
  return values::tuple(values::f64(response.base_shear), values::f64_list(response.modal_base_shears),
                       values::f64_list(response.displacements));
}

constexpr auto spectrum_param = instance<dyn::Spectrum, spectrum_class>;

Ref response_spectrum(const ModalResult& self, std::uint64_t dir, const Borrowed<dyn::Spectrum>& spectrum, double xi,
                      const std::string& rule) {
  // The direction and the rule are checked before the engine runs, so bad input raises TextError
  // without starting the analysis. A `std::overflow_error` from the engine is reported with the
  // prefix.
  const std::size_t d = direction(dir);
  const dyn::ModalCombination combination = combination_rule(rule);
  return spectral_tuple(engine_call<std::overflow_error>(
      "response_spectrum: ", [&] { return dyn::response_spectrum(self, d, *spectrum, combination, xi); }));
}
constexpr Method kResponseSpectrum{
    Sig{"response_spectrum", u64("dir"), spectrum_param("spectrum"), f64("xi", 0.05), str("rule", "srss")},
    &response_spectrum,
    "Response-spectrum analysis for ground motion along `dir`, modes combined by \"srss\" or \"cqc\"\n"
    "(damping `xi`). Returns `(base_shear, modal_base_shears, displacements)`, the peak\n"
    "displacements combined per global component."};

Ref response_spectrum_modal_damping(const ModalResult& self, std::uint64_t dir,
                                    const Borrowed<dyn::Spectrum>& spectrum, const std::vector<double>& xis,
                                    const std::string& rule) {
  const std::size_t d = direction(dir);
  // There must be one ratio per mode. For example, 4 ratios for 5 modes raises "xis has 4 ratios
  // but there are 5 modes". This check runs before the rule is parsed, so a size mismatch is
  // reported even when the rule is also wrong.
  if (xis.size() != self.modes.size())
    throw TextError(brq_model::fmt("xis has {} ratios but there are {} modes", xis.size(), self.modes.size()));
  const dyn::ModalCombination combination = combination_rule(rule);
  return spectral_tuple(engine_call<std::overflow_error>("response_spectrum_modal_damping: ", [&] {
    return dyn::response_spectrum_modal_damping(self, d, *spectrum, xis, combination);
  }));
}
// The default rule here is "cqc", while `response_spectrum` defaults to "srss".
constexpr Method kResponseSpectrumModalDamping{
    Sig{"response_spectrum_modal_damping", u64("dir"), spectrum_param("spectrum"), arg("xis", convert::f64_list),
        str("rule", "cqc")},
    &response_spectrum_modal_damping,
    "`response_spectrum` with one damping ratio per mode (`xis`), used by the unequal-damping CQC.\n"
    "Returns `(base_shear, modal_base_shears, displacements)`."};

// Every method only reads the result; the time-history method is appended to the same list.
ClassSpec modal_result_spec() {
  using R = ModalResult;
  return {.name = "ModalResult",
          .doc = "Result of a full modal analysis (`brasquel.ModalResult`).",
          .methods = {reader<R, kNModes>(), reader<R, kOmegas>(), reader<R, kFrequencies>(),
                      reader<R, kPeriods>(), reader<R, kTotalMass>(), reader<R, kParticipation>(),
                      reader<R, kEffectiveMass>(), reader<R, kMassRatio>(), reader<R, kCumulativeRatio>(),
                      reader<R, kModeShape>(), reader<R, kMissingMass>(), reader<R, kSelectModesByRatio>(),
                      reader<R, kSelectModesEachDirection>(), reader<R, kSelectModesByFrequency>(),
                      reader<R, kAverageModalDamping>(), reader<R, kResponseSpectrum>(),
                      reader<R, kResponseSpectrumModalDamping>(), modal_time_history_method()}};
}

}  // namespace

ClassDef& modal_result_class() { return class_def<ModalResult, modal_result_spec>(); }

}  // namespace brasquel
