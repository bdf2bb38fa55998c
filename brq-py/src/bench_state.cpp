// `BenchState`: whether a pretensioned strand is still on its casting bench.
#include <string>

#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::prestress::BenchState;

// Python gets instances only through these two static methods, since the spec has no `init` and
// the class is created with instantiation disallowed.
Ref on_bench() { return make_instance(bench_state_class(), BenchState::OnBench); }
constexpr Method kOnBench{Sig{"on_bench"}, &on_bench, "Still on the bench."};

Ref transferred() { return make_instance(bench_state_class(), BenchState::Transferred); }
constexpr Method kTransferred{Sig{"transferred"}, &transferred, "Released into the member."};

// Every value other than OnBench is named "transferred".
const char* state_name(BenchState state) {
  return state == BenchState::OnBench ? "on_bench" : "transferred";
}

Ref name(const BenchState& self) { return values::text(state_name(self)); }
constexpr Method kName{Sig{"name"}, &name, "\"on_bench\" or \"transferred\"."};

Ref is_on_bench(const BenchState& self) { return values::boolean(self == BenchState::OnBench); }
constexpr Method kIsOnBench{Sig{"is_on_bench"}, &is_on_bench, "Whether still on the bench."};

// For example, "BenchState.on_bench", built from the same name `name()` returns.
Ref repr(const BenchState& self) { return values::text(std::string("BenchState.") + state_name(self)); }

ClassSpec state_spec() {
  return {.name = "BenchState",
          .doc = "Bench state of a pretensioned strand (`brasquel.BenchState`).",
          .methods = {static_method<kOnBench>(), static_method<kTransferred>(),
                      reader<BenchState, kName>(), reader<BenchState, kIsOnBench>()},
          .slots = {repr_slot<BenchState, repr>()}};
}

}  // namespace

ClassDef& bench_state_class() { return class_def<BenchState, state_spec>(); }

}  // namespace brasquel
