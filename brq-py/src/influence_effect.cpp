// The influence effect of the builders' keywords: a reaction or displacement needs a node, a bar
// force a bar and a force component.
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/dynamics.hpp"

namespace brasquel {

namespace {

[[noreturn]] void needs(std::string_view function, const std::string& kind, const char* argument) {
  throw TextError(brq_model::fmt("{}({}) needs '{}'", function, kind, argument));
}

}  // namespace

brq_analysis::InfluenceEffect effect_from_args(std::string_view function, const std::string& kind,
                                               std::optional<std::int64_t> node, std::uint64_t comp,
                                               std::optional<std::int64_t> bar, double xi,
                                               const std::string& force_comp) {
  namespace il = brq_analysis::influence;
  if (kind == "reaction") {
    if (!node) needs(function, kind, "node");
    return il::Reaction{*node, comp};
  }
  if (kind == "displacement") {
    if (!node) needs(function, kind, "node");
    return il::Displacement{*node, comp};
  }
  if (kind == "bar_force") {
    if (!bar) needs(function, kind, "bar");
    return il::BarForce{brq_model::component_index(force_comp), *bar, xi};
  }
  throw TextError(brq_model::fmt("unknown IL kind '{}'", kind));
}

}  // namespace brasquel
