// A thin-walled section by its mid-line: nodes joined by straight walls of constant thickness,
// closed cells declared as counter-clockwise loops of branches. Coordinates (y, z) in the section
// plane, consistent units.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace brq_thinwall {

struct Point {
  double y = 0.0, z = 0.0;
};

struct Branch {
  std::uint64_t a = 0, b = 0;  // node indices; the wall runs from a to b
  double thickness = 0.0;
};

struct CellEntry {
  std::uint64_t branch = 0;
  int sign = 1;  // >= 0 walks the branch a -> b, negative b -> a
};
using Cell = std::vector<CellEntry>;

// (angle, I1, I2): angle = atan2(2*iyz, iz - iy)/2, I1 >= I2.
struct Principal {
  double angle = 0.0, i1 = 0.0, i2 = 0.0;
};
Principal principal_axes(double iy, double iz, double iyz);

struct ThinWallProps {
  double area = 0.0;
  Point centroid;
  double iy = 0.0, iz = 0.0, iyz = 0.0;  // about the centroid
  Principal principal;
  double j = 0.0;                // St-Venant torsion constant
  Point shear_centre;            // offset from the centroid
  double warping_constant = 0.0;  // about the shear centre
  std::optional<double> a_sy, a_sz;  // reduced shear areas; none when that plane has no inertia
};

struct WallGraph {
  std::vector<Point> nodes;
  std::vector<Branch> branches;
  std::vector<Cell> cells;

  // Validates, then area, inertias, torsion, shear centre, warping constant and shear areas.
  ThinWallProps properties() const;
  // Area enclosed by the walked loop of a cell; OpenCell or CellArea (a clockwise cell) on failure.
  double cell_area(std::size_t cell) const;
};

}  // namespace brq_thinwall
