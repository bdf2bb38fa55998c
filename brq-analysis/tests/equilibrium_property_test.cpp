// Properties every linear static solve must have, checked on random but stable 3-D frames for
// every load kind: global and per-bar equilibrium, end values of the force diagrams,
// Maxwell-Betti reciprocity and superposition. Applied resultants are recomputed here from the
// load records, independently of the load assembly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/model.hpp"

namespace {

using namespace brq_model;
using brq_analysis::BarForces;
using brq_analysis::CaseResult;
using brq_analysis::StaticResults;
using V3 = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRelTol = 1e-8;

V3 operator+(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 operator-(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 operator*(double s, const V3& a) { return {s * a[0], s * a[1], s * a[2]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const V3& a) { return std::sqrt(dot(a, a)); }
V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 to_v3(const Vec3& p) { return {p.x, p.y, p.z}; }

// A force and moment resultant about a fixed point, with the magnitudes that went into it so
// that a residual can be judged relative to the forces involved rather than to their sum.
struct Wrench {
  V3 force{}, moment{};
  double force_scale = 0.0, moment_scale = 0.0;

  void add_force(const V3& arm, const V3& f) {
    force = force + f;
    const V3 m = cross(arm, f);
    moment = moment + m;
    force_scale += norm(f);
    moment_scale += norm(arm) * norm(f);
  }
  void add_moment(const V3& m) {
    moment = moment + m;
    moment_scale += norm(m);
  }
  void merge(const Wrench& o) {
    force = force + o.force;
    moment = moment + o.moment;
    force_scale += o.force_scale;
    moment_scale += o.moment_scale;
  }
};

// ---------------------------------------------------------------------------------------------
// Random stable frames.

struct FrameSpec {
  std::uint64_t seed;
  AnalysisOption option;
  int nodes;
};

std::string spec_name(const testing::TestParamInfo<FrameSpec>& info) {
  return std::string(option_name(info.param.option)) + "_seed" + std::to_string(info.param.seed) +
         "_n" + std::to_string(info.param.nodes);
}

// The builder's model with the nodes the tests load and probe.
struct RandomFrame : ModelBuilder {
  std::vector<Id> free_nodes;  // nodes without any support
  Id fixed_node = 0;
  Id roller_node = 0;          // blocked along its rotated x axis
};

// Which of the six components the option keeps.
std::array<bool, 6> active_dofs(AnalysisOption option) {
  switch (option) {
    case AnalysisOption::Plane: return {true, true, false, false, false, true};
    case AnalysisOption::Grill: return {false, false, true, true, true, false};
    case AnalysisOption::Spatiale: break;
  }
  return {true, true, true, true, true, true};
}

class Generator {
 public:
  explicit Generator(const FrameSpec& spec) : rng_(spec.seed), option_(spec.option) {}

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng_); }
  bool coin(double p = 0.5) { return uniform(0.0, 1.0) < p; }

  // A force-like triple whose components lie in the option's plane of action: in-plane for
  // Plane, along Z for Grill. Bars of Plane and Grill frames lie in the X-Y plane with no roll
  // (local x, y in plane, local z along Z), so the same draw serves as a local load.
  V3 force(double magnitude) {
    V3 v{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
    if (option_ == AnalysisOption::Plane) v[2] = 0.0;
    if (option_ == AnalysisOption::Grill) v[0] = v[1] = 0.0;
    return magnitude * v;
  }
  // Nodal force and moment of the option's active components.
  F6 nodal(double f, double m) {
    const auto active = active_dofs(option_);
    F6 v{};
    for (std::size_t c = 0; c < 6; ++c)
      if (active[c]) v[c] = uniform(-1, 1) * (c < 3 ? f : m);
    return v;
  }
  // Generalized strain (εx, κx, κy, κz) acting in the option's plane.
  F4 strain(double eps, double kappa) {
    F4 e{uniform(-1, 1) * eps, uniform(-1, 1) * kappa, uniform(-1, 1) * kappa, uniform(-1, 1) * kappa};
    if (option_ == AnalysisOption::Plane) e[1] = e[2] = 0.0;
    if (option_ == AnalysisOption::Grill) e[0] = e[3] = 0.0;
    return e;
  }

 private:
  std::mt19937_64 rng_;
  AnalysisOption option_;
};

Props section_props(double a, double iy, double iz, double ix, std::optional<double> shear) {
  return Props{.sx = a, .sy = shear, .sz = shear, .ix = ix, .iy = iy, .iz = iz};
}

// Nodes scattered in a 10 m box (the X-Y plane for Plane and Grill), joined by a spanning tree
// from the fully fixed first node plus a few loop-closing bars. The tree alone is a stable
// cantilever system, so end releases go only on the loop-closing bars, whose condensed
// stiffness can only add to it; every other support adds stiffness too.
RandomFrame make_frame(const FrameSpec& spec, Generator& gen) {
  RandomFrame frame;
  Model& m = frame.model;
  m.option = spec.option;
  const bool flat = spec.option != AnalysisOption::Spatiale;

  // Materials 1 and 2.
  frame.add_material(Material{.e = 3.0e7, .nu = 0.2, .rho = 2.5, .g_dyn = 9.81, .alpha_temp = 1.0e-5});
  frame.add_material(Material{.e = 2.1e8, .nu = 0.3, .rho = std::nullopt, .g_dyn = 9.81, .alpha_temp = 1.2e-5});
  // Sections 1 to 4. Stocky sections keep axial and bending stiffness within a few orders of each
  // other.
  frame.add_section(SectionConstant{section_props(0.4, 0.02, 0.03, 0.03, std::nullopt)});
  frame.add_section(SectionConstant{section_props(0.3, 0.015, 0.01, 0.02, 0.25)});
  frame.add_section(SectionVarLin{section_props(0.4, 0.02, 0.03, 0.03, std::nullopt),
                                  section_props(0.6, 0.03, 0.08, 0.05, std::nullopt), 'y'});
  frame.add_section(SectionVarPara{section_props(0.5, 0.03, 0.04, 0.04, std::nullopt),
                                   section_props(0.35, 0.015, 0.02, 0.025, std::nullopt),
                                   section_props(0.45, 0.025, 0.035, 0.03, std::nullopt)});

  std::vector<V3> pos;
  while (static_cast<int>(pos.size()) < spec.nodes) {
    const V3 p{gen.uniform(0, 10), gen.uniform(0, 10), flat ? 0.0 : gen.uniform(0, 10)};
    const bool clear = std::all_of(pos.begin(), pos.end(), [&](const V3& q) { return norm(p - q) > 1.5; });
    if (!clear) continue;
    pos.push_back(p);
    frame.add_node(p[0], p[1], p[2]);
  }

  std::vector<std::pair<std::size_t, std::size_t>> joined;
  const auto is_joined = [&](std::size_t a, std::size_t b) {
    return std::any_of(joined.begin(), joined.end(), [&](const auto& e) {
      return (e.first == a && e.second == b) || (e.first == b && e.second == a);
    });
  };
  const auto add_bar = [&](std::size_t a, std::size_t b) -> Bar& {
    Bar bar;
    bar.n1 = static_cast<Id>(a) + 1;
    bar.n2 = static_cast<Id>(b) + 1;
    bar.section = static_cast<Id>(gen.pick(4)) + 1;
    bar.material = gen.coin(0.75) ? 1 : 2;
    if (!flat) bar.beta = gen.uniform(-kPi, kPi);
    joined.emplace_back(a, b);
    frame.add_bar(bar);
    return m.bars.back();
  };

  // Some bars rest on a Winkler bed, uniform or in two zones (a bed goes with neither shear
  // areas nor offsets).
  const auto maybe_bed = [&](Bar& bar) {
    if (bar.section == 2 || bar.ecc_or || !gen.coin(0.3)) return;
    const auto moduli = [&] {
      return SoilProps{gen.uniform(0, 4e3), gen.uniform(0, 4e3), gen.uniform(0, 4e3), gen.uniform(0, 2e3)};
    };
    const double length = norm(pos[static_cast<std::size_t>(bar.n2 - 1)] - pos[static_cast<std::size_t>(bar.n1 - 1)]);
    if (gen.coin()) {
      bar.soil = moduli();
    } else {
      bar.soil_zones = {SoilZone{moduli(), gen.uniform(0.2, 0.8) * length}, SoilZone{moduli(), length}};
    }
  };

  // Tree: each node to its nearest predecessor, in a random direction.
  for (std::size_t k = 1; k < pos.size(); ++k) {
    std::size_t nearest = 0;
    for (std::size_t j = 1; j < k; ++j)
      if (norm(pos[k] - pos[j]) < norm(pos[k] - pos[nearest])) nearest = j;
    Bar& bar = gen.coin() ? add_bar(nearest, k) : add_bar(k, nearest);
    // The same offset at both ends: the bar axis is the node chord moved bodily.
    if (gen.coin(0.15)) {
      const Vec3 e{gen.uniform(-0.3, 0.3), gen.uniform(-0.3, 0.3), flat ? 0.0 : gen.uniform(-0.3, 0.3)};
      bar.ecc_or = e;
      bar.ecc_ex = e;
    }
    maybe_bed(bar);
  }

  // Loops: a few bars between close nodes not yet joined, some with hinges.
  const std::size_t loops = 2 + pos.size() / 6;
  for (std::size_t added = 0, tries = 0; added < loops && tries < 500; ++tries) {
    const std::size_t a = gen.pick(pos.size()), b = gen.pick(pos.size());
    if (a == b || is_joined(a, b) || norm(pos[a] - pos[b]) > 6.0) continue;
    Bar& bar = add_bar(a, b);
    ++added;
    if (gen.coin(0.6)) {
      EndReleases& r = bar.releases;
      // In-plane bending of a flat Plane frame is about local z, of a Grill about local y.
      const bool y_ok = spec.option != AnalysisOption::Plane;
      const bool z_ok = spec.option != AnalysisOption::Grill;
      r.ry_or = y_ok && gen.coin();
      r.rz_or = z_ok && gen.coin();
      r.ry_ex = y_ok && gen.coin();
      r.rz_ex = z_ok && gen.coin();
    }
    maybe_bed(bar);
  }

  // Supports on distinct nodes: fixed, pinned, a roller in a rotated frame, a diagonal spring
  // in a rotated frame and a coupled spring.
  std::vector<std::size_t> order(pos.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin() + 1, order.end(), std::mt19937_64(spec.seed ^ 0x9e3779b97f4a7c15ULL));
  const auto node_id = [&](std::size_t k) { return static_cast<Id>(order[k]) + 1; };

  frame.fixed_node = node_id(0);
  frame.add_support(Support{frame.fixed_node, {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
  frame.add_support(Support{node_id(1), {true, true, true, false, false, false}, SupportRigid{}, std::nullopt});
  frame.roller_node = node_id(2);
  frame.add_support(Support{frame.roller_node, {true, false, false, false, false, false}, SupportRigid{},
                               gen.uniform(-kPi, kPi)});
  OptF6 springs{};
  springs[0] = 2.0e4;
  springs[1] = 5.0e3;
  springs[2] = 1.0e4;
  springs[5] = 3.0e3;
  frame.add_support(Support{node_id(3), {}, SupportElasticDiag{springs}, gen.uniform(-kPi, kPi)});
  // Diagonally dominant, hence positive definite, coupled stiffness.
  std::array<double, 21> packed{};
  for (std::size_t col = 0, k = 0; col < 6; ++col)
    for (std::size_t row = col; row < 6; ++row, ++k)
      packed[k] = row == col ? 1.0e4 : gen.uniform(-1.0e3, 1.0e3);
  frame.add_support(Support{node_id(4), {}, SupportElasticFull{packed}, std::nullopt});
  for (std::size_t k = 5; k < order.size(); ++k) frame.free_nodes.push_back(node_id(k));
  return frame;
}

// ---------------------------------------------------------------------------------------------
// Loads of every kind, one case per family.

const Node& node_of(const Model& m, Id id) { return m.nodes.at(static_cast<std::size_t>(id - 1)); }

Id random_bar(const Model& m, Generator& gen) { return static_cast<Id>(gen.pick(m.bars.size())) + 1; }

LoadFrame random_frame(Generator& gen) { return gen.coin() ? LoadFrame::Global : LoadFrame::Local; }
// Bar loads may also be given in the projected frame.
LoadFrame random_load_frame(Generator& gen) {
  return gen.coin(0.3) ? LoadFrame::Projected : random_frame(gen);
}

constexpr std::size_t kFamilies = 9;
double family_weight(std::size_t family) { return family % 2 == 0 ? 2.0 : -0.75; }

template <std::size_t N>
std::array<double, N> times(std::array<double, N> v, double k) {
  for (double& x : v) x *= k;
  return v;
}

// The load with every magnitude multiplied by k (positions unchanged).
Load scaled(const Load& load, double k) {
  return std::visit(
      [k](auto l) -> Load {
        using T = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<T, load::NodalForce>) {
          l.values = times(l.values, k);
        } else if constexpr (std::is_same_v<T, load::BarUniform>) {
          l.w = times(l.w, k);
        } else if constexpr (std::is_same_v<T, load::BarLinear>) {
          l.w1 = times(l.w1, k);
          l.w2 = times(l.w2, k);
        } else if constexpr (std::is_same_v<T, load::BarParabolic>) {
          l.w0 = times(l.w0, k);
          l.wmid = times(l.wmid, k);
          l.w1 = times(l.w1, k);
        } else if constexpr (std::is_same_v<T, load::ImposedStrain>) {
          l.eps_x *= k;
          l.kappa_x *= k;
          l.kappa_y *= k;
          l.kappa_z *= k;
        } else if constexpr (std::is_same_v<T, load::ImposedStrainLinear>) {
          l.e1 = times(l.e1, k);
          l.e2 = times(l.e2, k);
        } else if constexpr (std::is_same_v<T, load::ImposedStrainParabolic>) {
          l.e0 = times(l.e0, k);
          l.emid = times(l.emid, k);
          l.e1 = times(l.e1, k);
        } else if constexpr (std::is_same_v<T, load::Dislocation>) {
          l.jump = times(l.jump, k);
        } else if constexpr (std::is_same_v<T, load::ShearDislocation>) {
          l.vy *= k;
          l.vz *= k;
        } else if constexpr (std::is_same_v<T, load::SupportDisp>) {
          for (OptF& d : l.disp)
            if (d) *d *= k;
        } else if constexpr (std::is_same_v<T, load::Thermal>) {
          l.dt *= k;
          l.gy *= k;
          l.gz *= k;
        } else if constexpr (std::is_same_v<T, load::SelfWeight>) {
          l.gravity = times(l.gravity, k);
        } else {
          l.force = times(l.force, k);
        }
        return l;
      },
      load);
}

void add_cases(RandomFrame& frame, Generator& gen) {
  const Model& m = frame.model;
  std::vector<std::vector<Load>> families(kFamilies);

  for (int k = 0; k < 4; ++k) {
    const Id node = static_cast<Id>(gen.pick(m.nodes.size())) + 1;
    families[0].push_back(load::NodalForce{node, gen.nodal(50.0, 20.0)});
  }
  for (int k = 0; k < 4; ++k) {
    const LoadFrame f = random_load_frame(gen);
    families[1].push_back(load::BarUniform{random_bar(m, gen), f, gen.force(10.0)});
  }
  for (int k = 0; k < 4; ++k) {
    const LoadFrame f = random_load_frame(gen);
    double x1 = 0.0, x2 = 1.0;
    if (k % 2 == 1) {  // part-length patches as well as whole-bar ones
      x1 = gen.uniform(0.0, 0.6);
      x2 = gen.uniform(x1, 1.0);
    }
    families[2].push_back(
        load::BarLinear{random_bar(m, gen), f, gen.force(10.0), gen.force(10.0), x1, x2});
  }
  for (int k = 0; k < 3; ++k) {
    const LoadFrame f = random_load_frame(gen);
    families[3].push_back(load::BarParabolic{random_bar(m, gen), f, gen.force(10.0),
                                             gen.force(10.0), gen.force(10.0)});
  }
  for (double at : {0.0, 1.0, 0.5, -1.0, -1.0}) {
    const LoadFrame f = random_load_frame(gen);
    const double a = at < 0.0 ? gen.uniform(0.0, 1.0) : at;
    families[4].push_back(load::BarConcentrated{random_bar(m, gen), f, a, gen.force(40.0)});
  }
  // Self weight along an oblique gravity in Spatiale, to exercise every component.
  V3 g{0.0, 0.0, -9.81};
  if (m.option == AnalysisOption::Spatiale) g = {1.5, -2.0, -9.5};
  if (m.option == AnalysisOption::Plane) g = {0.0, -9.81, 0.0};
  families[5].push_back(load::SelfWeight{g});

  families[6].push_back([&] {
    const F4 e = gen.strain(2e-4, 1e-4);
    return load::ImposedStrain{random_bar(m, gen), e[0], e[1], e[2], e[3]};
  }());
  families[6].push_back(load::ImposedStrainLinear{random_bar(m, gen), 0.2, 0.7, gen.strain(2e-4, 1e-4),
                                                  gen.strain(2e-4, 1e-4)});
  families[6].push_back(load::ImposedStrainParabolic{random_bar(m, gen), gen.strain(2e-4, 1e-4),
                                                     gen.strain(2e-4, 1e-4), gen.strain(2e-4, 1e-4)});
  for (int k = 0; k < 3; ++k) {
    const Id bar = random_bar(m, gen);  // both materials expand with temperature
    // Thermal gradients dT/dy bend in the x-y plane (Plane), dT/dz in the x-z plane (Grill).
    const double gy = m.option == AnalysisOption::Grill ? 0.0 : gen.uniform(-10, 10);
    const double gz = m.option == AnalysisOption::Plane ? 0.0 : gen.uniform(-10, 10);
    const double dt = m.option == AnalysisOption::Grill ? 0.0 : gen.uniform(-30, 30);
    families[6].push_back(load::Thermal{bar, dt, gy, gz});
  }

  for (int k = 0; k < 3; ++k) {
    const F4 j = gen.strain(1e-3, 1e-3);
    families[7].push_back(load::Dislocation{random_bar(m, gen), gen.uniform(0, 1), j});
    const double vy = m.option == AnalysisOption::Grill ? 0.0 : gen.uniform(-1e-3, 1e-3);
    const double vz = m.option == AnalysisOption::Plane ? 0.0 : gen.uniform(-1e-3, 1e-3);
    families[7].push_back(load::ShearDislocation{random_bar(m, gen), gen.uniform(0, 1), vy, vz});
  }

  // Imposed displacements on blocked components only (support frame for the roller).
  OptF6 fixed_disp{};
  const auto active = active_dofs(m.option);
  for (std::size_t c = 0; c < 6; ++c)
    if (active[c]) fixed_disp[c] = gen.uniform(-1e-3, 1e-3);
  families[8].push_back(load::SupportDisp{frame.fixed_node, fixed_disp});
  if (active[0]) {
    OptF6 roller{};
    roller[0] = gen.uniform(-2e-3, 2e-3);
    families[8].push_back(load::SupportDisp{frame.roller_node, roller});
  }

  // One case per family, then all loads together, then all loads with family weights.
  std::vector<Load> all, weighted;
  for (std::size_t f = 0; f < families.size(); ++f) {
    for (const Load& load : families[f]) {
      all.push_back(load);
      weighted.push_back(scaled(load, family_weight(f)));
    }
    frame.add_load_case().loads = std::move(families[f]);
  }
  frame.add_load_case().loads = std::move(all);
  frame.add_load_case().loads = std::move(weighted);
}

// ---------------------------------------------------------------------------------------------
// Independent load resultants: every bar load as forces at relative abscissae of its bar.

struct PointForce {
  double xi;   // relative abscissa along the bar
  V3 global;   // global components
};

// Three-point Gauss-Legendre on [0, 1]: exact for the quadratic densities times the linear arm.
constexpr double kGaussX[3] = {0.1127016653792583, 0.5, 0.8872983346207417};
constexpr double kGaussW[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};

struct BarGeometry {
  brq_elements::BarFrame frame;
  V3 origin;  // the bar's origin end (node plus offset)
};

BarGeometry geometry(const Model& m, const Bar& bar) {
  const Vec3 p1 = node_of(m, bar.n1).pos, p2 = node_of(m, bar.n2).pos;
  BarGeometry g{brq_elements::local_frame(p1, p2, bar.beta), to_v3(p1)};
  if (bar.ecc_or) g.origin = g.origin + to_v3(*bar.ecc_or);
  return g;
}

V3 to_global(const brq_elements::BarFrame& f, const V3& local) {
  return local[0] * f.x + local[1] * f.y + local[2] * f.z;
}
V3 to_local(const brq_elements::BarFrame& f, const V3& global) {
  return {dot(f.x, global), dot(f.y, global), dot(f.z, global)};
}
// A projected density acts along its own direction with the magnitude per unit bar length
// scaled by the sine of its angle to the bar, so that its resultant is the density times the
// bar length projected across it.
V3 in_global(const brq_elements::BarFrame& f, LoadFrame frame, const V3& v) {
  if (frame == LoadFrame::Local) return to_global(f, v);
  if (frame == LoadFrame::Projected && norm(v) > 0.0) {
    const double c = dot(f.x, v) / norm(v);
    return std::sqrt(std::max(1.0 - c * c, 0.0)) * v;
  }
  return v;
}

// Forces of a density q(ξ) on [lo, hi] at the Gauss points of that segment.
template <class Density>
void integrate(std::vector<PointForce>& out, double length, double lo, double hi, double upto, Density q) {
  hi = std::min(hi, upto);
  if (!(hi > lo)) return;
  for (int i = 0; i < 3; ++i) {
    const double xi = lo + (hi - lo) * kGaussX[i];
    out.push_back({xi, (kGaussW[i] * (hi - lo) * length) * q(xi)});
  }
}

// Area under self weight: linear along a VarLin bar; for a VarPara bar the weight follows the
// parabola through its three stations (the rule of the weight load, not the reciprocal
// interpolation of the stiffness).
double weight_area(const SectionKind& kind, double xi) {
  if (const auto* c = std::get_if<SectionConstant>(&kind)) return c->props.sx;
  if (const auto* l = std::get_if<SectionVarLin>(&kind)) return l->or_.sx + xi * (l->ex.sx - l->or_.sx);
  const auto& p = std::get<SectionVarPara>(kind);
  return (1 - xi) * (1 - 2 * xi) * p.or_.sx + 4 * xi * (1 - xi) * p.mi.sx + xi * (2 * xi - 1) * p.ex.sx;
}

// The forces a load puts on bar `bar_pos` (none for loads elsewhere or without external force).
// With `upto` < 1, only the part of the load on [0, upto) (a point load at `upto` itself is
// still ahead of the cut).
std::vector<PointForce> bar_load_forces(const Model& m, const Load& load, std::size_t bar_pos,
                                        double upto = 1.0) {
  std::vector<PointForce> out;
  const Bar& bar = m.bars[bar_pos];
  const BarGeometry g = geometry(m, bar);
  const double len = g.frame.length;
  std::visit(
      [&](const auto& l) {
        using T = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<T, load::BarUniform>) {
          if (l.bar != bar.id) return;
          const V3 q = in_global(g.frame, l.frame, l.w);
          integrate(out, len, 0.0, 1.0, upto, [&](double) { return q; });
        } else if constexpr (std::is_same_v<T, load::BarLinear>) {
          if (l.bar != bar.id || !(l.x2 > l.x1)) return;
          const V3 a = in_global(g.frame, l.frame, l.w1), b = in_global(g.frame, l.frame, l.w2);
          integrate(out, len, l.x1, l.x2, upto, [&](double xi) {
            const double t = (xi - l.x1) / (l.x2 - l.x1);
            return a + t * (b - a);
          });
        } else if constexpr (std::is_same_v<T, load::BarParabolic>) {
          if (l.bar != bar.id) return;
          const V3 q0 = in_global(g.frame, l.frame, l.w0), qm = in_global(g.frame, l.frame, l.wmid),
                   q1 = in_global(g.frame, l.frame, l.w1);
          integrate(out, len, 0.0, 1.0, upto, [&](double xi) {
            return ((1 - xi) * (1 - 2 * xi)) * q0 + (4 * xi * (1 - xi)) * qm + (xi * (2 * xi - 1)) * q1;
          });
        } else if constexpr (std::is_same_v<T, load::BarConcentrated>) {
          if (l.bar != bar.id) return;
          // A point force has no length to project: a projected one keeps its full magnitude.
          const LoadFrame frame = l.frame == LoadFrame::Projected ? LoadFrame::Global : l.frame;
          if (l.at < upto || upto >= 1.0) out.push_back({l.at, in_global(g.frame, frame, l.force)});
        } else if constexpr (std::is_same_v<T, load::SelfWeight>) {
          const Material& mat = m.materials.at(static_cast<std::size_t>(bar.material - 1));
          if (!mat.rho) return;
          const SectionKind& kind = m.sections.at(static_cast<std::size_t>(bar.section - 1)).kind;
          const V3 g_rho = *mat.rho * V3{l.gravity[0], l.gravity[1], l.gravity[2]};
          integrate(out, len, 0.0, 1.0, upto, [&](double xi) { return weight_area(kind, xi) * g_rho; });
        }
      },
      load);
  return out;
}

// Resultant of the applied loads about the global origin. Every bar load, self weight included,
// acts on the offset bar axis.
Wrench applied_wrench(const Model& m, const LoadCase& lc) {
  Wrench w;
  for (const Load& load : lc.loads) {
    if (const auto* f = std::get_if<load::NodalForce>(&load)) {
      w.add_force(to_v3(node_of(m, f->node).pos), {f->values[0], f->values[1], f->values[2]});
      w.add_moment({f->values[3], f->values[4], f->values[5]});
      continue;
    }
    for (std::size_t b = 0; b < m.bars.size(); ++b) {
      const BarGeometry g = geometry(m, m.bars[b]);
      for (const PointForce& p : bar_load_forces(m, load, b))
        w.add_force(g.origin + (p.xi * g.frame.length) * g.frame.x, p.global);
    }
  }
  return w;
}

// The bed's reaction on a bar on [0, upto): −k times the displacement field the bed acts on
// (the node displacements along the chord: linear axially and in twist, cubic across; a released
// end turns the bed with the bar end, whose rotations the bar record holds), as forces and torques
// (global components) at Gauss points.
struct BedReaction {
  std::vector<PointForce> forces, torques;
};

BedReaction bed_reaction(const Model& m, const CaseResult& r, std::size_t bar_pos, double upto = 1.0) {
  BedReaction out;
  const Bar& bar = m.bars[bar_pos];
  if (!bar.soil && bar.soil_zones.empty()) return out;
  const BarGeometry g = geometry(m, bar);
  const double len = g.frame.length;
  const auto block = [&](Id node, std::size_t first) {
    const double* u = &r.u_full[6 * static_cast<std::size_t>(node - 1) + first];
    return to_local(g.frame, {u[0], u[1], u[2]});
  };
  const V3 t0 = block(bar.n1, 0), t1 = block(bar.n2, 0);
  V3 r0 = block(bar.n1, 3), r1 = block(bar.n2, 3);
  if (bar.releases != EndReleases{}) {
    const auto& ends = r.bar_forces[bar_pos].d_local;
    r0 = {ends[3], ends[4], ends[5]};
    r1 = {ends[9], ends[10], ends[11]};
  }
  const auto field = [&](double xi) {
    const double h1 = 1 - 3 * xi * xi + 2 * xi * xi * xi, h2 = len * (xi - 2 * xi * xi + xi * xi * xi);
    const double h3 = 3 * xi * xi - 2 * xi * xi * xi, h4 = len * (xi * xi * xi - xi * xi);
    return std::array<double, 4>{(1 - xi) * t0[0] + xi * t1[0], h1 * t0[1] + h2 * r0[2] + h3 * t1[1] + h4 * r1[2],
                                 h1 * t0[2] - h2 * r0[1] + h3 * t1[2] - h4 * r1[1], (1 - xi) * r0[0] + xi * r1[0]};
  };
  const auto zone = [&](const SoilProps& k, double lo, double hi) {
    integrate(out.forces, len, lo, hi, upto, [&](double xi) {
      const auto f = field(xi);
      return to_global(g.frame, {-k.kfx * f[0], -k.kfy * f[1], -k.kfz * f[2]});
    });
    integrate(out.torques, len, lo, hi, upto,
              [&](double xi) { return to_global(g.frame, {-k.kmx * field(xi)[3], 0.0, 0.0}); });
  };
  if (bar.soil_zones.empty()) {
    zone(*bar.soil, 0.0, 1.0);
  } else {
    double start = 0.0;
    for (const SoilZone& z : bar.soil_zones) {
      zone(z.soil, start / len, std::min(z.x_end, len) / len);
      start = z.x_end;
    }
  }
  return out;
}

Wrench reaction_wrench(const Model& m, const CaseResult& r) {
  Wrench w;
  for (std::size_t p = 0; p < m.nodes.size(); ++p) {
    const double* v = &r.reactions[6 * p];
    w.add_force(to_v3(m.nodes[p].pos), {v[0], v[1], v[2]});
    w.add_moment({v[3], v[4], v[5]});
  }
  return w;
}

// Largest end force and moment of any bar: the scale of a self-equilibrated case.
std::pair<double, double> bar_force_scale(const CaseResult& r) {
  double f = 0.0, mo = 0.0;
  for (const BarForces& b : r.bar_forces)
    for (std::size_t e = 0; e < 2; ++e) {
      f = std::max(f, norm({b.f_local[6 * e], b.f_local[6 * e + 1], b.f_local[6 * e + 2]}));
      mo = std::max(mo, norm({b.f_local[6 * e + 3], b.f_local[6 * e + 4], b.f_local[6 * e + 5]}));
    }
  return {f, mo};
}

// Two results of the same case, made two ways, agree to rounding.
void expect_same_case(const CaseResult& sum, const CaseResult& all) {

  const auto max_abs = [](const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::abs(x));
    return m;
  };
  ASSERT_EQ(sum.u_full.size(), all.u_full.size());
  const double u_tol = kRelTol * max_abs(all.u_full);
  for (std::size_t i = 0; i < all.u_full.size(); ++i) EXPECT_NEAR(sum.u_full[i], all.u_full[i], u_tol) << "u " << i;
  const double r_tol = kRelTol * max_abs(all.reactions);
  for (std::size_t i = 0; i < all.reactions.size(); ++i)
    EXPECT_NEAR(sum.reactions[i], all.reactions[i], r_tol) << "reaction " << i;

  ASSERT_EQ(sum.bar_forces.size(), all.bar_forces.size());
  const auto [bar_f, bar_m] = bar_force_scale(all);
  for (std::size_t b = 0; b < all.bar_forces.size(); ++b) {
    const BarForces& s = sum.bar_forces[b];
    const BarForces& a = all.bar_forces[b];
    const double m_scale = std::max(bar_m, bar_f * a.length);
    for (std::size_t k = 0; k < 12; ++k)
      EXPECT_NEAR(s.f_local[k], a.f_local[k], kRelTol * (k % 6 < 3 ? bar_f : m_scale)) << "bar " << a.bar << " k " << k;
    for (double xi : {0.13, 0.5, 0.71, 0.95}) {
      for (std::size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(s.force_at(k, xi), a.force_at(k, xi), 1e-7 * (k < 3 ? bar_f : m_scale))
            << "bar " << a.bar << " comp " << k << " at " << xi;
    }
  }
}

class EquilibriumProperty : public testing::TestWithParam<FrameSpec> {
 protected:
  void SetUp() override {
    Generator gen(GetParam());
    frame_ = make_frame(GetParam(), gen);
    add_cases(frame_, gen);
    results_ = brq_analysis::solve_static(frame_.model);
    ASSERT_EQ(results_.cases.size(), frame_.model.load_cases.size());
  }

  const Model& model() const { return frame_.model; }

  RandomFrame frame_;
  StaticResults results_;
};

// Reactions balance the applied loads; imposed strains, dislocations and support
// displacements apply none, so their reactions balance each other.
TEST_P(EquilibriumProperty, ReactionsBalanceAppliedLoads) {
  const double size = 20.0;  // bounds every arm about the origin
  for (std::size_t c = 0; c < model().load_cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c + 1));
    const Wrench applied = applied_wrench(model(), model().load_cases[c]);
    Wrench total = reaction_wrench(model(), results_.cases[c]);
    total.merge(applied);
    const auto [bar_f, bar_m] = bar_force_scale(results_.cases[c]);
    const double fs = std::max(total.force_scale, bar_f);
    const double ms = std::max({total.moment_scale, bar_m, size * bar_f});
    ASSERT_GT(fs, 0.0);
    EXPECT_LE(norm(total.force), kRelTol * fs) << "force residual " << total.force[0] << ", " << total.force[1]
                                               << ", " << total.force[2];
    EXPECT_LE(norm(total.moment), kRelTol * ms) << "moment residual " << total.moment[0] << ", "
                                                << total.moment[1] << ", " << total.moment[2];
  }
}

// The end forces on each bar, the bar's own loads and its bed's reaction are in equilibrium,
// local axes, moments about the origin end; released ends and beds included.
TEST_P(EquilibriumProperty, EachBarIsInEquilibrium) {
  for (std::size_t c = 0; c < model().load_cases.size(); ++c) {
    const LoadCase& lc = model().load_cases[c];
    // A bar that carries almost nothing is judged against the case's largest forces.
    const auto [case_f, case_m] = bar_force_scale(results_.cases[c]);
    for (std::size_t b = 0; b < model().bars.size(); ++b) {
      const BarForces& bf = results_.cases[c].bar_forces[b];
      ASSERT_EQ(bf.bar, model().bars[b].id);
      const BarGeometry g = geometry(model(), model().bars[b]);
      const auto& f = bf.f_local;
      Wrench w;
      w.add_force({0, 0, 0}, {f[0], f[1], f[2]});
      w.add_moment({f[3], f[4], f[5]});
      w.add_force({bf.length, 0, 0}, {f[6], f[7], f[8]});
      w.add_moment({f[9], f[10], f[11]});
      for (const Load& load : lc.loads)
        for (const PointForce& p : bar_load_forces(model(), load, b))
          w.add_force({p.xi * bf.length, 0, 0}, to_local(g.frame, p.global));
      const BedReaction bed = bed_reaction(model(), results_.cases[c], b);
      for (const PointForce& p : bed.forces) w.add_force({p.xi * bf.length, 0, 0}, to_local(g.frame, p.global));
      for (const PointForce& t : bed.torques) w.add_moment(to_local(g.frame, t.global));
      const double fs = std::max(w.force_scale, case_f);
      const double ms = std::max({w.moment_scale, case_m, fs * bf.length});
      EXPECT_LE(norm(w.force), kRelTol * fs) << "case " << c + 1 << " bar " << bf.bar;
      EXPECT_LE(norm(w.moment), kRelTol * ms) << "case " << c + 1 << " bar " << bf.bar;
    }
  }
}

// force_at reads minus the origin end force at ξ = 0 and the extremity end force at ξ = 1, for
// every component, whatever loads lie along the bar (point loads at the ends included).
TEST_P(EquilibriumProperty, ForceDiagramEndsMatchEndForces) {
  for (std::size_t c = 0; c < model().load_cases.size(); ++c) {
    const auto [bar_f, bar_m] = bar_force_scale(results_.cases[c]);
    for (const BarForces& bf : results_.cases[c].bar_forces) {
      for (std::size_t k = 0; k < 6; ++k) {
        const double tol = 1e-9 * (k < 3 ? bar_f : std::max(bar_m, bar_f * bf.length)) + 1e-300;
        EXPECT_NEAR(bf.force_at(k, 0.0), -bf.f_local[k], tol) << "case " << c + 1 << " bar " << bf.bar << " comp " << k;
        EXPECT_NEAR(bf.force_at(k, 1.0), bf.f_local[6 + k], tol)
            << "case " << c + 1 << " bar " << bf.bar << " comp " << k;
        const auto all0 = bf.forces_at(0.0), all1 = bf.forces_at(1.0);
        EXPECT_EQ(all0[k], bf.force_at(k, 0.0));
        EXPECT_EQ(all1[k], bf.force_at(k, 1.0));
      }
    }
  }
}

// Between the ends, force_at is what the rest of the bar exerts on the piece [0, ξ] at the cut:
// with the origin end force and the loads on the piece it keeps the piece in equilibrium
// (moments about the cut). This holds for point loads, patches and every span polynomial.
TEST_P(EquilibriumProperty, ForceDiagramBalancesEveryPieceFromTheOrigin) {
  for (std::size_t c = 0; c < model().load_cases.size(); ++c) {
    const LoadCase& lc = model().load_cases[c];
    const auto [case_f, case_m] = bar_force_scale(results_.cases[c]);
    for (std::size_t b = 0; b < model().bars.size(); ++b) {
      const BarForces& bf = results_.cases[c].bar_forces[b];
      const BarGeometry g = geometry(model(), model().bars[b]);
      const auto& f = bf.f_local;
      for (double xi : {0.137, 0.42, 0.683, 0.911}) {
        const double cut = xi * bf.length;
        Wrench w;
        w.add_force({-cut, 0, 0}, {f[0], f[1], f[2]});
        w.add_moment({f[3], f[4], f[5]});
        for (const Load& load : lc.loads)
          for (const PointForce& p : bar_load_forces(model(), load, b, xi))
            w.add_force({p.xi * bf.length - cut, 0, 0}, to_local(g.frame, p.global));
        const BedReaction bed = bed_reaction(model(), results_.cases[c], b, xi);
        for (const PointForce& p : bed.forces) w.add_force({p.xi * bf.length - cut, 0, 0}, to_local(g.frame, p.global));
        for (const PointForce& t : bed.torques) w.add_moment(to_local(g.frame, t.global));
        const auto s = bf.forces_at(xi);
        w.add_force({0, 0, 0}, {s[0], s[1], s[2]});
        w.add_moment({s[3], s[4], s[5]});
        const double fs = std::max(w.force_scale, case_f);
        const double ms = std::max({w.moment_scale, case_m, fs * bf.length});
        EXPECT_LE(norm(w.force), kRelTol * fs) << "case " << c + 1 << " bar " << bf.bar << " at " << xi;
        EXPECT_LE(norm(w.moment), kRelTol * ms) << "case " << c + 1 << " bar " << bf.bar << " at " << xi;
      }
    }
  }
}

// A combination of the single-family cases equals the case that holds all their loads with the
// same weights: displacements, reactions, end forces and the force diagrams between the ends.
TEST_P(EquilibriumProperty, CombinationOfCasesEqualsCaseOfAllLoads) {
  struct Row {
    std::size_t combined_case;  // position of the case holding every load
    bool weighted;              // family weights, or all 1
  };
  for (const Row row : {Row{kFamilies, false}, Row{kFamilies + 1, true}}) {
    SCOPED_TRACE(row.weighted ? "weighted" : "unit weights");
    brq_analysis::Combination terms;
    for (std::size_t f = 0; f < kFamilies; ++f) terms.push_back({f, row.weighted ? family_weight(f) : 1.0});
    const std::optional<StaticResults> comb = results_.combination(terms);
    ASSERT_TRUE(comb.has_value());
    ASSERT_EQ(comb->cases.size(), 1u);
    expect_same_case(comb->cases[0], results_.cases[row.combined_case]);
  }
}

INSTANTIATE_TEST_SUITE_P(RandomFrames, EquilibriumProperty,
                         testing::Values(FrameSpec{11, AnalysisOption::Spatiale, 12},
                                         FrameSpec{12, AnalysisOption::Spatiale, 24},
                                         FrameSpec{13, AnalysisOption::Spatiale, 30},
                                         FrameSpec{21, AnalysisOption::Plane, 15},
                                         FrameSpec{22, AnalysisOption::Plane, 28},
                                         FrameSpec{31, AnalysisOption::Grill, 14},
                                         FrameSpec{32, AnalysisOption::Grill, 26}),
                         spec_name);

// ---------------------------------------------------------------------------------------------
// Maxwell-Betti: the displacement at (i, a) under a unit load at (j, b) equals the displacement
// at (j, b) under a unit load at (i, a), supports in rotated frames and springs included.

class Reciprocity : public testing::TestWithParam<FrameSpec> {};

TEST_P(Reciprocity, UnitLoadResponsesAreSymmetric) {
  Generator gen(GetParam());
  RandomFrame frame = make_frame(GetParam(), gen);
  const auto active = active_dofs(GetParam().option);
  std::vector<std::pair<Id, std::size_t>> probes;  // (node, component)
  for (std::size_t k = 0; k < std::min<std::size_t>(4, frame.free_nodes.size()); ++k)
    for (std::size_t c = 0; c < 6; ++c)
      if (active[c] && (c + k) % 2 == 0) probes.emplace_back(frame.free_nodes[k], c);
  // Supported nodes respond too: the spring nodes and the roller along its free directions.
  for (const Support& s : frame.model.supports)
    if (s.node != frame.fixed_node)
      for (std::size_t c = 0; c < 6; ++c)
        if (active[c] && (s.rot_alpha || !s.blocked[c])) probes.emplace_back(s.node, c);
  for (const auto& [node, comp] : probes) {
    F6 v{};
    v[comp] = 1.0;
    frame.add_load_case().loads = {load::NodalForce{node, v}};
  }
  const StaticResults r = brq_analysis::solve_static(frame.model);
  ASSERT_EQ(r.cases.size(), probes.size());
  double scale = 0.0;
  for (std::size_t i = 0; i < probes.size(); ++i) scale = std::max(scale, std::abs(*r.node_disp(i, probes[i].first, probes[i].second)));
  ASSERT_GT(scale, 0.0);
  for (std::size_t i = 0; i < probes.size(); ++i)
    for (std::size_t j = i + 1; j < probes.size(); ++j) {
      const double uij = *r.node_disp(j, probes[i].first, probes[i].second);
      const double uji = *r.node_disp(i, probes[j].first, probes[j].second);
      EXPECT_NEAR(uij, uji, kRelTol * scale) << "node " << probes[i].first << " comp " << probes[i].second
                                             << " / node " << probes[j].first << " comp " << probes[j].second;
    }
}

INSTANTIATE_TEST_SUITE_P(RandomFrames, Reciprocity,
                         testing::Values(FrameSpec{41, AnalysisOption::Spatiale, 16},
                                         FrameSpec{42, AnalysisOption::Spatiale, 25},
                                         FrameSpec{51, AnalysisOption::Plane, 18},
                                         FrameSpec{61, AnalysisOption::Grill, 20}),
                         spec_name);

}  // namespace
