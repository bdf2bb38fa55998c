// Generator of a plain bridge-deck grillage for the benchmarks and the side-by-side comparison
// (bench/grillage_compare.py builds the same deck): girders along X tied by a cross-beam at every
// station, on bearings at every support line, no offsets, releases or piers, so that any frame
// program models it element for element.
//
// Units kN, m. Numbering: deck node (station, girder) = station · girders + girder + 1; girder bars
// element-major, element · girders + girder + 1, then the cross-beams station by station.
// Supports: every girder node of every support line holds dz; the first line also dx and dy, the
// others dy. Cases: case 1 is 25 kN/m down on every girder; case c > 1 a 9 kN/m lane over one span of
// one girder and four 150 kN axles 1.2 m apart on the next girder, both moving with c.
#pragma once

#include <cstddef>

#include "bridge_frame.hpp"
#include "brq_model/builder.hpp"

namespace brq_bench {

struct GrillageShape {
  int girders = 8;
  int spans = 6;
  int per_span = 361;  // elements per span along each girder: 104k DOF over 6 spans, 1M over 58
  double span_length = 30.0;
  double girder_gap = 2.5;
};

inline int grillage_stations(const GrillageShape& s) { return s.spans * s.per_span + 1; }

inline brq_model::Id grillage_node(const GrillageShape& s, int station, int girder) {
  return static_cast<brq_model::Id>(station) * s.girders + girder + 1;
}

inline brq_model::Id grillage_girder_bar(const GrillageShape& s, int element, int girder) {
  return static_cast<brq_model::Id>(element) * s.girders + girder + 1;
}

// The station at mid-span of `span`, where the comparison reads the deflections.
inline int grillage_mid_station(const GrillageShape& s, int span) { return span * s.per_span + s.per_span / 2; }

inline brq_model::Model generate_grillage(const GrillageShape& s, std::size_t cases) {
  using namespace brq_model;
  ModelBuilder m;
  m.add_material(Material{0, "C35", 3.4e7, 0.2, 2.5, 9.81, 1e-5});
  m.add_section(SectionConstant{Props{.sx = 0.9, .ix = 0.05, .iy = 0.45, .iz = 0.30}}, "girder");
  m.add_section(SectionConstant{Props{.sx = 0.3, .ix = 0.01, .iy = 0.05, .iz = 0.02}}, "cross-beam");
  const int n_stations = grillage_stations(s);
  const double dx = s.span_length / s.per_span;
  for (int st = 0; st < n_stations; ++st)
    for (int g = 0; g < s.girders; ++g) m.add_node(st * dx, s.girder_gap * g, 0.0);
  const auto bar = [&](Id n1, Id n2, Id section) { add_frame_bar(m, n1, n2, section); };
  for (int st = 0; st + 1 < n_stations; ++st)
    for (int g = 0; g < s.girders; ++g) bar(grillage_node(s, st, g), grillage_node(s, st + 1, g), 1);
  for (int st = 0; st < n_stations; ++st)
    for (int g = 0; g + 1 < s.girders; ++g) bar(grillage_node(s, st, g), grillage_node(s, st, g + 1), 2);
  for (int line = 0; line <= s.spans; ++line)
    for (int g = 0; g < s.girders; ++g)
      m.add_support(Support{grillage_node(s, line * s.per_span, g), {line == 0, true, true, false, false, false},
                            SupportRigid{}, std::nullopt});

  const int elements = n_stations - 1;
  for (std::size_t c = 0; c < cases; ++c) {
    LoadCase& lc = m.add_load_case();
    if (c == 0) {
      for (int e = 0; e < elements; ++e)
        for (int g = 0; g < s.girders; ++g)
          lc.loads.push_back(load::BarUniform{grillage_girder_bar(s, e, g), LoadFrame::Global, F3{0, 0, -25.0}});
      continue;
    }
    const int span = static_cast<int>(c % s.spans), girder = static_cast<int>(c % s.girders);
    for (int e = span * s.per_span; e < (span + 1) * s.per_span; ++e)
      lc.loads.push_back(load::BarUniform{grillage_girder_bar(s, e, girder), LoadFrame::Global, F3{0, 0, -9.0}});
    const int first = grillage_mid_station(s, span) - static_cast<int>(1.8 / dx);
    for (int axle = 0; axle < 4; ++axle) {
      const int st = first + static_cast<int>(axle * 1.2 / dx);
      lc.loads.push_back(load::NodalForce{grillage_node(s, st, (girder + 1) % s.girders), F6{0, 0, -150.0, 0, 0, 0}});
    }
  }
  return std::move(m.model);
}

}  // namespace brq_bench
