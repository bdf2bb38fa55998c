// The model and concrete-law fingerprints: record texts written field by field in their fixed
// order, hashed with FNV-1a 64.
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/tangent/fingerprint.hpp"

namespace brq_analysis::tangent {

namespace {

using brq_model::Id;
using debug_text::real;

// FNV-1a 64-bit offset basis and prime; changing either changes every stored fingerprint.
constexpr std::uint64_t kOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kPrime = 0x100000001b3ULL;

// FNV-1a: each byte is XORed in, then the hash is multiplied by the prime, wrapping modulo 2⁶⁴.
// The cast to unsigned char keeps bytes above 127 from sign-extending into the high bits.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

// Ids print in plain decimal and flags print as the words true/false, both part of the hashed
// text.
std::string text(Id v) { return std::to_string(v); }
std::string text(bool v) { return v ? "true" : "false"; }

// Writes items as "[a, b, c]", with ", " only between items; an empty container gives "[]".
template <typename T, typename F>
std::string list(const T& items, F&& each) {
  std::string out = "[";
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += each(item);
  }
  return out + "]";
}

// An engaged optional prints as "Some(x)", using the given formatter, and an empty one as "None".
template <typename T, typename F>
std::string optional(const std::optional<T>& value, F&& each) {
  return value ? "Some(" + each(*value) + ")" : "None";
}
// Shorthand for optional reals formatted through debug_text::real.
std::string optional(const std::optional<double>& value) {
  return optional(value, [](double v) { return real(v); });
}

std::string vec3(const brq_model::Vec3& v) {
  return "Vec3 { x: " + real(v.x) + ", y: " + real(v.y) + ", z: " + real(v.z) + " }";
}

// Field order and labels are part of the fingerprint: reordering, renaming or adding a field
// changes the hash of every model, even with identical data.
std::string props(const brq_model::Props& p) {
  return "Props { sx: " + real(p.sx) + ", sy: " + optional(p.sy) + ", sz: " + optional(p.sz) +
         ", ix: " + real(p.ix) + ", iy: " + real(p.iy) + ", iz: " + real(p.iz) + ", ipol: " + optional(p.ipol) +
         ", vy: " + optional(p.vy) + ", wy: " + optional(p.wy) + ", vz: " + optional(p.vz) +
         ", wz: " + optional(p.wz) + ", exty: " + optional(p.exty) + ", extz: " + optional(p.extz) + " }";
}

std::string soil(const brq_model::SoilProps& s) {
  return "SoilProps { kfx: " + real(s.kfx) + ", kfy: " + real(s.kfy) + ", kfz: " + real(s.kfz) +
         ", kmx: " + real(s.kmx) + " }";
}

// Constant and VarLin are matched explicitly, and every other alternative of the variant is
// written as VarPara. The axis char is written quoted in single quotes.
std::string section_kind(const brq_model::SectionKind& kind) {
  return std::visit(
      [](const auto& k) -> std::string {
        using T = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<T, brq_model::SectionConstant>) {
          return "Constant(" + props(k.props) + ")";
        } else if constexpr (std::is_same_v<T, brq_model::SectionVarLin>) {
          return "VarLin { or: " + props(k.or_) + ", ex: " + props(k.ex) + ", axis: '" + std::string(1, k.axis) +
                 "' }";
        } else {
          return "VarPara { or: " + props(k.or_) + ", mi: " + props(k.mi) + ", ex: " + props(k.ex) + " }";
        }
      },
      kind);
}

std::string support_kind(const brq_model::SupportKind& kind) {
  return std::visit(
      [](const auto& k) -> std::string {
        using T = std::decay_t<decltype(k)>;
        // Formats a six-slot OptF6 as a list of Some/None entries.
        const auto optionals = [](const brq_model::OptF6& v) {
          return list(v, [](const std::optional<double>& x) { return optional(x); });
        };
        if constexpr (std::is_same_v<T, brq_model::SupportRigid>) {
          return "Rigid";
        } else if constexpr (std::is_same_v<T, brq_model::SupportElasticDiag>) {
          return "ElasticDiag(" + optionals(k.stiffness) + ")";
        } else if constexpr (std::is_same_v<T, brq_model::SupportUnilateral>) {
          return "Unilateral(" + optionals(k.signs) + ")";
        } else {
          // The remaining alternative lists its packed reals.
          return "ElasticFull(" + list(k.packed, [](double x) { return real(x); }) + ")";
        }
      },
      kind);
}

// Each listed code has its own name; a value outside the listed enumerators falls through the
// switch and is written as "Ec2".
const char* code_name(brq_model::creep::ConcreteCode code) {
  using C = brq_model::creep::ConcreteCode;
  switch (code) {
    case C::Ec2: return "Ec2";
    case C::Bpel91: return "Bpel91";
    case C::Ceb90: return "Ceb90";
    case C::BpelBl: return "BpelBl";
    case C::Fib2010: return "Fib2010";
    case C::AciB3: return "AciB3";
    case C::Bhp1: return "Bhp1";
    case C::Bhp2: return "Bhp2";
    case C::Ec2Bhp1: return "Ec2Bhp1";
    case C::Ec2Bhp2: return "Ec2Bhp2";
  }
  return "Ec2";
}

// Same pattern: an unlisted value is written as "Normal".
const char* cement_name(brq_model::creep::CementClass cement) {
  using C = brq_model::creep::CementClass;
  switch (cement) {
    case C::Slow: return "Slow";
    case C::Normal: return "Normal";
    case C::Rapid: return "Rapid";
  }
  return "Normal";
}

}  // namespace

