/*
 * Turns arbitrary bytes into tokens through the front end, then gives those tokens to the
 * evaluator, the prefix evaluator and the boolean parser, trapping on a non-finite value or a
 * consumed count past the token count.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brq_st1/driver.hpp"
#include "brq_st1/expr.hpp"
#include "seeded_env.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brq_st1;
  // Built once for all inputs; each evaluation only reads it.
  static const expr::Env env = fuzzing::seeded_env();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto fe = driver::front_end(text, ".", driver::St1Par{}, fuzzing::kLimits);
    const auto t = fe->toks();
    try {
      if (!std::isfinite(expr::eval(t, env))) __builtin_trap();
    } catch (const expr::ExprError&) {
    }
    try {
      const auto prefix = expr::eval_prefix(t, env);
      if (prefix.consumed > t.size()) __builtin_trap();
    } catch (const expr::ExprError&) {
    }
    try {
      expr::BoolParser parser(t, env);
      parser.or_(0);
      if (parser.position() > t.size()) __builtin_trap();
    } catch (const expr::ExprError&) {
    }
  } catch (const driver::DriverError&) {
  }
  return 0;
}
