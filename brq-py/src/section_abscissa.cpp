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
using AbscissaBox = Box<SectionAbscissa>;

constexpr Signature kRel{"rel", {req("values")}};
Ref make_rel(const Args& a) {
  SectionAbscissa::Rel value{a.with_note(0, convert::f64_list)};
  return make_section_abscissa(SectionAbscissa{value});
}

constexpr Signature kAbs{"abs", {req("values")}};
Ref make_abs(const Args& a) {
  SectionAbscissa::Abs value{a.with_note(0, convert::f64_list)};
  return make_section_abscissa(SectionAbscissa{value});
}

constexpr Signature kDivisions{"divisions", {req("n")}};
Ref make_divisions(const Args& a) {
  SectionAbscissa::Divisions value{a.with_note(0, convert::u64)};
  return make_section_abscissa(SectionAbscissa{value});
}

constexpr Signature kResolve{"resolve", {req("length")}};
Ref resolve(AbscissaBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const double length = a.f64(0);
  return values::list_of(self.value.resolve(length), [](const brq_model::AbscissaPoint& p) {
    return values::tuple(values::f64(p.s_abs), values::f64(p.xi));
  });
}

constexpr Signature kKind{"kind", {}};
Ref kind(AbscissaBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::text(self.value.kind_name());
}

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

constexpr const char* kAbscissaDoc =
    "A study-section abscissa definition (`brasquel.SectionAbscissa`), the ETUDE positions of a\n"
    "bar: `rel` (relative `xi`, SEUL for a single value), `abs` (distances from the origin end, SUP\n"
    "list) or `divisions` (PAS: `n` equal segments). `resolve(length)` gives the ordered sections.";

constexpr const char* kAbsDoc =
    "Explicit **absolute** abscissae (distances from the origin end), divided by the bar length and\n"
    "clamped to `[0,1]` on resolve; a non-positive length puts every section at the origin.";

constexpr const char* kResolveDoc =
    "Resolve to ordered `(s_abs, xi)` sections for a bar of length `length`: relative values\n"
    "clamped, absolute values divided by `length`, divisions at `i/n`; sorted ascending, duplicates\n"
    "kept.";

PyMethodDef* abscissa_methods() {
  static PyMethodDef table[] = {
      static_method<make_rel, kRel>(
          "Explicit **relative** abscissae `xi \u2208 [0,1]` (clamped). A single value \u21d2 "
          "legacy `SEUL`."),
      static_method<make_abs, kAbs>(kAbsDoc),
      static_method<make_divisions, kDivisions>(
          "Uniform subdivision into `n` equal segments \u21d2 `n+1` sections at `xi = i/n`."),
      method<SectionAbscissa, resolve, kResolve>(kResolveDoc),
      method<SectionAbscissa, kind, kKind>(
          "The spec name (`\"rel\"` / `\"abs\"` / `\"divisions\"`)."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_abscissa(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<SectionAbscissa>(slots, spec, kAbscissaDoc);
  slots.push_back({Py_tp_methods, abscissa_methods()});
  slots.push_back(text_slot<SectionAbscissa, repr>(Py_tp_repr));
}

}  // namespace

ClassDef& section_abscissa_class() {
  static ClassDef def{"SectionAbscissa", false, &describe_abscissa};
  return def;
}

Ref make_section_abscissa(brq_model::SectionAbscissa value) {
  return make_instance(section_abscissa_class(), std::move(value));
}

std::string section_abscissa_repr(const brq_model::SectionAbscissa& value) {
  return repr_text(value);
}

}  // namespace brasquel
