// The `Carriageway` class.
#include "brq_py/carriageway.hpp"

namespace brasquel {

namespace {

ClassSpec carriageway_spec() {
  return {.name = "Carriageway",
          .doc = "A carriageway over deck-line bars with its Fascicule 61 Titre II lane division\n"
                 "(`brasquel.Carriageway`); made by `Model.add_carriageway`."};
}

}  // namespace

ClassDef& carriageway_class() { return class_def<PyCarriageway, carriageway_spec>(); }

}  // namespace brasquel
