// Transverse degressivity: the weights of the loaded files or lanes of one load system.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/lm1_loads.hpp"

namespace brq_analysis::traffic {

namespace degressivity {
struct None {};
struct Equal {};
struct Fasc61A1 {
  BridgeClass bridge_class;
};
struct Fasc61Bc {
  BridgeClass bridge_class;
};
struct EnClass {
  EurocodeClass traffic_class;
};
}  // namespace degressivity

using DegressivityScheme = std::variant<degressivity::None, degressivity::Equal, degressivity::Fasc61A1,
                                        degressivity::Fasc61Bc, degressivity::EnClass>;

// `files` weights: 1.0 each for None and Equal; αq1 then αqi for an EN class (class 3 refused);
// the Fascicule 61 a1 or bc coefficient of the class and file count, the same for every file,
// TrafficError (degressivity cell) where the table has no cell, and for no file at all.
std::vector<double> degressivity_weights(const DegressivityScheme& scheme, std::uint64_t files);

// The Fascicule 61 a1 coefficient (art. 4.21) for `lanes` loaded lanes and the bc coefficient
// (art. 5.22) for `files` loaded files on a bridge of `bridge_class`; nullopt where the table has no
// cell (no lane or file at all, or a count the class excludes).
std::optional<double> fasc61_a1(BridgeClass bridge_class, std::uint64_t lanes);
std::optional<double> fasc61_bc(BridgeClass bridge_class, std::uint64_t files);

}  // namespace brq_analysis::traffic
