// Reduction-factor rows on the 20, 100, ..., 1200 °C grid: EN 1992-1-2 Table 3.2a (reinforcing),
// Table 3.3 (prestressing, with its limit strains) and EN 1993-1-2 Table 3.1 (carbon steel).
#include <stdexcept>
#include <string>

#include "brq_fiber/steel_fire/steel_fire_material.hpp"
#include "material/temperature_table.hpp"
#include "steel_fire/limit_strains.hpp"

namespace brq_fiber::steel_fire {

namespace {

using material::table_lookup;
using Row = material::TemperatureRow;

// Three rows on the 13-point grid 20, 100, 200, …, 1200 °C, one per factor; read() interpolates
// all three at the same temperature and returns them in the order strength, proportional limit,
// modulus.
struct Rows {
  Row strength, proportional, modulus;
};

// Indexed by steel class 0, 1 or 2 through row_of. Every row starts at 1.00 at 20 °C and ends at
// 0.00 at 1200 °C, so the hot strengths and modulus vanish at the top of the grid.
constexpr Rows kRebar[3] = {
    {{1.00, 1.00, 1.00, 1.00, 1.00, 0.78, 0.47, 0.23, 0.11, 0.06, 0.04, 0.02, 0.00},
     {1.00, 1.00, 0.81, 0.61, 0.42, 0.36, 0.18, 0.07, 0.05, 0.04, 0.02, 0.01, 0.00},
     {1.00, 1.00, 0.90, 0.80, 0.70, 0.60, 0.31, 0.13, 0.09, 0.07, 0.04, 0.02, 0.00}},
    {{1.00, 1.00, 1.00, 1.00, 0.94, 0.67, 0.40, 0.12, 0.11, 0.08, 0.05, 0.03, 0.00},
     {1.00, 0.96, 0.92, 0.81, 0.63, 0.44, 0.26, 0.08, 0.06, 0.05, 0.03, 0.02, 0.00},
     {1.00, 1.00, 0.87, 0.72, 0.56, 0.40, 0.24, 0.08, 0.06, 0.05, 0.03, 0.02, 0.00}},
    {{1.00, 1.00, 1.00, 1.00, 0.90, 0.70, 0.47, 0.23, 0.11, 0.06, 0.04, 0.02, 0.00},
     {1.00, 1.00, 0.87, 0.74, 0.70, 0.51, 0.18, 0.07, 0.05, 0.04, 0.02, 0.01, 0.00},
     {1.00, 1.00, 0.95, 0.90, 0.75, 0.60, 0.31, 0.13, 0.09, 0.07, 0.04, 0.02, 0.00}},
};

// Classes 0 and 1 share these proportional-limit and modulus rows and differ only in their
// strength row. Class 2 has three rows of its own.
constexpr Row kPrestressCwProportional{1.00, 0.68, 0.51, 0.32, 0.13, 0.07, 0.05, 0.03, 0.02, 0.01, 0.00, 0.00, 0.00};
constexpr Row kPrestressCwModulus{1.00, 0.98, 0.95, 0.88, 0.81, 0.54, 0.41, 0.10, 0.07, 0.03, 0.00, 0.00, 0.00};
constexpr Rows kPrestress[3] = {
    {{1.00, 1.00, 0.87, 0.70, 0.50, 0.30, 0.14, 0.06, 0.04, 0.02, 0.00, 0.00, 0.00},
     kPrestressCwProportional, kPrestressCwModulus},
    {{1.00, 0.99, 0.87, 0.72, 0.46, 0.22, 0.10, 0.08, 0.05, 0.03, 0.00, 0.00, 0.00},
     kPrestressCwProportional, kPrestressCwModulus},
    {{1.00, 0.98, 0.92, 0.86, 0.69, 0.26, 0.21, 0.15, 0.09, 0.04, 0.00, 0.00, 0.00},
     {1.00, 0.77, 0.62, 0.58, 0.52, 0.14, 0.11, 0.09, 0.06, 0.03, 0.00, 0.00, 0.00},
     {1.00, 0.76, 0.61, 0.52, 0.41, 0.20, 0.15, 0.10, 0.06, 0.03, 0.00, 0.00, 0.00}},
};

// A single set with no class index; its strength row equals the strength row of reinforcing class
// 0, while the other two rows differ from class 0 in the third and fourth decimals.
constexpr Rows kCarbon{
    {1.000, 1.000, 1.000, 1.000, 1.000, 0.780, 0.470, 0.230, 0.110, 0.060, 0.040, 0.020, 0.000},
    {1.000, 1.000, 0.807, 0.613, 0.420, 0.360, 0.180, 0.075, 0.050, 0.0375, 0.0250, 0.0125, 0.000},
    {1.000, 1.000, 0.900, 0.800, 0.700, 0.600, 0.310, 0.130, 0.090, 0.0675, 0.0450, 0.0225, 0.000}};

// Limit strains ε_t and ε_u, read only by tabulated_limit_strains. ε_u stays 0.05 above ε_t at
// every grid point; for example, 0.065 and 0.115 at 500 °C.
constexpr Row kLimitT{0.050, 0.050, 0.050, 0.055, 0.060, 0.065, 0.070, 0.075, 0.080, 0.085, 0.090, 0.095, 0.100};
constexpr Row kLimitU{0.100, 0.100, 0.100, 0.105, 0.110, 0.115, 0.120, 0.125, 0.130, 0.135, 0.140, 0.145, 0.150};

ReductionFactors read(const Rows& rows, double theta) {
  return {table_lookup(rows.strength, theta), table_lookup(rows.proportional, theta),
          table_lookup(rows.modulus, theta)};
}

// The class is checked before it is used as an index, so it never reads past the three-entry
// table. For example, class 3 of reinforcing steel throws "reinforcing steel class 3 is outside
// the tables (0, 1 or 2)".
const Rows& row_of(const Rows (&table)[3], std::uint8_t steel_class, const char* kind) {
  if (steel_class > 2)
    throw std::logic_error(std::string(kind) + " steel class " + std::to_string(steel_class) +
                           " is outside the tables (0, 1 or 2)");
  return table[steel_class];
}

}  // namespace

// Reinforcing and prestressing share row_of and read, and differ only in the table and the word
// used in the error message.
ReductionFactors rebar_reduction_factors(std::uint8_t steel_class, double theta) {
  return read(row_of(kRebar, steel_class, "reinforcing"), theta);
}

ReductionFactors prestress_reduction_factors(std::uint8_t steel_class, double theta) {
  return read(row_of(kPrestress, steel_class, "prestressing"), theta);
}

// Carbon steel has no class, so this path never throws.
ReductionFactors carbon_reduction_factors(double theta) { return read(kCarbon, theta); }

LimitStrains tabulated_limit_strains(double theta) {
  return {table_lookup(kLimitT, theta), table_lookup(kLimitU, theta)};
}

}  // namespace brq_fiber::steel_fire
