// The local frame of a straight bar from its two node positions and its roll angle.
#pragma once

#include <array>
#include <stdexcept>

#include "brq_elements/matrix12.hpp"
#include "brq_model/model.hpp"

namespace brq_elements {

// The only element error: coincident end nodes. what() is "bar has zero length"; the per-bar
// pipeline wraps it as "bar {id}: {what}".
class ElemError : public std::runtime_error {
 public:
  enum class Kind { ZeroLength };
  explicit ElemError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Chord length and unit local axes in global components. x runs from the origin node to the
// extremity node; at beta = 0, z lies in the vertical plane through the bar pointing up and y
// is horizontal (for a vertical bar y is global Y and z = x × Y); beta turns y and z about x.
struct BarFrame {
  double length = 0.0;
  std::array<double, 3> x{}, y{}, z{};

  // Rows x, y, z: local components = R · global components.
  Mat3 rotation() const;
};

// Throws ElemError (ZeroLength) when the node distance is at most 2^-52.
BarFrame local_frame(const brq_model::Vec3& p_origin, const brq_model::Vec3& p_extremity, double beta);

}  // namespace brq_elements
