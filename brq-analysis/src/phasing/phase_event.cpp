// Names of the staging events as messages print them.
#include "brq_analysis/phasing/phase_event.hpp"

#include <array>

namespace brq_analysis::phasing {

namespace {

// Looked up by the variant's alternative index, so the order of the names must follow the order of
// PhaseEvent's alternatives. The static_assert below checks only that the count is 24, not the
// order.
constexpr std::array<const char*, 24> kEventNames = {
    "Activate",     "Deactivate",    "Charg",        "Prestress",     "PrestressLosses", "PrestressLossRatio",
    "Detension",    "Grout",         "ReleaseBench", "Date",          "Etat",            "Sauver",
    "Jack",         "JackToZero",    "ReplaceSupport", "PlaceHinge",  "CloseHinge",      "ReplaceHinge",
    "ActivatePlaced", "ModifySection", "ActivateCables", "TensionCables", "CableThermal", "SetRegime"};
static_assert(kEventNames.size() == std::variant_size_v<PhaseEvent>);

}  // namespace

const char* event_name(const PhaseEvent& event) { return kEventNames[event.index()]; }

}  // namespace brq_analysis::phasing
