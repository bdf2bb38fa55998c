// Static force coefficient tables, tabulated flutter derivatives and coherence constants.
#include <cmath>
#include <string>

#include "brq_analysis/wind/aero.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/number_text.hpp"
#include "table_interpolation.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;

namespace {

// Returns true only when every entry of the fixed-size row is finite. With N = 0 the loop never
// runs and the row counts as finite.
template <std::size_t N>
bool all_finite(const std::array<double, N>& row) {
  for (double v : row)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

// Checks b_ref first, then the rows in order, and throws at the first fault. The negated
// comparisons such as !(x > 0) also reject NaN. Row 0 is only tested for finiteness; the ascent
// test starts at row 1, so two rows with alpha 0 and 0 fail at row 1.
void AeroSection::validate(const AeroSection& section) {
  const auto fail = [](const std::string& text) { return WindError::detail(WindErrorKind::AeroSectionInvalid, text); };
  if (!std::isfinite(section.b_ref) || !(section.b_ref > 0.0))
    throw fail(fmt("b_ref must be finite and > 0 (got {})", section.b_ref));
  if (section.rows.empty()) throw fail("coefficient table is empty");
  for (std::size_t i = 0; i < section.rows.size(); ++i) {
    const auto& row = section.rows[i];
    if (!all_finite(row)) throw fail(fmt("row {} has a non-finite value", i));
    if (i > 0 && !(row[0] > section.rows[i - 1][0]))
      throw fail(fmt("incidence column must be strictly ascending (row {} alpha {} <= previous {})", i, row[0],
                     section.rows[i - 1][0]));
  }
}

// Hands the table to interpolate_row without validating the section here. The incidence is column
// 0, the column validate requires to ascend.
std::array<double, 6> AeroSection::coeffs_at(const AeroSection& section, double alpha) {
  return interpolate_row(section.rows, alpha);
}

// Only a Tabulated law is checked; any other alternative of the variant returns with no checks. K
// must be positive from row 0 on, and it must strictly ascend from row 1.
void AeroDerivatives::validate(const AeroDerivatives& derivs) {
  const auto* table = std::get_if<Tabulated>(&derivs.law);
  if (table == nullptr) return;
  const auto fail = [](const std::string& text) { return WindError::detail(WindErrorKind::ScanlanTable, text); };
  if (table->rows.empty()) throw fail("flutter-derivative table is empty");
  for (std::size_t i = 0; i < table->rows.size(); ++i) {
    const auto& row = table->rows[i];
    if (!all_finite(row)) throw fail(fmt("row {} has a non-finite value", i));
    if (!(row[0] > 0.0)) throw fail(fmt("row {} reduced frequency K = {} must be > 0", i, row[0]));
    if (i > 0 && !(row[0] > table->rows[i - 1][0]))
      throw fail(fmt("reduced-frequency column must be strictly ascending (row {} K = {} <= previous {})", i, row[0],
                     table->rows[i - 1][0]));
  }
}

// Zero is accepted for both coefficients. A NaN fails both isfinite and !(c >= 0), and C_y is
// checked before C_z.
void CoherenceCoeffs::validate(const CoherenceCoeffs& coeffs) {
  const auto check = [](const char* name, double c) {
    if (!std::isfinite(c) || !(c >= 0.0))
      throw WindError::detail(WindErrorKind::Coherence, fmt("{} must be finite and >= 0 (got {})", name, c));
  };
  check("C_y", coeffs.c_y);
  check("C_z", coeffs.c_z);
}

}  // namespace brq_analysis::wind
