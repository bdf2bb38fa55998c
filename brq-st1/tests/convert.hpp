// Test helpers: a deck text run through the whole converter, or through an interpreter whose
// state the test then reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "brq_st1/builder.hpp"
#include "brq_st1/driver.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::testing {

inline driver::St1Par spatiale_par() { return driver::St1Par{"spatiale", 128}; }

// The deck record, or the driver's error text in `error`.
struct Converted {
  std::optional<builder::Deck> deck;
  std::string error;
  const brq_model::Model& model() const { return deck->model; }
};

inline Converted convert(std::string_view text, bool lenient = false, const driver::St1Par& par = spatiale_par(),
                         const Limits& limits = {}) {
  Converted out;
  try {
    out.deck = driver::run_st1_str_inner(text, ".", par, lenient, limits);
  } catch (const driver::DriverError& e) {
    out.error = e.what();
  }
  return out;
}

// The names a section after the static solve sees: the solve defined `_deck_ids`, which each
// analysis call of the later sections goes through.
inline emit::ScriptNames names_after_solve() {
  emit::ScriptNames names;
  names.bind("_deck_ids");
  return names;
}

inline std::string error_of(std::string_view text, bool lenient = false, const driver::St1Par& par = spatiale_par(),
                            const Limits& limits = {}) {
  auto c = convert(text, lenient, par, limits);
  return c.deck ? "no error" : c.error;
}

inline std::string script_of(std::string_view text, bool lenient = false, const driver::St1Par& par = spatiale_par()) {
  auto c = convert(text, lenient, par);
  return c.deck ? emit::deck_to_python(*c.deck) : "error: " + c.error;
}

// An interpreter over `text` whose variables the test reads after exec.
struct Interpreter {
  std::unique_ptr<const driver::FrontEnd> fe;
  builder::Builder b;
  explicit Interpreter(std::string_view text, const Limits& limits = {})
      : fe(driver::front_end(text, ".", driver::St1Par{}, limits)), b(expr::Env(limits), false) {}
  // The error text of the run, or "ok".
  std::string run() {
    try {
      b.exec(fe->toks());
      b.close_deck();
    } catch (const builder::BuildError& e) {
      return e.what();
    }
    return "ok";
  }
  std::optional<double> scalar(std::string_view name) const { return b.env.scalar(name); }
};

}  // namespace brq_st1::testing
