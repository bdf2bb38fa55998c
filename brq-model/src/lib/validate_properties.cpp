// Validation of materials, section stations and warping constants.
#include <cmath>
#include <cstdio>
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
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

void check_section(const Section& s, StationRequirements option_required) {
  if (const auto* c = std::get_if<SectionConstant>(&s.kind)) {
    check_props_station(s.id, "", c->props, option_required);
  } else if (const auto* l = std::get_if<SectionVarLin>(&s.kind)) {
    if (l->axis != 'y' && l->axis != 'z' && l->axis != 'Y' && l->axis != 'Z')
      throw ModelError::unsupported(
          fmt("section {} VAR LIN axis {} (must be 'y' or 'z')", s.id, char_literal(l->axis)));
    check_props_station(s.id, "or ", l->or_, option_required);
    check_props_station(s.id, "ex ", l->ex, option_required);
  } else {
    // A parabolic haunch is interpolated through reciprocals: every property must be positive.
    const auto& p = std::get<SectionVarPara>(s.kind);
    const StationRequirements all{};
    check_props_station(s.id, "or ", p.or_, all);
    check_props_station(s.id, "mi ", p.mi, all);
    check_props_station(s.id, "ex ", p.ex, all);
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
      throw ModelError::section(section, fmt("{} must be > 0 for this option (got {})", field(m.name), m.value));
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

namespace detail {

void validate_materials(const Model& model) {
  for (const Material& m : model.materials) check_material(m);
}

void validate_sections(const Model& model) {
  const StationRequirements required = requirements_of(model.option);
  for (const Section& s : model.sections) check_section(s, required);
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
