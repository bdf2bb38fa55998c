// Lowering the deck records into a model: the only place where the deck's words are read.
#include <algorithm>
#include <cmath>

#include "brq_io/deck.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"

namespace brq_io {
namespace {

using brq_model::AnalysisOption;
using brq_model::ascii_lower;
using brq_model::fmt;
namespace load = brq_model::load;

// Answers whether a DOF index is inactive under an option. Under Plane, indices 2, 3 and 4 are
// inactive. Under Grill, indices 0, 1 and 5 are inactive. Under Spatiale, none are.
bool inactive(AnalysisOption option, std::size_t dof) {
  switch (option) {
    case AnalysisOption::Plane: return dof == 2 || dof == 3 || dof == 4;
    case AnalysisOption::Grill: return dof == 0 || dof == 1 || dof == 5;
    case AnalysisOption::Spatiale: break;
  }
  // Reached for Spatiale, and for any value outside the three enumerators, so such a value leaves
  // every DOF active.
  return false;
}

AnalysisOption lower_option(const ModelDto& deck) {
  // The word is lowercased before matching, so "PLANE" and "Plane" both select Plane; the error
  // quotes the lowered word, not the deck's spelling.
  const std::string word = ascii_lower(deck.option);
  if (word == "plane") return AnalysisOption::Plane;
  if (word == "grill") return AnalysisOption::Grill;
  if (word == "spatiale") return AnalysisOption::Spatiale;
  throw IoError::model(fmt("unknown option '{}'", word), deck.pos);
}

void check_declarative(const std::optional<AnyValue>& block, const char* key) {
  // An absent block, or one whose shape is anything other than Content, passes; only a block with
  // content is refused, at that block's own position.
  if (!block || block->shape != AnyValue::Shape::Content) return;
  throw IoError::model(fmt("`{}` is present in the YAML deck but the YAML front-end does not lower declarative "
                           "COMB/ENV (use the programmatic API or a legacy deck); remove the block or leave it empty",
                           key),
                       block->pos);
}

brq_model::Props lower_props(const PropsDto& p) {
  brq_model::Props props;
  // Only sx, ix, iy and iz fall back to 0 when absent; the remaining fields are assigned as they
  // stand.
  props.sx = p.sx.value_or(0.0);
  props.sy = p.sy;
  props.sz = p.sz;
  props.ix = p.ix.value_or(0.0);
  props.iy = p.iy.value_or(0.0);
  props.iz = p.iz.value_or(0.0);
  props.ipol = p.ipol;
  props.vy = p.vy;
  props.wy = p.wy;
  props.vz = p.vz;
  props.wz = p.wz;
  props.exty = p.exty;
  props.extz = p.extz;
  return props;
}

const PropsDto& needed(const SectionDto& s, const std::optional<PropsDto>& block, const char* kind, const char* key) {
  // Returns a reference into the section record, so it stays valid only while that record lives;
  // the message names section id, kind and missing key, e.g. "section 3 var_para requires
  // props_mi".
  if (!block) throw IoError::model(fmt("section {} {} requires {}", s.id, kind, key), s.pos);
  return *block;
}

// The model keeps one byte of the axis; a first character outside ASCII could only be cut, so it
// is refused with the validation's own text.
char lower_axis(const SectionDto& s) {
  // An absent or empty axis gives 'y'. Any other ASCII first byte is passed on unchecked here,
  // whatever it is.
  if (!s.axis || s.axis->empty()) return 'y';
  const auto first = static_cast<unsigned char>(s.axis->front());
  if (first < 0x80) return static_cast<char>(first);
  // Counts the lead byte plus the continuation bytes after it (top bits 10), so the message quotes
  // one whole UTF-8 character; a two-byte character gives length 2.
  std::size_t length = 1;
  while (length < s.axis->size() && (static_cast<unsigned char>((*s.axis)[length]) & 0xC0) == 0x80) ++length;
  throw IoError::model(fmt("section {} VAR LIN axis '{}' (must be 'y' or 'z')", s.id, s.axis->substr(0, length)),
                       s.pos);
}

brq_model::SectionKind lower_kind(const SectionDto& s) {
  // The kind is lowercased. Each kind demands its own blocks: constant needs props; var_lin needs
  // props_or, props_ex and an axis; var_para needs props_or, props_mi and props_ex. Blocks a kind
  // does not use are ignored.
  const std::string kind = ascii_lower(s.kind);
  if (kind == "constant") return brq_model::SectionConstant{lower_props(needed(s, s.props, "constant", "props"))};
  if (kind == "var_lin") {
    brq_model::SectionVarLin lin;
    lin.or_ = lower_props(needed(s, s.props_or, "var_lin", "props_or"));
    lin.ex = lower_props(needed(s, s.props_ex, "var_lin", "props_ex"));
    lin.axis = lower_axis(s);
    return lin;
  }
  if (kind == "var_para") {
    brq_model::SectionVarPara para;
    para.or_ = lower_props(needed(s, s.props_or, "var_para", "props_or"));
    para.mi = lower_props(needed(s, s.props_mi, "var_para", "props_mi"));
    para.ex = lower_props(needed(s, s.props_ex, "var_para", "props_ex"));
    return para;
  }
  throw IoError::model(fmt("section {} unknown kind '{}'", s.id, kind), s.pos);
}

// Each word is lowercased and sets one flag. A repeated word only sets the same flag again. The ry
// words act on index 4 (the default below) and the rz words on index 5, so ry is refused under
// Plane and rz under Grill.
brq_model::EndReleases lower_releases(const BarDto& b, AnalysisOption option) {
  brq_model::EndReleases releases;
  for (const std::string& raw : b.releases) {
    const std::string word = ascii_lower(raw);
    bool* flag = nullptr;
    std::size_t dof = 4;
    if (word == "ry_or") flag = &releases.ry_or;
    if (word == "ry_ex") flag = &releases.ry_ex;
    if (word == "rz_or") flag = &releases.rz_or, dof = 5;
    if (word == "rz_ex") flag = &releases.rz_ex, dof = 5;
    // The four tests are not chained, but the words differ, so at most one matches and a null flag
    // means the word is unknown.
    if (flag == nullptr) throw IoError::model(fmt("unknown release '{}'", word), b.pos);
    if (inactive(option, dof))
      throw IoError::model(fmt("release '{}' acts on rotation DOF index {}, which is inactive under {}", word, dof,
                               brq_model::option_name(option)),
                           b.pos);
    *flag = true;
  }
  return releases;
}

brq_model::Bar lower_bar(const BarDto& b, AnalysisOption option) {
  brq_model::Bar bar;
  bar.n1 = b.n1;
  bar.n2 = b.n2;
  bar.section = b.section;
  bar.material = b.material;
  bar.beta = b.beta;
  // Releases are lowered first, so a bad release is reported before the eccentricities or soil
  // data are looked at.
  bar.releases = lower_releases(b, option);
  // Eccentricities and soil are set only when the deck gives them; otherwise the bar keeps its
  // defaults.
  if (b.ecc_or) bar.ecc_or = brq_model::Vec3{(*b.ecc_or)[0], (*b.ecc_or)[1], (*b.ecc_or)[2]};
  if (b.ecc_ex) bar.ecc_ex = brq_model::Vec3{(*b.ecc_ex)[0], (*b.ecc_ex)[1], (*b.ecc_ex)[2]};
  if (b.soil) bar.soil = brq_model::SoilProps{(*b.soil)[0], (*b.soil)[1], (*b.soil)[2], (*b.soil)[3]};
  // Each five-value zone splits into four soil values followed by the fifth value carried beside
  // them.
  for (const Reals5& z : b.soil_zones) bar.soil_zones.push_back({{z[0], z[1], z[2], z[3]}, z[4]});
  return bar;
}

brq_model::Support lower_support(const SupportDto& s, AnalysisOption option) {
  brq_model::Support support;
  support.node = s.node;
  support.rot_alpha = s.rot_alpha;
  for (const std::string& raw : s.fixed) {
    std::size_t dof = 0;
    try {
      // A word the model cannot map throws WordError, which is rethrown with the word's own text
      // but at this support's position.
      dof = brq_model::dof_index(raw);
    } catch (const brq_model::WordError& e) {
      throw IoError::model(e.text(), s.pos);
    }
    // Fixing a DOF the option leaves inactive is refused rather than ignored; a repeated word just
    // sets the same flag again.
    if (inactive(option, dof))
      throw IoError::model(fmt("DOF '{}' is inactive under {} (only the option's active DOFs may be fixed)",
                               brq_model::kDofWords[dof], brq_model::option_name(option)),
                           s.pos);
    support.blocked[dof] = true;
  }
  // elastic_full wins when both are given, and elastic_diag is then ignored. With neither, the
  // support keeps its default kind.
  if (s.elastic_full) {
    // 21 is the size of the packed lower triangle of a 6×6 matrix (6·7/2).
    if (s.elastic_full->size() != 21)
      throw IoError::model(fmt("support node {} elastic_full needs 21 entries (column-packed lower triangle), got {}",
                               s.node, s.elastic_full->size()),
                           s.pos);
    brq_model::SupportElasticFull full;
    std::copy(s.elastic_full->begin(), s.elastic_full->end(), full.packed.begin());
    support.kind = full;
  } else if (s.elastic_diag) {
    if (s.elastic_diag->size() != 6)
      throw IoError::model(
          fmt("support node {} elastic_diag needs 6 entries (dx,dy,dz,rx,ry,rz), got {}", s.node, s.elastic_diag->size()),
          s.pos);
    brq_model::SupportElasticDiag diag;
    for (std::size_t k = 0; k < 6; ++k) diag.stiffness[k] = (*s.elastic_diag)[k];
    support.kind = diag;
  }
  return support;
}

template <std::size_t N>
std::array<double, N> or_zeros(const std::optional<std::array<double, N>>& v) {
  // An absent array becomes all zeros, so a missing w1 or jump reads as a zero load, not an error.
  return v ? *v : std::array<double, N>{};
}

brq_model::Id target(const LoadDto& l, const std::optional<std::int64_t>& id, const char* canonical, const char* what) {
  // The message names the canonical type even when the deck used an alias, e.g.
  // "imposed_strain_linear requires 'bar'" for a defor_lin record.
  if (!id) throw IoError::model(fmt("{} requires '{}'", canonical, what), l.pos);
  return *id;
}

// The type is lowercased, and several aliases map to one record. The target id is read before the
// frame, so a missing bar is reported before a bad frame word.
brq_model::Load lower_load(const LoadDto& l) {
  const std::string type = ascii_lower(l.type);
  auto bar = [&](const char* canonical) { return target(l, l.bar, canonical, "bar"); };
  auto frame = [&] {
    try {
      // parse_frame throws without a position; the payload is rethrown at the load's position, and
      // using the payload keeps the "model error: " prefix from doubling.
      return parse_frame(l.frame);
    } catch (IoError& e) {
      throw IoError::model(e.payload(), l.pos);
    }
  };
  if (type == "nodal_force")
    return load::NodalForce{target(l, l.node, "nodal_force", "node"), {l.fx, l.fy, l.fz, l.mx, l.my, l.mz}};
  if (type == "bar_uniform") {
    const auto id = bar("bar_uniform");
    return load::BarUniform{id, frame(), {l.fx, l.fy, l.fz}};
  }
  if (type == "bar_linear") {
    const auto id = bar("bar_linear");
    return load::BarLinear{id, frame(), or_zeros(l.w1), or_zeros(l.w2), l.x1, l.x2};
  }
  if (type == "bar_parabolic") {
    const auto id = bar("bar_parabolic");
    return load::BarParabolic{id, frame(), or_zeros(l.w1), or_zeros(l.wmid), or_zeros(l.w2)};
  }
  if (type == "bar_concentrated") {
    const auto id = bar("bar_concentrated");
    return load::BarConcentrated{id, frame(), l.at, {l.fx, l.fy, l.fz}};
  }
  if (type == "imposed_strain" || type == "defor" || type == "defor_uni")
    return load::ImposedStrain{bar("imposed_strain"), l.eps_x, l.kappa_x, l.kappa_y, l.kappa_z};
  if (type == "imposed_strain_linear" || type == "defor_lin")
    return load::ImposedStrainLinear{bar("imposed_strain_linear"), l.x1, l.x2, or_zeros(l.e1), or_zeros(l.e2)};
  if (type == "dislocation" || type == "defor_con") return load::Dislocation{bar("dislocation"), l.at, or_zeros(l.jump)};
  if (type == "shear_dislocation" || type == "defor_dy_dz")
    return load::ShearDislocation{bar("shear_dislocation"), l.at, l.vy, l.vz};
  if (type == "support_disp")
    return load::SupportDisp{target(l, l.node, "support_disp", "node"), {l.dx, l.dy, l.dz, l.rx, l.ry, l.rz}};
  if (type == "thermal" || type == "thermal_uniform" || type == "thermal_gradient")
    return load::Thermal{bar("thermal"), l.dt, l.gy, l.gz};
  // Self weight is the one record with no node or bar target.
  if (type == "self_weight") return load::SelfWeight{{l.gx, l.gy, l.gz}};
  throw IoError::model(fmt("unsupported load type '{}'", type), l.pos);
}

}  // namespace

// Accepts each frame word in its long or three-letter form, in any case. It raises an error with
// no position, so callers must attach one.
brq_model::LoadFrame parse_frame(std::string_view word) {
  const std::string w = ascii_lower(word);
  if (w == "global" || w == "glo") return brq_model::LoadFrame::Global;
  if (w == "local" || w == "loc") return brq_model::LoadFrame::Local;
  if (w == "projected" || w == "pro") return brq_model::LoadFrame::Projected;
  throw IoError::model(fmt("unknown load frame '{}'", w));
}

// The builder appends each record with the next id of its kind; setting that id first keeps the
// deck's own ids, repeats and gaps included.
brq_model::Model ModelDto::lower() && {
  // The option is lowered first, because bars and supports are checked against it. Declarative
  // blocks are refused before any record is added.
  brq_model::ModelBuilder builder(lower_option(*this));
  check_declarative(combinations, "combinations");
  check_declarative(envelopes, "envelopes");
  const AnalysisOption option = builder.model.option;
  for (NodeDto& n : nodes) {
    builder.next.node = n.id;
    builder.add_node(n.x, n.y, n.z);
  }
  for (MaterialDto& m : materials) {
    builder.next.material = m.id;
    builder.add_material(brq_model::Material{0, std::move(m.name), m.E, m.nu, m.rho, m.g_dyn, m.alpha_temp});
  }
  for (SectionDto& s : sections) {
    // The section is lowered before its id is set or anything is added, so a lowering error leaves
    // the builder without that section.
    brq_model::SectionKind kind = lower_kind(s);
    builder.next.section = s.id;
    builder.add_section(std::move(kind), std::move(s.name));
  }
  for (const BarDto& b : bars) {
    brq_model::Bar bar = lower_bar(b, option);
    builder.next.bar = b.id;
    builder.add_bar(std::move(bar));
  }
  for (const SupportDto& s : supports) {
    brq_model::Support support = lower_support(s, option);
    // Supports keep no deck id: no next id is set. Model errors from the builder are rethrown at
    // the support's position.
    try {
      builder.add_support(std::move(support));
    } catch (const brq_model::ModelError& e) {
      throw IoError::model(e.what(), s.pos);
    }
  }
  for (LoadCaseDto& c : load_cases) {
    builder.next.load_case = c.id;
    // The returned reference points at the case inside the builder, and the loads are pushed
    // straight into it.
    brq_model::LoadCase& lc = builder.add_load_case(std::move(c.name));
    lc.loads.reserve(c.loads.size());
    for (const LoadDto& l : c.loads) lc.loads.push_back(lower_load(l));
  }
  for (const CableElementDto& c : cable_elements) {
    builder.next.cable_element = c.id;
    builder.add_cable_element(brq_model::CableElement{0, c.n1, c.n2, c.l0, c.ea, c.w});
  }
  // The model is moved out of the builder, which is not used after this.
  return std::move(builder.model);
}

}  // namespace brq_io
