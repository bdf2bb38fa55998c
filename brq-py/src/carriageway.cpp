// The `Carriageway` class.
#include "brq_py/carriageway.hpp"

namespace brasquel {

namespace {

void describe_carriageway(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<PyCarriageway>(
      slots, spec,
      "A carriageway over deck-line bars with its Fascicule 61 Titre II lane division\n"
      "(`brasquel.Carriageway`); made by `Model.add_carriageway`.");
}

}  // namespace

ClassDef& carriageway_class() {
  static ClassDef def{"Carriageway", false, &describe_carriageway};
  return def;
}

}  // namespace brasquel
