// Fixed-size 12×12 products: congruence, local-to-global rotation, rigid end links.
#include "brq_elements/matrix12.hpp"

#include "lib/index_check.hpp"

namespace brq_elements {

double& at12(Mat12& m, std::size_t i, std::size_t j) {
  detail::check_index(i, 12);
  detail::check_index(j, 12);
  return m[12 * i + j];
}

double at12(const Mat12& m, std::size_t i, std::size_t j) {
  detail::check_index(i, 12);
  detail::check_index(j, 12);
  return m[12 * i + j];
}

Mat12 identity12() {
  Mat12 m{};
  for (std::size_t i = 0; i < 12; ++i) m[12 * i + i] = 1.0;
  return m;
}

// Column by column: the twelve row sums advance side by side instead of one long dependency
// chain after another; each row still adds its terms in order k = 0..11.
Vec12 matvec12(const Mat12& a, const Vec12& x) {
  Vec12 y{};
  for (std::size_t k = 0; k < 12; ++k)
    for (std::size_t i = 0; i < 12; ++i) y[i] += a[12 * i + k] * x[k];
  return y;
}

Mat12 congruence12(const Mat12& k, const Mat12& a) {
  Mat12 ka{};
  for (std::size_t i = 0; i < 12; ++i) {
    for (std::size_t j = 0; j < 12; ++j) {
      double s = 0.0;
      for (std::size_t m = 0; m < 12; ++m) s += k[12 * i + m] * a[12 * m + j];
      ka[12 * i + j] = s;
    }
  }
  Mat12 out{};
  for (std::size_t i = 0; i < 12; ++i) {
    for (std::size_t j = 0; j < 12; ++j) {
      double s = 0.0;
      for (std::size_t m = 0; m < 12; ++m) s += a[12 * m + i] * ka[12 * m + j];
      out[12 * i + j] = s;
    }
  }
  return out;
}

Mat12 transform_to_global(const Mat12& k_local, const Mat3& r) {
  Mat12 out{};
  for (std::size_t bi = 0; bi < 4; ++bi) {
    for (std::size_t bj = 0; bj < 4; ++bj) {
      // kr = K_IJ·R
      double kr[9];
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
          double s = 0.0;
          for (std::size_t m = 0; m < 3; ++m) s += k_local[12 * (3 * bi + i) + 3 * bj + m] * r[3 * m + j];
          kr[3 * i + j] = s;
        }
      }
      // Rᵀ·kr
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
          double s = 0.0;
          for (std::size_t m = 0; m < 3; ++m) s += r[3 * m + i] * kr[3 * m + j];
          out[12 * (3 * bi + i) + 3 * bj + j] = s;
        }
      }
    }
  }
  return out;
}

namespace {

// Rows of the translation, columns of the rotation: θ × e as a matrix acting on θ.
void put_link(Mat12& t, std::size_t base, const brq_model::Vec3& e) {
  const double block[9] = {0.0, e.z, -e.y, -e.z, 0.0, e.x, e.y, -e.x, 0.0};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) t[12 * (base + i) + base + 3 + j] = block[3 * i + j];
  }
}

}  // namespace

Mat12 exc_transform(const std::optional<brq_model::Vec3>& ecc_or,
                    const std::optional<brq_model::Vec3>& ecc_ex) {
  Mat12 t = identity12();
  if (ecc_or) put_link(t, 0, *ecc_or);
  if (ecc_ex) put_link(t, 6, *ecc_ex);
  return t;
}

}  // namespace brq_elements
