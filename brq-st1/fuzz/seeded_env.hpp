// The environment the expression and list targets evaluate against.
#pragma once

#include "brq_st1/expr.hpp"
#include "fuzz_limits.hpp"

namespace brq_st1::fuzzing {

inline expr::Env seeded_env() {
  expr::Env env(kLimits);
  env.set_scalar("pi", 3.141592653589793);
  env.set_scalar("x", 2.5);
  env.set_list("l", {1.0, 2.0, 3.0});
  env.dim("a", 3);
  env.set_array_elem("a", 1, 7.0);
  return env;
}

}  // namespace brq_st1::fuzzing
