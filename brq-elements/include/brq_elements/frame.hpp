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

// The same frame for a chord vector d (extremity minus origin).
BarFrame chord_frame(const brq_model::Vec3& d, double beta);

// The chord of a bar's elastic span, from its origin end (origin node + ecc_or) to its extremity
// end (extremity node + ecc_ex), formed as (x2 − x1) + (e2 − e1): a bar whose two offsets are
// equal or absent has its node-to-node chord to the bit. Every component that needs a bar's
// length or axes takes them from here (or from bar_frame), given the current node positions.
brq_model::Vec3 bar_chord(const brq_model::Vec3& p_origin, const brq_model::Vec3& p_extremity,
                          const brq_model::Bar& bar);
// Length of that chord, without the zero-length check.
double bar_length(const brq_model::Vec3& p_origin, const brq_model::Vec3& p_extremity, const brq_model::Bar& bar);
// Frame of that chord with the bar's roll angle; ElemError (ZeroLength) when it is at most 2^-52.
BarFrame bar_frame(const brq_model::Vec3& p_origin, const brq_model::Vec3& p_extremity, const brq_model::Bar& bar);

}  // namespace brq_elements
