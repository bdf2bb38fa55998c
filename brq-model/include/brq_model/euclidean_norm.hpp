// The Euclidean norm of a vector whose squares may pass the largest double.
#pragma once

#include <span>

namespace brq_model {

// √Σ vᵢ²: the plain sum of squares in order, bit for bit, whenever that sum is finite. When it
// is not, the vector scaled by the power of two that brings its largest entry below 1 (exact but
// for entries that fall below the normal range), so that the norm of a finite vector is infinite
// only when it does not fit in a double. NaN when an entry is NaN, infinite when one is infinite.
double euclidean_norm(std::span<const double> v);

}  // namespace brq_model
