// `require_citation`: the citation guard for scripts that build report rows themselves.
#include "brq_py/functions.hpp"
#include "brq_py/report.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

constexpr Signature kRequireCitation{"require_citation", {req("code"), opt("held", "None")}};
Ref require_citation(const Args& a) {
  const std::string code = a.str(0);
  const std::optional<std::string> held = a.opt_str(1);
  return values::text(brq_analysis::output::require_citation(code, held));
}

constexpr const char* kRequireCitationDoc =
    "F7 \u2014 the citation guard, exposed for scripts that build report rows programmatically: "
    "returns the\n"
    "verbatim held clause `text` for `code`, or raises if no held text was supplied (the v1 "
    "boundary \u2014\n"
    "the report never mints a clause number). `held=None` or whitespace \u21d2 raise.";

}  // namespace

PyMethodDef* require_citation_function() {
  static PyMethodDef def = function<require_citation, kRequireCitation>(kRequireCitationDoc);
  return &def;
}

}  // namespace brasquel
