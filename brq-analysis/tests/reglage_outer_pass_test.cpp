// The closing of an outer pass: when the drift test gives way to the stall of the drift.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "reglage/outer_pass.hpp"

namespace {

using namespace brq_analysis::reglage;
constexpr double kInf = std::numeric_limits<double>::infinity();

ResolvedTarget equality() { return ResolvedTarget{}; }
ResolvedTarget range() {
  ResolvedTarget t;
  t.goal = ResolvedTarget::Goal::Range;
  t.lower = -1.0;
  t.upper = 1.0;
  return t;
}

// Closes passes with the given drifts (violation 0 unless told) until one converges; returns its
// pass number, or 0 when the passes run out.
std::size_t converged_at(const std::vector<ResolvedTarget>& targets, std::size_t unknowns,
                         const std::vector<double>& drifts, double violation = 0.0) {
  ResolvedRequest resolved;
  resolved.targets = targets;
  resolved.unknowns.resize(unknowns);
  resolved.weights.assign(unknowns, 1.0);
  resolved.bounds.assign(unknowns, {-kInf, kInf});
  ReglageOptions options;
  options.max_outer = drifts.size();
  const PassContext ctx{{}, {}, RegNorm::L2, options, resolved};
  PassLoop loop(ctx);
  const std::vector<double> x(unknowns, 0.0);
  std::vector<double> y(targets.size(), 0.0);
  y[0] = violation;
  for (std::size_t pass = 0; pass < drifts.size(); ++pass) {
    PassStep step;
    step.drift = drifts[pass];
    try {
      if (loop.close_pass(step, x, y)) return pass + 1;
    } catch (const ReglageError&) {
      return 0;
    }
  }
  return 0;
}

TEST(ReglagePassLoop, DriftStallClosesOnlySquareEqualitySystems) {
  const std::vector<double> stalling{1e-3, 4e-4, 3e-4, 2.9e-4};
  const struct {
    const char* name;
    std::vector<ResolvedTarget> targets;
    std::size_t unknowns;
    std::vector<double> drifts;
    double violation;
    std::size_t expected;
  } cases[] = {
      // Pass 2 still halves the drift; pass 3 does not.
      {"square, stalled", {equality(), equality()}, 2, stalling, 0.0, 3},
      {"square, still halving", {equality(), equality()}, 2, {1e-3, 4e-4, 1.9e-4, 0.9e-4}, 0.0, 0},
      {"square, violated", {equality(), equality()}, 2, stalling, 2e-9, 0},
      {"a range target", {equality(), range()}, 2, stalling, 0.0, 0},
      {"fewer equalities than unknowns", {equality(), equality()}, 3, stalling, 0.0, 0},
      {"square, drift within tolerance", {equality(), equality()}, 2, {1e-11}, 0.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(converged_at(c.targets, c.unknowns, c.drifts, c.violation), c.expected);
  }
}

}  // namespace
