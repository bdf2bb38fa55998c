// Validation of node coordinates, bars and supports, and the length tolerance of one run.
#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "validate_steps.hpp"

namespace brq_model::detail {
namespace {

double distance(const Vec3& a, const Vec3& b) {
  return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
}

// Extent of one coordinate over all nodes; NaN values are skipped.
struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (std::isnan(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  double extent() const { return hi >= lo ? hi - lo : 0.0; }
};

bool station_has_shear_area(const Props& p) { return p.sy.has_value() || p.sz.has_value(); }

bool section_has_shear_area(const Section& s) {
  if (const auto* c = std::get_if<SectionConstant>(&s.kind)) return station_has_shear_area(c->props);
  if (const auto* l = std::get_if<SectionVarLin>(&s.kind))
    return station_has_shear_area(l->or_) || station_has_shear_area(l->ex);
  const auto& p = std::get<SectionVarPara>(s.kind);
  return station_has_shear_area(p.or_) || station_has_shear_area(p.mi) || station_has_shear_area(p.ex);
}

void check_soil_zones(const Bar& bar, double length) {
  double prev = 0.0;
  for (std::size_t k = 0; k < bar.soil_zones.size(); ++k) {
    const double x_end = bar.soil_zones[k].x_end;
    if (!(std::isfinite(x_end) && x_end > prev))
      throw ModelError::unsupported(
          fmt("bar {} soil_zones must be strictly ascending within (0, L]; zone {} ends at {} (after {})", bar.id, k,
              x_end, prev));
    prev = x_end;
  }
  if (!(std::abs(prev - length) <= 1e-6 * length))
    throw ModelError::unsupported(
        fmt("bar {} soil_zones last zone ends at {} but must reach the bar length {}", bar.id, prev, length));
}

// The bar's own numbers enter its frame (beta through sin and cos), its end transformations and
// its foundation matrix: a NaN or an infinity would turn them into NaN unnamed.
void check_bar_values(const Bar& bar) {
  const auto refuse = [&](std::string_view what, const std::string& got) {
    throw ModelError(ModelError::Kind::BarValue, fmt("bar {}: {} must be finite (got {})", bar.id, what, got));
  };
  if (!std::isfinite(bar.beta)) refuse("beta", fmt("{}", bar.beta));
  const struct {
    const char* name;
    const std::optional<Vec3>& offset;
  } offsets[] = {{"ecc_or", bar.ecc_or}, {"ecc_ex", bar.ecc_ex}};
  for (const auto& o : offsets) {
    if (o.offset && !(std::isfinite(o.offset->x) && std::isfinite(o.offset->y) && std::isfinite(o.offset->z)))
      refuse(o.name, fmt("x={}, y={}, z={}", o.offset->x, o.offset->y, o.offset->z));
  }
  const auto check_soil = [&](const std::string& where, const SoilProps& k) {
    const struct {
      const char* name;
      double value;
    } moduli[] = {{"kfx", k.kfx}, {"kfy", k.kfy}, {"kfz", k.kfz}, {"kmx", k.kmx}};
    for (const auto& m : moduli) {
      if (!std::isfinite(m.value)) refuse(where + m.name, fmt("{}", m.value));
    }
  };
  // Zones take precedence: a `soil` beside them is never read.
  if (bar.soil && bar.soil_zones.empty()) check_soil("soil ", *bar.soil);
  for (std::size_t k = 0; k < bar.soil_zones.size(); ++k) check_soil(fmt("soil_zones zone {} ", k), bar.soil_zones[k].soil);
}

// What a bar of a Plane or Grill model takes from properties its option leaves out, as a share of
// its stiffness: rolled by β, sin²β of the other bending inertia (in the option's plane it bends
// through cos²β of one inertia and sin²β of the other); its chord sloping out of the XY plane by
// dz/L, about (dz/L)² of each (the option's degrees of freedom then reach its axial force, its
// torsion and both bending planes). Below a factor of 1e-8 that share is under the last digit of
// the stiffness: β is a multiple of pi up to rounding (a user's k·pi, with pi and the product
// rounded, lands within a few units of the last place), the chord lies in the plane.
constexpr double kNoShare = 1e-8;

bool rolls_into_other_inertia(double beta) { return !(std::abs(std::sin(beta)) <= kNoShare); }

// Whether the chord the element works on (node to node, moved by the rigid end offsets) slopes out
// of the XY plane.
bool leaves_xy_plane(const Vec3& p1, const Vec3& p2, const Bar& bar) {
  const Vec3 e1 = bar.ecc_or.value_or(Vec3{}), e2 = bar.ecc_ex.value_or(Vec3{});
  const double dx = (p2.x - p1.x) + (e2.x - e1.x), dy = (p2.y - p1.y) + (e2.y - e1.y);
  const double dz = (p2.z - p1.z) + (e2.z - e1.z);
  return std::abs(dz) > kNoShare * std::hypot(dx, dy, dz);
}

// The properties a bar of a Plane or Grill model needs beyond its option's.
void check_reaching_bar(const Model& model, const Bar& bar, const Vec3& p1, const Vec3& p2, const Section& section) {
  if (model.option == AnalysisOption::Spatiale) return;
  if (leaves_xy_plane(p1, p2, bar))
    validate_reaching_bar_section(model, bar, section, BarReach::OutOfPlane);
  else if (rolls_into_other_inertia(bar.beta))
    validate_reaching_bar_section(model, bar, section, BarReach::Rolled);
}

void check_bar(const Model& model, const Index& index, const Bar& bar, double len_tol) {
  const auto n1 = index.nodes.find(bar.n1);
  if (n1 == index.nodes.end()) throw ModelError::bar_missing_node(bar.id, bar.n1);
  const auto n2 = index.nodes.find(bar.n2);
  if (n2 == index.nodes.end()) throw ModelError::bar_missing_node(bar.id, bar.n2);
  const auto section = index.sections.find(bar.section);
  if (section == index.sections.end()) throw ModelError::bar_missing_section(bar.id, bar.section);
  if (!index.materials.contains(bar.material)) throw ModelError::bar_missing_material(bar.id, bar.material);

  const Vec3& p1 = model.nodes[n1->second].pos;
  const Vec3& p2 = model.nodes[n2->second].pos;
  const double length = distance(p1, p2);
  if (!(length > len_tol)) throw ModelError::zero_length_bar(bar.id);

  check_bar_values(bar);
  check_reaching_bar(model, bar, p1, p2, model.sections[section->second]);
  if (!bar.soil_zones.empty()) check_soil_zones(bar, length);
  if (bar.soil || !bar.soil_zones.empty()) {
    if (section_has_shear_area(model.sections[section->second]))
      throw ModelError::unsupported(
          fmt("bar {} combines a Winkler foundation with reduced shear sections (sy/sz), which is not allowed", bar.id));
    if (bar.ecc_or || bar.ecc_ex)
      throw ModelError::unsupported(
          fmt("bar {} combines an eccentric rigid link (EXC) with a Winkler foundation, which is not supported (the "
              "foundation would attach at bar-end, not node, DOFs)",
              bar.id));
  }
}

// A NaN or infinite spring or frame angle would reach the stiffness matrix and the factorisation
// unnoticed.
void check_support_values(const Support& s) {
  // The frame angle enters the support transformation through sin and cos: a NaN or an infinity
  // would turn every stiffness of the support into NaN.
  if (s.rot_alpha && !std::isfinite(*s.rot_alpha))
    throw ModelError(ModelError::Kind::SupportFrame,
                     fmt("support on node {}: rot_alpha must be finite (got {})", s.node, *s.rot_alpha));
  if (const auto* diag = std::get_if<SupportElasticDiag>(&s.kind)) {
    static constexpr const char* kNames[6] = {"kx", "ky", "kz", "krx", "kry", "krz"};
    for (std::size_t c = 0; c < 6; ++c) {
      if (diag->stiffness[c] && !std::isfinite(*diag->stiffness[c]))
        throw ModelError(ModelError::Kind::SupportStiffness,
                         fmt("support on node {}: stiffness {} must be finite (got {})", s.node, kNames[c],
                             *diag->stiffness[c]));
    }
  } else if (const auto* full = std::get_if<SupportElasticFull>(&s.kind)) {
    for (std::size_t k = 0; k < full->packed.size(); ++k) {
      if (!std::isfinite(full->packed[k]))
        throw ModelError(ModelError::Kind::SupportStiffness,
                         fmt("support on node {}: stiffness matrix packed entry {} must be finite (got {})", s.node,
                             k, full->packed[k]));
    }
  }
}

}  // namespace

void validate_node_coordinates(const Model& model) {
  for (const Node& n : model.nodes) {
    if (!(std::isfinite(n.pos.x) && std::isfinite(n.pos.y) && std::isfinite(n.pos.z)))
      throw ModelError(ModelError::Kind::NodeCoordinate,
                       fmt("node {} coordinates must be finite (got x={}, y={}, z={})", n.id, n.pos.x, n.pos.y,
                           n.pos.z));
  }
}

// 1e-9 of the bounding-box diagonal: relative, so millimetre and kilometre models behave alike.
double length_tolerance(const Model& model) {
  constexpr double kMinNormal = std::numeric_limits<double>::min();
  Range x, y, z;
  for (const Node& n : model.nodes) {
    x.add(n.pos.x);
    y.add(n.pos.y);
    z.add(n.pos.z);
  }
  const double tol = 1e-9 * std::hypot(x.extent(), y.extent(), z.extent());
  return tol < kMinNormal ? kMinNormal : tol;
}

void validate_bars(const Model& model, const Index& index, double len_tol) {
  for (const Bar& bar : model.bars) check_bar(model, index, bar, len_tol);
}

void validate_supports(const Model& model, const Index& index) {
  for (const Support& s : model.supports) {
    if (!index.nodes.contains(s.node)) throw ModelError::support_missing_node(s.node);
    check_support_values(s);
  }
}

}  // namespace brq_model::detail
