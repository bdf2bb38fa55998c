// Generator of a bridge-like 3-D frame for the benchmarks: a deck grillage of girders tied by
// cross-beams over several spans, carried by column piers clamped at their feet and, at both
// ends, either bearings under every girder or columns standing on elastic foundations.
//
// Units kN, m, t. Numbering, which the benchmarks use to place their loads:
//   deck nodes   station-major: deck_node(shape, station, girder) = station * girders + girder + 1
//   girder bars  element-major: girder_bar(shape, element, girder) = element * girders + girder + 1
//   then the cross-beams, then the column nodes and bars, support line by support line.
// Girders sit 0.6 m below the deck nodes (rigid offsets), cross-beams are released in bending
// about local z at their far end, columns taper from foot to top.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "brq_assembly/dof_map.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/validate.hpp"

namespace brq_bench {

enum class PierColumns { UnderEveryGirder, UnderEveryOtherGirder, UnderMiddleGirder };

struct PierShape {
  PierColumns columns = PierColumns::UnderEveryGirder;
  int elements = 4;     // elements per column
  double height = 8.0;  // m, deck to foot
};

struct BridgeShape {
  int girders = 8;
  int spans = 10;
  int per_span = 40;           // deck elements per span along each girder
  int cross_beam_every = 4;    // deck stations between cross-beams (support lines always have one)
  double span_length = 40.0;   // m
  double girder_gap = 3.0;     // m
  PierShape pier;
  bool abutment_columns = false;  // ends on columns over elastic feet instead of deck bearings
};

// Guards against sizes that would exhaust memory before any timing starts.
inline constexpr double kMaxBridgeDofs = 5.0e7;

inline int stations(const BridgeShape& s) { return s.spans * s.per_span + 1; }

// Girder indices that carry a column at a support line.
inline std::vector<int> column_girders(const BridgeShape& s) {
  std::vector<int> out;
  switch (s.pier.columns) {
    case PierColumns::UnderEveryGirder:
      for (int g = 0; g < s.girders; ++g) out.push_back(g);
      break;
    case PierColumns::UnderEveryOtherGirder:
      for (int g = 0; g < s.girders; g += 2) out.push_back(g);
      break;
    case PierColumns::UnderMiddleGirder:
      out.push_back(s.girders / 2);
      break;
  }
  return out;
}

// Degrees of freedom before supports: six per node. Computed in floating point so that an absurd
// shape gives a large number rather than an overflow.
inline double dof_count(const BridgeShape& s) {
  const double deck = (static_cast<double>(s.spans) * s.per_span + 1) * s.girders;
  const double lines = static_cast<double>(s.spans) - 1 + (s.abutment_columns ? 2 : 0);
  const double columns = lines * static_cast<double>(column_girders(s).size()) * s.pier.elements;
  return 6.0 * (deck + columns);
}

inline void check_shape(const BridgeShape& s) {
  // One girder on bearings would turn freely about its axis: a grillage needs two.
  if (s.girders < 2)
    throw std::invalid_argument("bridge shape: at least 2 girders");
  if (s.spans < 1 || s.per_span < 1 || s.cross_beam_every < 1 || s.pier.elements < 1)
    throw std::invalid_argument("bridge shape: spans, elements per span, cross-beam spacing and column "
                                "elements must all be at least 1");
  if (!(s.span_length > 0) || !(s.girder_gap > 0) || !(s.pier.height > 0))
    throw std::invalid_argument("bridge shape: span length, girder gap and pier height must be positive");
  if (dof_count(s) > kMaxBridgeDofs)
    throw std::invalid_argument("bridge shape: more than " + std::to_string(static_cast<long long>(kMaxBridgeDofs)) +
                                " DOF");
}

// `base` with the number of spans whose DOF count comes closest to `target_dofs` (at least one).
inline BridgeShape shape_for(double target_dofs, BridgeShape base = {}) {
  if (!(target_dofs > 0) || target_dofs > kMaxBridgeDofs)
    throw std::invalid_argument("target DOF count must be between 1 and " +
                                std::to_string(static_cast<long long>(kMaxBridgeDofs)));
  base.spans = 1;
  check_shape(base);
  const double one = dof_count(base);
  base.spans = 2;
  const double per_span = dof_count(base) - one;
  base.spans = std::max(1, static_cast<int>(std::lround(1.0 + (target_dofs - one) / per_span)));
  return base;
}

inline brq_model::Id deck_node(const BridgeShape& s, int station, int girder) {
  return static_cast<brq_model::Id>(station) * s.girders + girder + 1;
}

inline brq_model::Id girder_bar(const BridgeShape& s, int element, int girder) {
  return static_cast<brq_model::Id>(element) * s.girders + girder + 1;
}

// Appends a bar on material 1 and returns it (valid until the next bar is added).
inline brq_model::Bar& add_frame_bar(brq_model::ModelBuilder& m, brq_model::Id n1, brq_model::Id n2,
                                     brq_model::Id section) {
  brq_model::Bar b;
  b.n1 = n1;
  b.n2 = n2;
  b.section = section;
  b.material = 1;
  m.add_bar(std::move(b));
  return m.model.bars.back();
}

// The frame without load cases.
inline brq_model::Model generate_bridge(const BridgeShape& s) {
  using namespace brq_model;
  check_shape(s);
  ModelBuilder m;
  m.add_material(Material{0, "C35", 3.4e7, 0.2, 2.5, 9.81, 1e-5});
  const auto props = [](double a, double ix, double iy, double iz) {
    return Props{.sx = a, .ix = ix, .iy = iy, .iz = iz};
  };
  m.add_section(SectionConstant{props(0.9, 0.05, 0.45, 0.30)}, "girder");
  m.add_section(SectionConstant{props(0.3, 0.01, 0.05, 0.02)}, "cross-beam");
  m.add_section(SectionVarLin{props(2.0, 0.9, 0.8, 0.8), props(1.5, 0.6, 0.6, 0.6), 'z'}, "column");

  const int n_stations = stations(s);
  const double dx = s.span_length / s.per_span;
  m.model.nodes.reserve(static_cast<std::size_t>(dof_count(s) / 6.0));
  for (int st = 0; st < n_stations; ++st)
    for (int g = 0; g < s.girders; ++g) m.add_node(st * dx, s.girder_gap * g, 0.0);  // deck_node(s, st, g)

  const auto bar = [&](Id n1, Id n2, Id section) -> Bar& { return add_frame_bar(m, n1, n2, section); };
  for (int st = 0; st + 1 < n_stations; ++st)
    for (int g = 0; g < s.girders; ++g) {
      Bar& b = bar(deck_node(s, st, g), deck_node(s, st + 1, g), 1);
      b.ecc_or = Vec3{0, 0, -0.6};
      b.ecc_ex = Vec3{0, 0, -0.6};
    }
  for (int st = 0; st < n_stations; ++st)
    if (st % s.cross_beam_every == 0 || st % s.per_span == 0)
      for (int g = 0; g + 1 < s.girders; ++g) bar(deck_node(s, st, g), deck_node(s, st, g + 1), 2).releases.rz_ex = true;

  // Columns from the deck down to the foot; the section's origin end is the foot.
  constexpr Flags6 kFixed{true, true, true, true, true, true};
  const auto column = [&](int st, int g) {
    Id above = deck_node(s, st, g);
    for (int k = 1; k <= s.pier.elements; ++k) {
      const Id node = m.add_node(st * dx, s.girder_gap * g, -s.pier.height * k / s.pier.elements);
      bar(node, above, 3);
      above = node;
    }
    return above;
  };
  const std::vector<int> under = column_girders(s);
  for (int span = s.abutment_columns ? 0 : 1; span <= (s.abutment_columns ? s.spans : s.spans - 1); ++span) {
    const int st = span * s.per_span;
    const bool abutment = span == 0 || span == s.spans;
    for (int g : under) {
      const Id foot = column(st, g);
      if (!abutment) {
        m.add_support(Support{foot, kFixed, SupportRigid{}, std::nullopt});
        continue;
      }
      // Piled abutment: stiff springs horizontally and about the vertical, in a skewed frame.
      SupportElasticDiag springs;
      springs.stiffness = {1e6, 1e6, std::nullopt, std::nullopt, std::nullopt, 1e5};
      m.add_support(Support{foot, {false, false, true, true, true, false}, springs, 0.2});
    }
  }
  if (!s.abutment_columns) {
    constexpr Flags6 kPinned{true, true, true, false, false, false};
    constexpr Flags6 kSliding{false, true, true, false, false, false};
    for (int g = 0; g < s.girders; ++g) {
      m.add_support(Support{deck_node(s, 0, g), kPinned, SupportRigid{}, std::nullopt});
      m.add_support(Support{deck_node(s, n_stations - 1, g), kSliding, SupportRigid{}, std::nullopt});
    }
  }
  return std::move(m.model);
}

// Appends the case "deck" of 200 kN down at every deck node.
inline void add_deck_case(brq_model::Model& m, const BridgeShape& shape) {
  using namespace brq_model;
  LoadCase c{static_cast<Id>(m.load_cases.size()) + 1, "deck", {}};
  for (int st = 0; st < stations(shape); ++st)
    for (int g = 0; g < shape.girders; ++g)
      c.loads.push_back(load::NodalForce{deck_node(shape, st, g), {0, 0, -200.0, 0, 0, 0}});
  m.load_cases.push_back(c);
}

// The bridge with prismatic columns and the deck case: the load of the nonlinear benchmarks.
inline brq_model::Model deck_loaded_bridge(const BridgeShape& shape) {
  using namespace brq_model;
  Model m = generate_bridge(shape);
  m.sections[2].kind = SectionConstant{std::get<SectionVarLin>(m.sections[2].kind).or_};
  add_deck_case(m, shape);
  return m;
}

// The bridge as the second-order assembly represents it: no bar releases, no rigid offsets.
inline void drop_releases_and_offsets(brq_model::Model& m) {
  for (brq_model::Bar& bar : m.bars) {
    bar.releases = {};
    bar.ecc_or.reset();
    bar.ecc_ex.reset();
  }
}

// `count` taut cables (EA 2e6, w 0.5) from clamped anchors 30 m above and 5 m along from deck
// nodes spread over the stations.
inline void hang_cables(brq_model::Model& m, const BridgeShape& shape, int count) {
  using namespace brq_model;
  Id next_node = 0;
  for (const Node& n : m.nodes) next_node = std::max(next_node, n.id);
  const int st_count = stations(shape);
  for (int c = 0; c < count; ++c) {
    const int st = static_cast<int>((static_cast<long>(c) * st_count) / count);
    const int g = c % shape.girders;
    const Id deck = deck_node(shape, st, g);
    const Vec3 p = m.nodes[static_cast<std::size_t>(deck - 1)].pos;
    const Id anchor = ++next_node;
    m.nodes.push_back(Node{anchor, Vec3{p.x + 5.0, p.y, p.z + 30.0}});
    m.supports.push_back(Support{anchor, {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
    const double chord = std::sqrt(25.0 + 900.0);
    m.cable_elements.push_back(CableElement{c + 1, anchor, deck, chord * (1.0 - 2e-4), 2.0e6, 0.5});
  }
}

// The shape of the dense (modal, time-history, buckling) benchmarks: three girders 3 m apart,
// spans of 10 two-metre elements, a cross-beam every other station, piers of two columns,
// abutment columns on springs in a turned frame.
inline BridgeShape dense_shape(int spans) {
  BridgeShape s;
  s.girders = 3;
  s.spans = spans;
  s.per_span = 10;
  s.cross_beam_every = 2;
  s.span_length = 20.0;
  s.pier = {PierColumns::UnderEveryOtherGirder, 3, 10.0};
  s.abutment_columns = true;
  return s;
}

inline std::size_t free_dofs(const brq_model::Model& m) {
  return brq_assembly::DofMap::build(m, brq_model::validate(m)).n_free;
}

// The dense-shape bridge with the most spans whose free DOF count stays at or below the target
// (one span at least), and that span count.
inline std::pair<brq_model::Model, int> dense_bridge(std::size_t target) {
  brq_model::Model best = generate_bridge(dense_shape(1));
  int best_spans = 1;
  for (int spans = 2;; ++spans) {
    brq_model::Model m = generate_bridge(dense_shape(spans));
    if (free_dofs(m) > target) return {std::move(best), best_spans};
    best = std::move(m);
    best_spans = spans;
  }
}

}  // namespace brq_bench
