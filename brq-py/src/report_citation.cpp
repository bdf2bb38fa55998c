// `require_citation`: the citation guard for scripts that build report rows themselves.
#include "brq_py/functions.hpp"
#include "brq_py/report.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

// Exposes the engine's `require_citation` as a module-level Python function: it returns the held
// clause text for a code as a Python `str`, and it forwards whatever the engine raises when no
// usable text is given.
Ref require_citation(const std::string& code, const std::optional<std::string>& held) {
  return values::text(brq_analysis::output::require_citation(code, held));
}
constexpr Method kRequireCitation{
    Sig{"require_citation", str("code"), opt_str("held")}, &require_citation,
    "F7 \u2014 the citation guard, exposed for scripts that build report rows programmatically: "
    "returns the\n"
    "verbatim held clause `text` for `code`, or raises if no held text was supplied (the v1 "
    "boundary \u2014\n"
    "the report never mints a clause number). `held=None` or whitespace \u21d2 raise."};

}  // namespace

// The `PyMethodDef` is a function-local static built on the first call, so the returned pointer
// stays valid for as long as the program runs.
PyMethodDef* require_citation_function() {
  static PyMethodDef def = function<kRequireCitation>();
  return &def;
}

}  // namespace brasquel
