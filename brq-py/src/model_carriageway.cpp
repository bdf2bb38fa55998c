// `Model.add_carriageway`: a traffic carriageway over a list of bars. It takes shared access and
// reads nothing of the model; the bars are not looked up.
#include <vector>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_py/carriageway.hpp"
#include "brq_py/vehicles.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

std::vector<std::uint64_t> bar_ids(PyObject* object) { return convert::list(object, convert::u64); }

Ref add_carriageway(const PyModel& /*self*/, std::vector<std::uint64_t> bars, double width,
                    std::uint8_t bridge_class) {
  const brq_analysis::traffic::BridgeClass engine_class = bridge_class_of(bridge_class);
  // TrafficError (a std::runtime_error) reaches Python as ValueError with its text unchanged.
  brq_analysis::traffic::Carriageway carriageway =
      brq_analysis::traffic::Carriageway::create(std::move(bars), engine_class, width);
  return make_instance(carriageway_class(), PyCarriageway{std::move(carriageway)});
}
constexpr Method kAddCarriageway{
    Sig{"add_carriageway", arg("bars", bar_ids), f64("chargeable_width"), u8("class", 1)},
    &add_carriageway,
    "**F1** \u2014 declare a **carriageway** over the carried deck-line `bars`: the chargeable width\n"
    "(m, after the restraint strips are removed) and the bridge `class` (1/2/3) determine the\n"
    "Fascicule 61 Titre II Art. 2.2 lane division (n = floor(width/3), with 5..6 m \u21d2 2). Returns\n"
    "a `Carriageway` handle to pass to `InfluenceLine.worst_placement(...)`. Rejects a\n"
    "non-positive / non-finite width. The carriageway is a query-side object (it does not mutate\n"
    "the FE model); build the deck-line influence lines from these `bars` with\n"
    "`InfluenceLine` builders."};

}  // namespace

std::vector<PyMethodDef> model_carriageway_methods() {
  return {reader<PyModel, kAddCarriageway>()};
}

}  // namespace brasquel
