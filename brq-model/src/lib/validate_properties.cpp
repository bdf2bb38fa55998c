// Validation of materials, section stations and warping constants.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "reciprocal_parabola.hpp"
#include "validate_steps.hpp"

namespace brq_model {
namespace {

// The axis as a quoted character literal: 'x', '\n', '\'', '\u{7f}'.
std::string char_literal(char c) {
  std::string out = "'";
  switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\0': out += "\\0"; break;
    case '\'': out += "\\'"; break;
    case '\\': out += "\\\\"; break;
    default: {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7f) {
        out += c;
      } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(byte));
        out += buf;
      }
    }
  }
  return out + "'";
}

void check_material(const Material& m) {
  if (!(std::isfinite(m.e) && m.e > 0.0)) throw ModelError::material(m.id, fmt("E must be finite and > 0 (got {})", m.e));
  if (!(m.nu > -1.0 && m.nu < 0.5)) throw ModelError::material(m.id, fmt("nu must be in (-1, 0.5) (got {})", m.nu));
  if (!(std::isfinite(m.g_dyn) && m.g_dyn > 0.0))
    throw ModelError::material(m.id, fmt("g_dyn must be finite and > 0 (got {})", m.g_dyn));
  if (m.rho && !(std::isfinite(*m.rho) && *m.rho >= 0.0))
    throw ModelError::material(m.id, fmt("rho must be finite and >= 0 (got {})", *m.rho));
  if (m.alpha_temp && !std::isfinite(*m.alpha_temp))
    throw ModelError::material(m.id, fmt("alpha_temp must be finite (got {})", *m.alpha_temp));
}

// What a section must give, and why: the analysis option's properties, and more of them for a bar
// of a Plane or Grill model that reaches past the option's plane of work (see BarReach).
struct Demand {
  StationRequirements flags;
  const Bar* bar = nullptr;  // the bar that asks for more than the option, if any
  detail::BarReach reach = detail::BarReach::Rolled;

  // Completes "{property} must be > 0 ..." and "{property} must stay > 0 along ...".
  std::string reason() const {
    if (bar == nullptr) return "for this option";
    return fmt("for bar {}, {}", bar->id, cause());
  }
  std::string along() const {
    if (bar == nullptr) return "along the bar,";
    return fmt("along bar {}, {},", bar->id, cause());
  }

 private:
  std::string cause() const {
    if (reach == detail::BarReach::OutOfPlane) return "whose chord leaves the XY plane";
    return fmt("whose roll angle {} is not a multiple of pi", bar->beta);
  }
};

void check_station(Id section, std::string_view station, const Props& props, const Demand& demand);

// One property of a parabolic section: its three station values and whether the option uses it.
struct ParabolicProperty {
  const char* name;
  double at_or, at_mi, at_ex;
  bool used;
};

// A parabolic property is interpolated through its reciprocals. One the option uses (and sy, sz
// given at every station) must keep its reciprocal finite and not below 0 over the whole bar,
// which the lowest value of the parabola decides; one the option does not use may be left out (0
// at every station), and otherwise needs a finite reciprocal at every station, whatever its sign
// along the bar.
void check_parabolic_property(Id section, const ParabolicProperty& p, const Demand& demand) {
  const double values[3] = {p.at_or, p.at_mi, p.at_ex};
  if (!p.used && p.at_or == 0.0 && p.at_mi == 0.0 && p.at_ex == 0.0) return;
  const auto stations = [&] {
    return fmt("or {} {}, mi {} {}, ex {} {}", p.name, p.at_or, p.name, p.at_mi, p.name, p.at_ex);
  };
  if (!p.used) {
    for (const double v : values) {
      if (!std::isfinite(1.0 / v))
        throw ModelError::section(
            section, fmt("{} must be given at all three stations or left out at all three (got {}): a parabolic "
                         "variation interpolates its reciprocal",
                         p.name, stations()));
    }
    return;
  }
  const auto leaves_positive_range = [&](double xi) {
    return ModelError::section(section, fmt("{} must stay > 0 {} but interpolated through its reciprocals from {} it "
                                            "leaves the positive range near xi = {}",
                                            p.name, demand.along(), stations(), num_fixed(xi, 3)));
  };
  // A positive value too small to invert (a subnormal) breaks the interpolation at its station:
  // the parabola's coefficients take up to 4/v, which must stay finite.
  const double station_xi[3] = {0.0, 0.5, 1.0};
  for (std::size_t k = 0; k < 3; ++k) {
    if (!std::isfinite(4.0 / values[k])) throw leaves_positive_range(station_xi[k]);
  }
  // The parabola is summed from terms as large as the largest reciprocal. A lowest value within
  // rounding of 0 is a tangent, where the property grows without bound but keeps its sign: it
  // passes, whichever way the rounding falls.
  const double rounding = 1e-12 * std::max({1.0 / p.at_or, 1.0 / p.at_mi, 1.0 / p.at_ex});
  const auto low = detail::ReciprocalParabola::through(p.at_or, p.at_mi, p.at_ex).lowest();
  if (!(low.value > -rounding && std::isfinite(low.value))) throw leaves_positive_range(low.xi);
}

