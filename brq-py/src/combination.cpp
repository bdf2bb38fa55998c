// `Combination`: a typed load combination Σ coef · source, sources named by kind and id.
#include <string>

#include "brq_py/envelopes.hpp"
#include "brq_py/words.hpp"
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

constexpr Signature kCombinationNew{"Combination", {req("id"), req("terms"), opt("name", "None")}};
CombinationSpec make_combination(const Args& a) {
  CombinationSpec spec;
  spec.id = a.i64(0);
  const std::vector<RawTerm> raw =
      a.with_note(1, [](PyObject* object) { return convert::list(object, raw_term); });
  spec.name = a.opt_str(2);
  for (const RawTerm& term : raw) {
    spec.terms.push_back(CombinationSpec::Term{parse_result_ref(term.word, term.id), term.coefficient});
  }
  return spec;
}

Ref get_id(const CombinationSpec& spec) { return values::i64(spec.id); }

constexpr const char* kCombinationDoc =
    "A typed load combination (`brasquel.Combination`) `\u03a3 coef \u00b7 source`.\n"
    "`terms` is a list of `(kind, id, coef)` with `kind` one of \"case\", \"comb\", \"env\", \"etat\",\n"
    "\"phasage\", \"spectre\", \"historique\", and `id` the referenced entity's id.";

PyGetSetDef* combination_getters() {
  static PyGetSetDef table[] = {
      property<CombinationSpec, get_id>("id", nullptr),
      PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return table;
}

void describe_combination(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<CombinationSpec>(slots, spec, make_doc(kCombinationNew, kCombinationDoc, false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back({Py_tp_new, reinterpret_cast<void*>(
                                  &constructor<CombinationSpec, make_combination, kCombinationNew>)});
  slots.push_back({Py_tp_getset, combination_getters()});
}

}  // namespace

ClassDef& combination_class() {
  static ClassDef def{"Combination", false, &describe_combination};
  return def;
}

}  // namespace brasquel
