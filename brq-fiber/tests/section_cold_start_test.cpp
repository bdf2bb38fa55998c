// Cold-start equilibrium of a reinforced rectangle: targets are the resultants of admissible ultimate
// and service planes, so each has a known answer. Every target whose plane is well conditioned must
// be solved back to that plane without a warm start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "brq_fiber/engine/section_engine.hpp"
#include "section_fixtures.hpp"

namespace brq_fiber::engine {
namespace {

using ambient::AmbientLaw;
using Matrix3 = std::array<std::array<double, 3>, 3>;

const double kB = 0.3, kH = 0.6;

// 12 x 24 concrete cells and six 20 mm bars, three near each face of the depth.
std::vector<Fiber> reinforced_rectangle() {
  std::vector<Fiber> fibers = testing::rectangle(kB, kH, 12, 24, 0);
  for (double y : {-0.1, 0.0, 0.1}) {
    for (double z : {-0.25, 0.25}) fibers.push_back({y, z, 3.14e-4, 1});
  }
  return fibers;
}

const std::vector<AmbientLaw> kLaws{ambient::ParabolaRectangle{20e6, 0.002, 0.0035, 2.0},
                                    ambient::Bilinear{200e9, 435e6, std::nullopt}};

// Uniform draws from raw 64-bit words, so the table is the same with every standard library.
double uniform(std::mt19937_64& rng, double lo, double hi) {
  return lo + (hi - lo) * static_cast<double>(rng() >> 11) * 0x1.0p-53;
}

// A plane bending about a random direction, with the most compressed corner between -3.5 per mille
// and 0 and the most stretched one between that and +1 %.
StrainPlane random_plane(std::mt19937_64& rng) {
  const double phi = uniform(rng, 0.0, 2.0 * std::numbers::pi);
  const double eps_min = uniform(rng, -0.0035, 0.0);
  const double eps_max = uniform(rng, eps_min, 0.01);
  const double c = std::cos(phi), s = std::sin(phi);
  const double reach = 0.5 * (kB * std::abs(c) + kH * std::abs(s));
  const double slope = (eps_max - eps_min) / (2.0 * reach);
  return {0.5 * (eps_min + eps_max), slope * s, slope * c};
}

// Smallest eigenvalue of L^-1 Kt L^-T with K0 = L L^T: the stiffness left in the weakest
// direction, relative to the sup-tangent.
double smallest_relative_stiffness(const Matrix3& kt, const Matrix3& k0) {
  Matrix3 l{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j <= i; ++j) {
      double sum = k0[i][j];
      for (int k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
      l[i][j] = i == j ? std::sqrt(sum) : sum / l[j][j];
    }
  }
  // Columns of L^-1 Kt, then rows: M = L^-1 Kt L^-T by two forward substitutions.
  const auto forward = [&](const Matrix3& a) {
    Matrix3 x{};
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < 3; ++i) {
        double sum = a[i][c];
        for (int k = 0; k < i; ++k) sum -= l[i][k] * x[k][c];
        x[i][c] = sum / l[i][i];
      }
    }
    return x;
  };
  Matrix3 half = forward(kt);
  Matrix3 half_t{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) half_t[i][j] = half[j][i];
  }
  const Matrix3 m = forward(half_t);
  // Closed-form eigenvalues of a symmetric 3 x 3 matrix.
  const double q = (m[0][0] + m[1][1] + m[2][2]) / 3.0;
  const double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
  const double p2 = (m[0][0] - q) * (m[0][0] - q) + (m[1][1] - q) * (m[1][1] - q) +
                    (m[2][2] - q) * (m[2][2] - q) + 2.0 * off;
  const double p = std::sqrt(p2 / 6.0);
  if (p == 0.0) return q;
  Matrix3 b{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) b[i][j] = (m[i][j] - (i == j ? q : 0.0)) / p;
  }
  const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                     b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                     b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
  const double angle = std::acos(std::clamp(det / 2.0, -1.0, 1.0)) / 3.0;
  return q + 2.0 * p * std::cos(angle + 2.0 * std::numbers::pi / 3.0);
}

// Largest strain difference over the section corners, relative to the largest corner strain.
double plane_misfit(const StrainPlane& got, const StrainPlane& want) {
  double diff = 0.0, scale = 0.0;
  for (double y : {-kB / 2, kB / 2}) {
    for (double z : {-kH / 2, kH / 2}) {
      const auto strain = [&](const StrainPlane& p) { return p.eps0 + p.theta_z * y + p.theta_y * z; };
      diff = std::max(diff, std::abs(strain(got) - strain(want)));
      scale = std::max(scale, std::abs(strain(want)));
    }
  }
  return diff / scale;
}

TEST(SectionColdStart, WellConditionedTargetsReachTheirPlane) {
  const std::vector<Fiber> fibers = reinforced_rectangle();
  const SectionTangent k0 = k0_matrix(fibers, kLaws);
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937_64 rng(seed);
    int failures = 0, conditioned = 0, ill_unreached = 0;
    for (int i = 0; i < 300; ++i) {
      const StrainPlane plane = random_plane(rng);
      const TangentResultants at = tangent_resultants_raw(fibers, kLaws, plane);
      const bool well_conditioned = smallest_relative_stiffness(at.k, k0) >= 1e-3;
      conditioned += well_conditioned;
      std::string fault;
      try {
        const SectionSolution sol = solve_resultants(fibers, kLaws, at.s, std::nullopt, SectionSolveOptions{});
        const double misfit = plane_misfit(sol.plane, plane);
        if (misfit > 1e-6) fault = "lands off its plane by " + std::to_string(misfit);
      } catch (const FiberEngineError& e) {
        fault = e.what();
        ill_unreached += !well_conditioned;
      }
      // A near-indeterminate target may be carried by another plane too, or missed.
      if (fault.empty() || !well_conditioned) continue;
      if (++failures <= 3) ADD_FAILURE() << "seed " << seed << " target " << i << ": " << fault;
    }
    EXPECT_EQ(failures, 0) << "seed " << seed;
    EXPECT_GT(conditioned, 200) << "seed " << seed;
    std::printf("seed %llu: %d of %d well-conditioned targets missed, %d of %d others unreached\n",
                static_cast<unsigned long long>(seed), failures, conditioned, ill_unreached, 300 - conditioned);
  }
}

// A warm start at the answer is returned as it is.
TEST(SectionColdStart, WarmStartAtTheAnswerTakesNoIteration) {
  const std::vector<Fiber> fibers = reinforced_rectangle();
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20; ++i) {
    const StrainPlane plane = random_plane(rng);
    const Resultants target = integrate(fibers, kLaws, plane);
    const SectionSolution sol = solve_resultants(fibers, kLaws, target, plane, SectionSolveOptions{});
    EXPECT_EQ(sol.iterations, 0u);
    EXPECT_EQ(sol.plane, plane);
  }
}

}  // namespace
}  // namespace brq_fiber::engine
