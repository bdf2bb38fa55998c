// `SectionAbscissa`: where the study sections of a bar lie (relative, absolute or equal
// divisions), resolved against a bar length.
#include <string>
#include <variant>

#include "brq_py/study.hpp"
#include "py_values.hpp"
#include "value_text.hpp"

namespace brasquel {

namespace {

using brq_model::SectionAbscissa;
// The values are stored as given in the Rel alternative. Clamping and the single-value case are
// left to resolve in brq_model.
Ref make_rel(const std::vector<double>& values) {
  SectionAbscissa::Rel value{values};
  return make_section_abscissa(SectionAbscissa{value});
}
constexpr Method kRel{
    Sig{"rel", arg("values", convert::f64_list)}, &make_rel,
    "Explicit **relative** abscissae `xi \u2208 [0,1]` (clamped). A single value \u21d2 legacy `SEUL`."};

// Same as rel but in the Abs alternative, so resolve treats the numbers as distances rather than
// fractions.
Ref make_abs(const std::vector<double>& values) {
  SectionAbscissa::Abs value{values};
  return make_section_abscissa(SectionAbscissa{value});
}
constexpr Method kAbs{
    Sig{"abs", arg("values", convert::f64_list)}, &make_abs,
    "Explicit **absolute** abscissae (distances from the origin end), divided by the bar length and\n"
    "clamped to `[0,1]` on resolve; a non-positive length puts every section at the origin."};

// With n = 4 the doc gives five sections at xi = 0, 0.25, 0.5, 0.75 and 1.
Ref make_divisions(std::uint64_t n) {
  const SectionAbscissa abscissa{SectionAbscissa::Divisions{n}};
  return make_section_abscissa(abscissa);
}
constexpr Method kDivisions{
    Sig{"divisions", u64("n")}, &make_divisions,
    "Uniform subdivision into `n` equal segments \u21d2 `n+1` sections at `xi = i/n`."};

// Each resolved point becomes an (s_abs, xi) tuple, in the order resolve returns them.
Ref resolve(const SectionAbscissa& self, double length) {
  return values::list_of(self.resolve(length), [](const brq_model::AbscissaPoint& p) {
    return values::tuple(values::f64(p.s_abs), values::f64(p.xi));
  });
}
constexpr Method kResolve{
    Sig{"resolve", f64("length")}, &resolve,
    "Resolve to ordered `(s_abs, xi)` sections for a bar of length `length`: relative values\n"
    "clamped, absolute values divided by `length`, divisions at `i/n`; sorted ascending, duplicates\n"
    "kept."};

Ref kind(const SectionAbscissa& self) { return values::text(self.kind_name()); }
constexpr Method kKind{Sig{"kind"}, &kind,
                       "The spec name (`\"rel\"` / `\"abs\"` / `\"divisions\"`)."};

// Picks the text at compile time from the held alternative's type. The final else covers Divisions
// and would also take any alternative added later, printing it as divisions. The output mirrors
// the constructor call, for example "SectionAbscissa.divisions(4)".
std::string repr_text(const SectionAbscissa& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, SectionAbscissa::Rel>) {
          return "SectionAbscissa.rel(" + short_float_list(v.values) + ")";
        } else if constexpr (std::is_same_v<V, SectionAbscissa::Abs>) {
          return "SectionAbscissa.abs(" + short_float_list(v.values) + ")";
        } else {
          return "SectionAbscissa.divisions(" + std::to_string(v.n) + ")";
        }
      },
      value.value);
}

Ref repr(const SectionAbscissa& value) { return values::text(repr_text(value)); }

ClassSpec abscissa_spec() {
  return {.name = "SectionAbscissa",
          .doc = "A study-section abscissa definition (`brasquel.SectionAbscissa`), the ETUDE positions of a\n"
                 "bar: `rel` (relative `xi`, SEUL for a single value), `abs` (distances from the origin end, SUP\n"
                 "list) or `divisions` (PAS: `n` equal segments). `resolve(length)` gives the ordered sections.",
          .methods = {static_method<kRel>(), static_method<kAbs>(), static_method<kDivisions>(),
                      reader<SectionAbscissa, kResolve>(), reader<SectionAbscissa, kKind>()},
          .slots = {repr_slot<SectionAbscissa, repr>()}};
}

}  // namespace

ClassDef& section_abscissa_class() { return class_def<SectionAbscissa, abscissa_spec>(); }

// The static constructors and any other module that needs a Python SectionAbscissa all go through
// here, so every instance uses the same class object.
Ref make_section_abscissa(brq_model::SectionAbscissa value) {
  return make_instance(section_abscissa_class(), std::move(value));
}

// Exposes the same text as the repr slot, so other modules print an abscissa exactly as Python
// shows it.
std::string section_abscissa_repr(const brq_model::SectionAbscissa& value) {
  return repr_text(value);
}

}  // namespace brasquel
