// `Envelope`: a typed envelope definition (ENV or ENV COMB) over result sources, with the
// privileged component whose extremes it tracks.
#include <charconv>
#include <string>
#include <string_view>

#include "brq_model/number_text.hpp"
#include "brq_py/envelopes.hpp"
#include "brq_py/words.hpp"
#include "combination_factors.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::EnvelopeKind;
using brq_analysis::EnvelopeSpec;
using brq_analysis::Privileged;

struct RawTerm {
  std::string word;
  std::int64_t id = 0;
  double cfmin = 0.0;
  double cfmax = 0.0;
};

RawTerm raw_term(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 4);
  return RawTerm{convert::str(items[0]), convert::i64(items[1]), convert::f64(items[2]),
                 convert::f64(items[3])};
}

EnvelopeKind kind_from_word(const std::string& word) {
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "env") return EnvelopeKind::Env;
  if (lower == "comb") return EnvelopeKind::Comb;
  throw brq_model::WordError(brq_model::fmt("unknown envelope kind '{}' (use 'env' or 'comb')", lower));
}

// A degree of freedom written as a number: digits with one optional leading "+", at most 5.
std::optional<std::uint8_t> numeric_dof(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 5) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

Privileged privileged_from_text(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    throw brq_model::WordError("privileged must be 'effort:<comp>'/'depla:<dof>'/'reaction:<dof>'");
  }
  const std::string family = brq_model::ascii_lower(std::string_view(text).substr(0, colon));
  const std::string_view part = std::string_view(text).substr(colon + 1);
  if (family == "effort") {
    return Privileged{Privileged::Family::Effort, static_cast<std::uint8_t>(brq_model::component_index(part))};
  }
  if (family == "depla" || family == "reaction") {
    const auto number = numeric_dof(part);
    const std::uint8_t index = number ? *number : static_cast<std::uint8_t>(brq_model::dof_index(part));
    return Privileged{family == "depla" ? Privileged::Family::Depla : Privileged::Family::Reaction,
                      index};
  }
  throw brq_model::WordError(brq_model::fmt("unknown privileged kind '{}'", family));
}

std::vector<RawTerm> raw_terms(PyObject* object) { return convert::list(object, raw_term); }

EnvelopeSpec make_envelope(std::int64_t id, const std::string& kind,
                           const std::vector<RawTerm>& raw,
                           const std::optional<std::string>& privileged,
                           std::optional<std::string> name) {
  EnvelopeSpec spec;
  spec.id = id;
  spec.name = std::move(name);
  spec.kind = kind_from_word(kind);
  for (std::size_t k = 0; k < raw.size(); ++k) {
    const RawTerm& term = raw[k];
    spec.terms.push_back(
        EnvelopeSpec::Term{parse_result_ref(term.word, term.id), term.cfmin, term.cfmax});
    require_finite_factor(term.cfmin, "Envelope", "cfmin", "term {}", k);
    require_finite_factor(term.cfmax, "Envelope", "cfmax", "term {}", k);
  }
  if (privileged) spec.privileged = privileged_from_text(*privileged);
  return spec;
}

constexpr Method kEnvelopeNew{Sig{"Envelope", i64("id"), str("kind"), arg("terms", raw_terms),
                                  opt_str("privileged"), opt_str("name")},
                              &make_envelope};

Ref get_id(const EnvelopeSpec& spec) { return values::i64(spec.id); }

ClassSpec envelope_spec() {
  return {.name = "Envelope",
          .doc = "A typed envelope (`brasquel.Envelope`) of per-component or privileged-component extremes over its terms.\n"
                 "`kind` is \"env\" (each source at a single coef) or \"comb\" (\"ENV COMB\", each term factored over\n"
                 "[cfmin, cfmax]). `terms` is a list of `(source_kind, id, cfmin, cfmax)`.\n"
                 "`privileged` is `None` or \"effort:<comp>\" / \"depla:<dof>\" / \"reaction:<dof>\" to track\n"
                 "concomitant values.",
          .init = constructor<EnvelopeSpec, kEnvelopeNew>(),
          .getters = {property<EnvelopeSpec, get_id>("id", nullptr)}};
}

}  // namespace

ClassDef& envelope_class() { return class_def<EnvelopeSpec, envelope_spec>(); }

}  // namespace brasquel
