// `Combination`: a typed load combination Σ coef · source, sources named by kind and id.
#include <string>

#include "brq_py/envelopes.hpp"
#include "brq_py/words.hpp"
#include "combination_factors.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::CombinationSpec;

struct RawTerm {
  std::string word;
  std::int64_t id = 0;
  double coefficient = 0.0;
};

RawTerm raw_term(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 3);
  return RawTerm{convert::str(items[0]), convert::i64(items[1]), convert::f64(items[2])};
}

std::vector<RawTerm> raw_terms(PyObject* object) { return convert::list(object, raw_term); }

CombinationSpec make_combination(std::int64_t id, const std::vector<RawTerm>& raw,
                                 std::optional<std::string> name) {
  CombinationSpec spec;
  spec.id = id;
  spec.name = std::move(name);
  for (std::size_t k = 0; k < raw.size(); ++k) {
    const RawTerm& term = raw[k];
    spec.terms.push_back(CombinationSpec::Term{parse_result_ref(term.word, term.id), term.coefficient});
    require_finite_factor(term.coefficient, "Combination", "coef", "term {}", k);
  }
  return spec;
}

Ref get_id(const CombinationSpec& spec) { return values::i64(spec.id); }

constexpr Method kCombinationNew{
    Sig{"Combination", i64("id"), arg("terms", raw_terms), opt_str("name")}, &make_combination};

ClassSpec combination_spec() {
  return {.name = "Combination",
          .doc = "A typed load combination (`brasquel.Combination`) `\u03a3 coef \u00b7 source`.\n"
                 "`terms` is a list of `(kind, id, coef)` with `kind` one of \"case\", \"comb\", \"env\", \"etat\",\n"
                 "\"phasage\", \"spectre\", \"historique\", and `id` the referenced entity's id.",
          .init = constructor<CombinationSpec, kCombinationNew>(),
          .getters = {property<CombinationSpec, get_id>("id", nullptr)}};
}

}  // namespace

ClassDef& combination_class() { return class_def<CombinationSpec, combination_spec>(); }

}  // namespace brasquel
