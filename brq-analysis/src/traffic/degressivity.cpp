// Degressivity coefficients: Fascicule 61 Titre II art. 4.21 (a1) and 5.22 (bc), EN 1991-2 αq.
#include "brq_analysis/traffic/degressivity.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "brq_analysis/traffic/traffic_error.hpp"

namespace brq_analysis::traffic {

namespace {

// Per bridge class, the coefficient for 1, 2, 3, 4 and 5 or more loaded files; NaN marks a cell
// the class definition excludes.
using FileTable = std::array<std::array<double, 5>, 3>;
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

constexpr FileTable kA1 = {{{1.0, 1.0, 0.9, 0.75, 0.7},
                            {1.0, 0.9, kEmpty, kEmpty, kEmpty},
                            {0.9, 0.8, kEmpty, kEmpty, kEmpty}}};
constexpr FileTable kBc = {{{1.2, 1.1, 0.95, 0.8, 0.7},
                            {1.0, 1.0, kEmpty, kEmpty, kEmpty},
                            {1.0, 0.8, kEmpty, kEmpty, kEmpty}}};

std::optional<double> table_cell(const FileTable& table, BridgeClass bridge_class, std::uint64_t files) {
  const auto row = static_cast<std::size_t>(bridge_class);
  const double coefficient =
      files == 0 || row >= table.size() ? kEmpty : table[row][static_cast<std::size_t>(std::min<std::uint64_t>(files, 5) - 1)];
  if (std::isnan(coefficient)) return std::nullopt;
  return coefficient;
}

std::vector<double> from_table(const FileTable& table, BridgeClass bridge_class, std::uint64_t files,
                               std::string_view scheme, std::string_view table_name) {
  const std::optional<double> coefficient = table_cell(table, bridge_class, files);
  if (!coefficient) throw TrafficError::degressivity_cell(files, scheme, table_name);
  return std::vector<double>(static_cast<std::size_t>(files), *coefficient);
}

}  // namespace

std::vector<double> degressivity_weights(const DegressivityScheme& scheme, std::uint64_t files) {
  const auto count = static_cast<std::size_t>(files);
  if (const auto* a1 = std::get_if<degressivity::Fasc61A1>(&scheme)) {
    return from_table(kA1, a1->bridge_class, files, "Fascicule61 System A (a1)",
                      "Fascicule 61 Titre II art. 4.21 a1 table");
  }
  if (const auto* bc = std::get_if<degressivity::Fasc61Bc>(&scheme)) {
    return from_table(kBc, bc->bridge_class, files, "Fascicule61 System B (bc)",
                      "Fascicule 61 Titre II art. 5.22 bc table");
  }
  if (const auto* en = std::get_if<degressivity::EnClass>(&scheme)) {
    const EurocodeAlpha alphas = EurocodeAlpha::of(en->traffic_class);
    std::vector<double> weights(count, alphas.alpha_qi_udl);
    if (count > 0) weights[0] = alphas.alpha_q1_udl;
    return weights;
  }
  return std::vector<double>(count, 1.0);
}

std::optional<double> fasc61_a1(BridgeClass bridge_class, std::uint64_t lanes) {
  return table_cell(kA1, bridge_class, lanes);
}

std::optional<double> fasc61_bc(BridgeClass bridge_class, std::uint64_t files) {
  return table_cell(kBc, bridge_class, files);
}

}  // namespace brq_analysis::traffic
