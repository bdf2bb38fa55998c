// Values along a bar from declarations at its stations: section properties of constant and
// varying sections, generalized-stress (CONTRG) coefficients, and study-section abscissae.
// Relative abscissae run from 0 at the origin node n1 to 1 at the extremity node n2.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_model {

// Section properties at relative abscissa xi (not clamped). Constant: the station itself.
// VarLin: linear, except the inertia about the height direction, whose cube root is linear.
// VarPara: the reciprocal of the parabola through the stations' reciprocals at 0, 0.5, 1.
// Properties other than sx, sy, sz, ix, iy, iz are absent for varying sections.
Props props_at(const SectionKind& kind, double xi);

// Coefficients of N, Ty, Tz, Mx, My, Mz and the constant term.
using ContrgStation = std::array<double, 7>;

// How the CONTRG coefficients vary along a bar. Tags: 0 Cte, 1 Lin, 2 Para.
struct ContrgVariation {
  struct Cte {
    ContrgStation station{};
    friend bool operator==(const Cte&, const Cte&) = default;
  };
  struct Lin {
    ContrgStation or_{}, ex{};
    friend bool operator==(const Lin&, const Lin&) = default;
  };
  struct Para {
    ContrgStation or_{}, mi{}, ex{};
    friend bool operator==(const Para&, const Para&) = default;
  };
  std::variant<Cte, Lin, Para> value;

  std::size_t tag() const { return value.index(); }
  const char* kind_name() const;  // "cte", "lin", "para"
  // Cte ignores xx; Lin and Para clamp it to [0, 1] first.
  ContrgStation at(double xx) const;
  friend bool operator==(const ContrgVariation&, const ContrgVariation&) = default;
};

// One resolved study section: distance from the origin end and relative abscissa.
struct AbscissaPoint {
  double s_abs = 0.0;
  double xi = 0.0;
  friend bool operator==(const AbscissaPoint&, const AbscissaPoint&) = default;
};

// Where the study sections of a bar lie. Tags: 0 Rel, 1 Abs, 2 Divisions.
struct SectionAbscissa {
  struct Rel {
    std::vector<double> values;
    friend bool operator==(const Rel&, const Rel&) = default;
  };
  struct Abs {
    std::vector<double> values;  // distances from the origin end
    friend bool operator==(const Abs&, const Abs&) = default;
  };
  struct Divisions {
    std::uint64_t n = 0;  // equal segments; 0 counts as 1
    friend bool operator==(const Divisions&, const Divisions&) = default;
  };
  // A bar is cut into at most this many segments: each section is recovered for every case.
  static constexpr std::uint64_t kMaxDivisions = 100000;

  std::variant<Rel, Abs, Divisions> value;

  std::size_t tag() const { return value.index(); }
  const char* kind_name() const;  // "rel", "abs", "divisions"
  // The sections on a bar of the given length, ascending in xi (stable: equal values are kept).
  // Throws ModelError for a NaN abscissa or a count above kMaxDivisions.
  std::vector<AbscissaPoint> resolve(double length) const;
  friend bool operator==(const SectionAbscissa&, const SectionAbscissa&) = default;
};

// A declared study section of a bar.
struct StudySection {
  Id bar = 0;
  std::optional<std::string> name;
  SectionAbscissa abscissa;
  friend bool operator==(const StudySection&, const StudySection&) = default;
};

}  // namespace brq_model
