// The check of a snapshot's bar records: a record it lets through reads finite internal forces and
// displacements everywhere along its bar, also between the abscissae the check tries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "snapshot_bar_reads.hpp"

namespace {

using brq_analysis::BarCubicLoad;
using brq_analysis::BarDislocation;
using brq_analysis::BarForces;
using brq_analysis::BarImposedStrain;
using brq_analysis::BarPatchLoad;
using brq_analysis::BarPointLoad;

constexpr double kLargest = std::numeric_limits<double>::max();

BarForces unit_bar(double ei) {
  BarForces bar;
  bar.bar = 1;
  bar.length = 1.0;
  bar.eiy = ei;
  bar.eiz = ei;
  return bar;
}

// The first abscissa of a fine grid, or just past one of its points, where a read is not finite;
// -1 when there is none.
double first_unreadable(const BarForces& bar) {
  constexpr int kGrid = 4000;
  for (int i = 0; i <= kGrid; ++i) {
    const double at = static_cast<double>(i) / kGrid;
    for (const double xi : {at, std::nextafter(at, 1.0)}) {
      if (xi > 1.0) continue;
      const auto forces = bar.forces_at(xi);
      const auto disp = bar.local_disp_at(xi);
      for (std::size_t k = 0; k < 6; ++k)
        if (!std::isfinite(forces[k]) || !std::isfinite(disp[k])) return xi;
    }
  }
  return -1.0;
}

// Records whose reads pass the largest double only between the eighths of the bar.
TEST(SnapshotBarReads, ReadsPastTheLargestDoubleBetweenTheEighthsAreRefused) {
  struct Case {
    const char* what;
    BarForces bar;
    const char* member;
  };
  std::vector<Case> cases;
  {
    // Listed so that two shears add up between 0.31 and 0.32 only.
    BarForces bar = unit_bar(1.0);
    bar.local_loads = {BarPointLoad{0.30, {0, 1e308, 0}}, BarPointLoad{0.32, {0, -1e308, 0}},
                       BarPointLoad{0.31, {0, 1e308, 0}}, BarPointLoad{0.33, {0, -1e308, 0}}};
    cases.push_back({"shears summed between two point loads", bar, "local_loads"});
  }
  {
    BarForces bar = unit_bar(1.0);
    bar.imposed = {BarDislocation{0.30, {0, 0, 0, 0, 1e308, 0}}, BarDislocation{0.32, {0, 0, 0, 0, -1e308, 0}},
                   BarDislocation{0.31, {0, 0, 0, 0, 1e308, 0}}, BarDislocation{0.33, {0, 0, 0, 0, -1e308, 0}}};
    cases.push_back({"slips summed between two dislocations", bar, "imposed"});
  }
  {
    // θz peaks on [0.14, 0.24] at about 1.2 times its largest value at the eighths.
    BarForces bar = unit_bar(1e-3);
    bar.local_loads = {BarPointLoad{0.3, {0, 1.4e307, 0}}};
    cases.push_back({"a slope peaking between the eighths", bar, "local_loads"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(first_unreadable(c.bar), 0.0);  // the record does read past the largest double
    EXPECT_EQ(brq_io::field_read_past_largest(c.bar), c.member);
  }
}

// Reads within a factor 16 of the largest double at the abscissae tried may pass it between them.
TEST(SnapshotBarReads, ReadsWithinAFactorSixteenOfTheLargestDoubleAreRefused) {
  BarForces bar = unit_bar(1e300);
  for (const auto& [moment, refused] : {std::pair{kLargest / 8, true}, std::pair{kLargest / 32, false}}) {
    bar.f_local[5] = moment;
    EXPECT_EQ(brq_io::field_read_past_largest(bar).has_value(), refused) << moment;
  }
}

// Random records of every load kind, their values within a few factors of two of the limit: each
// one the check lets through reads finite everywhere.
TEST(SnapshotBarReads, EveryRecordLetThroughReadsFiniteEverywhere) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto power_of_two = [&](int lowest, int count) {
    return std::ldexp(1.0, lowest + static_cast<int>(unit(rng) * count));
  };
  const auto value = [&] {
    const double v = std::ldexp(0.5 + unit(rng), 1000 + static_cast<int>(unit(rng) * 24));
    return unit(rng) < 0.5 ? -v : v;
  };
  const auto maybe = [&] { return unit(rng) < 0.3 ? value() : 0.0; };
  // Positions at the ends a fifth of the time: a step there reads differently on each side.
  const auto position = [&] {
    const double r = unit(rng);
    return r < 0.1 ? 0.0 : r < 0.2 ? 1.0 : unit(rng);
  };
  int let_through = 0, refused = 0;
  for (int trial = 0; trial < 600; ++trial) {
    BarForces bar = unit_bar(1.0);
    bar.length = power_of_two(-4, 8);
    bar.eiy = power_of_two(-20, 40);
    bar.eiz = power_of_two(-20, 40);
    if (unit(rng) < 0.3) bar.gasy = power_of_two(-20, 40);
    if (unit(rng) < 0.3) bar.gasz = power_of_two(-20, 40);
    if (unit(rng) < 0.3) bar.ea = power_of_two(-20, 40);
    if (unit(rng) < 0.3) bar.gj = power_of_two(-20, 40);
    switch (trial % 5) {
      case 0:
        for (double& v : bar.f_local) v = maybe();
        break;
      case 1:
        for (double& v : bar.d_local) v = maybe();
        for (auto& axis : bar.span_load)
          for (double& c : axis) c = maybe();
        break;
      case 2:
        bar.local_loads = {BarPointLoad{position(), {value(), value(), value()}},
                           BarPatchLoad{0.2, position() * 0.8 + 0.2, {value(), 0, value()}, {0, value(), value()}}};
        break;
      case 3: {
        BarCubicLoad cubic;
        cubic.x1 = 0.1 * position();
        cubic.x2 = 0.1 + 0.9 * position();
        for (auto& axis : cubic.density)
          for (double& c : axis) c = maybe();
        bar.local_loads = {cubic};
        break;
      }
      default: {
        BarImposedStrain strain;
        strain.x1 = 0.5 * unit(rng);
        strain.x2 = 0.5 + 0.5 * unit(rng);
        for (auto& component : strain.strain)
          for (double& c : component) c = maybe();
        BarDislocation dislocation{position(), {}};
        for (double& j : dislocation.jump) j = maybe();
        bar.imposed = {strain, dislocation};
        for (double& v : bar.f_local) v = maybe();
      }
    }
    if (brq_io::field_read_past_largest(bar)) {
      ++refused;
      continue;
    }
    ++let_through;
    EXPECT_EQ(first_unreadable(bar), -1.0) << "trial " << trial;
  }
  // Both outcomes occur, so that the reads of the records let through are tried at all.
  EXPECT_GT(let_through, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