namespace debug_text {

// An unlisted option value is written as "Spatiale".
std::string option(const brq_model::Model& model) {
  switch (model.option) {
    case brq_model::AnalysisOption::Plane: return "Plane";
    case brq_model::AnalysisOption::Grill: return "Grill";
    case brq_model::AnalysisOption::Spatiale: return "Spatiale";
  }
  return "Spatiale";
}

std::string nodes(const brq_model::Model& model) {
  return list(model.nodes,
              [](const brq_model::Node& n) { return "Node { id: " + text(n.id) + ", pos: " + vec3(n.pos) + " }"; });
}

// Releases are nested as an EndReleases record. Eccentricities and soil are optional, and each
// soil zone is written as a "(soil, x_end)" pair.
std::string bars(const brq_model::Model& model) {
  return list(model.bars, [](const brq_model::Bar& b) {
    const auto& r = b.releases;
    return "Bar { id: " + text(b.id) + ", n1: " + text(b.n1) + ", n2: " + text(b.n2) +
           ", section: " + text(b.section) + ", material: " + text(b.material) + ", beta: " + real(b.beta) +
           ", releases: EndReleases { ry_or: " + text(r.ry_or) + ", rz_or: " + text(r.rz_or) +
           ", ry_ex: " + text(r.ry_ex) + ", rz_ex: " + text(r.rz_ex) + " }, ecc_or: " + optional(b.ecc_or, vec3) +
           ", ecc_ex: " + optional(b.ecc_ex, vec3) + ", soil: " + optional(b.soil, soil) + ", soil_zones: " +
           list(b.soil_zones,
                [](const brq_model::SoilZone& z) { return std::string("(").append(soil(z.soil)).append(", ").append(real(z.x_end)).append(")"); }) +
           " }";
  });
}

std::string sections(const brq_model::Model& model) {
  return list(model.sections, [](const brq_model::Section& s) {
    // Names are quoted through debug_text::quoted, so the text keeps the name's characters
    // distinct from the surrounding punctuation.
    return "Section { id: " + text(s.id) + ", name: " + optional(s.name, quoted) +
           ", kind: " + section_kind(s.kind) + " }";
  });
}

std::string materials(const brq_model::Model& model) {
  return list(model.materials, [](const brq_model::Material& m) {
    return "Material { id: " + text(m.id) + ", name: " + optional(m.name, quoted) + ", e: " + real(m.e) +
           ", nu: " + real(m.nu) + ", rho: " + optional(m.rho) + ", g_dyn: " + real(m.g_dyn) +
           ", alpha_temp: " + optional(m.alpha_temp) + " }";
  });
}

std::string supports(const brq_model::Model& model) {
  return list(model.supports, [](const brq_model::Support& s) {
    return "Support { node: " + text(s.node) + ", blocked: " + list(s.blocked, [](bool b) { return text(b); }) +
           ", kind: " + support_kind(s.kind) + ", rot_alpha: " + optional(s.rot_alpha) + " }";
  });
}

std::string cables(const brq_model::Model& model) {
  return list(model.cable_elements, [](const brq_model::CableElement& c) {
    return "CableElement { id: " + text(c.id) + ", n1: " + text(c.n1) + ", n2: " + text(c.n2) +
           ", l0: " + real(c.l0) + ", ea: " + real(c.ea) + ", w: " + real(c.w) + " }";
  });
}

// The whole law is written as one record. The optional material id is printed as an integer, and
// the two creep flags as true/false.
std::string concrete(const brq_model::creep::TimeDependentConcrete& law) {
  return std::string("TimeDependentConcrete { code: ") + code_name(law.code) + ", fck: " + real(law.fck) +
         ", cement: " + cement_name(law.cement) + ", rh: " + real(law.rh) + ", h0: " + real(law.h0) +
         ", rm: " + real(law.rm) + ", ts: " + real(law.ts) + ", km: " + real(law.km) +
         ", rho_s: " + real(law.rho_s) + ", n: " + real(law.n) + ", jb: " + real(law.jb) + ", jp: " + real(law.jp) +
         ", theta_max: " + real(law.theta_max) + ", tpa: " + real(law.tpa) + ", w: " + real(law.w) +
         ", c: " + real(law.c) + ", ag: " + real(law.ag) +
         ", material: " + optional(law.material, [](std::int64_t id) { return text(id); }) +
         ", linear_creep: " + text(law.linear_creep) + ", tensile_creep: " + text(law.tensile_creep) + " }";
}

}  // namespace debug_text

// Hashes the seven model texts in a fixed order, from analysis option to cable elements. Concrete
// laws are not part of it; they have concrete_fingerprint.
std::uint64_t model_fingerprint(const brq_model::Model& model) {
  std::uint64_t hash = kOffset;
  const auto part = [&](const std::string& t) {
    hash = fnv1a(hash, t);
    // A separator byte follows each part, so text moving from one part's end into the next part's
    // start still changes the hash.
    hash = fnv1a(hash, "\x1f");
  };
  part(debug_text::option(model));
  part(debug_text::nodes(model));
  part(debug_text::bars(model));
  part(debug_text::sections(model));
  part(debug_text::materials(model));
  part(debug_text::supports(model));
  part(debug_text::cables(model));
  return hash;
}

std::uint64_t concrete_fingerprint(const brq_model::creep::TimeDependentConcrete& law) {
  // A single record with no separator, hashed from the same offset basis.
  return fnv1a(kOffset, debug_text::concrete(law));
}

}  // namespace brq_analysis::tangent
