/*
 * Gives the front end's tokens to the list parser, then to a DIM command and to an assignment to
 * l, trapping when the list parser consumes more tokens than exist or yields more values than the
 * list limit.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brq_st1/driver.hpp"
#include "brq_st1/list.hpp"
#include "brq_st1/variable_commands.hpp"
#include "seeded_env.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brq_st1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto fe = driver::front_end(text, ".", driver::St1Par{}, fuzzing::kLimits);
    const auto t = fe->toks();
    // Seeded per input and not const: the DIM may write to it, and the assignment then sees that
    // change.
    expr::Env env = fuzzing::seeded_env();
    try {
      const auto parsed = list::parse_list(t, env);
      if (parsed.consumed > t.size() || parsed.list.values.size() > fuzzing::kLimits.max_list_values)
        __builtin_trap();
    } catch (const list::ListError&) {
    }
    // The same tokens as a DIM and as the right-hand side of an assignment.
    const std::int64_t nodes[] = {1, 2};
    try {
      builder::cmd_dim(env, t);
    } catch (const builder::BuildError&) {
    }
    try {
      builder::cmd_assign(env, "l", t, nodes);
    } catch (const builder::BuildError&) {
    }
  } catch (const driver::DriverError&) {
  }
  return 0;
}
