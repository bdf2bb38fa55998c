// `TangentState`: read-only views of a saved tangent's provenance and size.
#include <optional>
#include <utility>

#include "brq_py/tangent.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace tg = brq_analysis::tangent;
using tg::TangentState;

Ref id_list(const std::vector<brq_model::Id>& ids) {
  return values::list_of(ids, [](brq_model::Id id) { return values::i64(id); });
}

Ref source(const TangentState& self) { return values::text(tg::source_text(self.provenance.source)); }
Ref converged(const TangentState& self) { return values::boolean(self.provenance.converged); }
Ref regularized(const TangentState& self) { return values::boolean(self.provenance.regularized); }
Ref active_bars(const TangentState& self) {
  return self.provenance.active ? id_list(self.provenance.active->bars) : none();
}
Ref active_supports(const TangentState& self) {
  return self.provenance.active ? id_list(self.provenance.active->supports) : none();
}
Ref section_overrides(const TangentState& self) {
  return values::list_of(self.provenance.section_overrides, [](const std::pair<std::uint64_t, std::uint64_t>& o) {
    return values::tuple(values::u64(o.first), values::u64(o.second));
  });
}
Ref n_free(const TangentState& self) { return values::u64(self.n_free()); }

ClassSpec tangent_state_spec() {
  using T = TangentState;
  return {.name = "TangentState",
          .doc = "A saved tangent (`brasquel.TangentState`): the stiffness of a model linearised about\n"
                 "one equilibrium state, for analyses about that state.",
          .getters = {
              property<T, source>("source",
                                  "Provenance: \"static_case:<id>\", \"etat:<label>\" or \"cable_state:<id>\"."),
              property<T, converged>("converged", "The state is a converged equilibrium."),
              property<T, regularized>("regularized",
                                       "A numerical regularisation was active when the tangent was saved."),
              property<T, active_bars>("active_bars",
                                       "Active bar ids of a staged tangent; `None` for the whole model."),
              property<T, active_supports>(
                  "active_supports", "Active support node ids of a staged tangent; `None` for the whole model."),
              property<T, section_overrides>("section_overrides",
                                             "The (bar id, section id) rebindings carried by the tangent."),
              property<T, n_free>("n_free", "Free-DOF count of the saved operator.")}};
}

}  // namespace

ClassDef& tangent_state_class() { return class_def<TangentState, tangent_state_spec>(); }

}  // namespace brasquel
