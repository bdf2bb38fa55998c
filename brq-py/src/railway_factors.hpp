// The dynamic factors Φ2 and Φ3 of EN 1991-2 §6.4.5.2 and the track-maintenance word choosing
// between them, shared by the railway functions and the influence-line methods.
#pragma once

#include <string>

namespace brasquel::railway {

enum class Maintenance { Careful, Standard };

// ASCII-lowercased "careful" or "standard"; TextError "maintenance must be 'standard' or
// 'careful', got '{}'" otherwise.
Maintenance track_maintenance(const std::string& word);

// Φ2 (careful) or Φ3 (standard) of the determinant length; RailwayError (length) unless it is
// finite and > 0.
double dynamic_factor(double l_phi, Maintenance maintenance);

}  // namespace brasquel::railway