void check_parabolic_variation(Id section, const SectionVarPara& s, const Demand& demand) {
  const StationRequirements& used = demand.flags;
  const ParabolicProperty mandatory[] = {{"sx", s.or_.sx, s.mi.sx, s.ex.sx, used.sx},
                                         {"ix", s.or_.ix, s.mi.ix, s.ex.ix, used.ix},
                                         {"iy", s.or_.iy, s.mi.iy, s.ex.iy, used.iy},
                                         {"iz", s.or_.iz, s.mi.iz, s.ex.iz, used.iz}};
  for (const ParabolicProperty& p : mandatory) check_parabolic_property(section, p, demand);
  if (s.or_.sy && s.mi.sy && s.ex.sy)
    check_parabolic_property(section, {"sy", *s.or_.sy, *s.mi.sy, *s.ex.sy, true}, demand);
  if (s.or_.sz && s.mi.sz && s.ex.sz)
    check_parabolic_property(section, {"sz", *s.or_.sz, *s.mi.sz, *s.ex.sz, true}, demand);
}

void check_section(const Section& s, const Demand& demand) {
  if (const auto* c = std::get_if<SectionConstant>(&s.kind)) {
    check_station(s.id, "", c->props, demand);
  } else if (const auto* l = std::get_if<SectionVarLin>(&s.kind)) {
    // Linear interpolation, and the cube of linear cube roots, stay between their end values:
    // positive stations keep the whole bar positive.
    if (l->axis != 'y' && l->axis != 'z' && l->axis != 'Y' && l->axis != 'Z')
      throw ModelError::unsupported(
          fmt("section {} VAR LIN axis {} (must be 'y' or 'z')", s.id, char_literal(l->axis)));
    check_station(s.id, "or ", l->or_, demand);
    check_station(s.id, "ex ", l->ex, demand);
  } else {
    // The reciprocal parabola may dip below 0 between positive stations: checked along the bar.
    const auto& p = std::get<SectionVarPara>(s.kind);
    check_station(s.id, "or ", p.or_, demand);
    check_station(s.id, "mi ", p.mi, demand);
    check_station(s.id, "ex ", p.ex, demand);
    check_parabolic_variation(s.id, p, demand);
  }
}

void check_station(Id section, std::string_view station, const Props& props, const Demand& demand) {
  const StationRequirements& required = demand.flags;
  const auto field = [&](const char* name) { return std::string(station) + name; };
  const struct {
    const char* name;
    double value;
    bool required;
  } mandatory[] = {{"sx", props.sx, required.sx},
                   {"ix", props.ix, required.ix},
                   {"iy", props.iy, required.iy},
                   {"iz", props.iz, required.iz}};
  for (const auto& m : mandatory) {
    if (!std::isfinite(m.value)) throw ModelError::section(section, fmt("{} must be finite (got {})", field(m.name), m.value));
    if (m.required && m.value <= 0.0)
      throw ModelError::section(section, fmt("{} must be > 0 {} (got {})", field(m.name), demand.reason(), m.value));
  }
  const struct {
    const char* name;
    const OptF& value;
  } positive[] = {{"sy", props.sy}, {"sz", props.sz}, {"ipol", props.ipol}};
  for (const auto& p : positive) {
    if (p.value && !(std::isfinite(*p.value) && *p.value > 0.0))
      throw ModelError::section(section, fmt("{} must be finite and > 0 (got {})", field(p.name), *p.value));
  }
  const struct {
    const char* name;
    const OptF& value;
  } finite[] = {{"vy", props.vy}, {"wy", props.wy},     {"vz", props.vz},
                {"wz", props.wz}, {"exty", props.exty}, {"extz", props.extz}};
  for (const auto& f : finite) {
    if (f.value && !std::isfinite(*f.value))
      throw ModelError::section(section, fmt("{} must be finite (got {})", field(f.name), *f.value));
  }
}

}  // namespace

StationRequirements requirements_of(AnalysisOption option) {
  switch (option) {
    case AnalysisOption::Plane: return {.sx = true, .ix = false, .iy = false, .iz = true};
    case AnalysisOption::Grill: return {.sx = false, .ix = true, .iy = true, .iz = false};
    case AnalysisOption::Spatiale: break;
  }
  return {};
}

void check_props_station(Id section, std::string_view station, const Props& props, StationRequirements required) {
  check_station(section, station, props, Demand{required});
}

namespace detail {

void validate_materials(const Model& model) {
  for (const Material& m : model.materials) check_material(m);
}

void validate_sections(const Model& model) {
  const StationRequirements required = requirements_of(model.option);
  for (const Section& s : model.sections) check_section(s, Demand{required});
}

void validate_reaching_bar_section(const Model& model, const Bar& bar, const Section& section, BarReach reach) {
  StationRequirements required;  // all four: what a bar out of the plane works through
  if (reach == BarReach::Rolled) {
    required = requirements_of(model.option);
    if (model.option == AnalysisOption::Plane) required.iy = true;
    if (model.option == AnalysisOption::Grill) required.iz = true;
  }
  check_section(section, Demand{required, &bar, reach});
}

void validate_warping_sections(const Model& model, const Index& index) {
  for (const WarpingSection& w : model.warping_sections) {
    if (!index.sections.contains(w.section))
      throw ModelError::section(w.section, "warping_sections references an unknown section id");
    if (!(std::isfinite(w.iw) && w.iw > 0.0))
      throw ModelError::section(w.section, fmt("warping constant iw must be finite and > 0 (got {})", w.iw));
    if (!std::isfinite(w.beta_x))
      throw ModelError::section(w.section, fmt("warping beta_x must be finite (got {})", w.beta_x));
  }
}

}  // namespace detail
}  // namespace brq_model
