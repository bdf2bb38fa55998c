// The script's frame and model: header, notes, model line, materials, sections, nodes, bars,
// supports, then the static solve.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

namespace {

// Any option other than Plane and Grill is written as "spatiale".
const char* option_word(brq_model::AnalysisOption option) {
  switch (option) {
    case brq_model::AnalysisOption::Plane: return "plane";
    case brq_model::AnalysisOption::Grill: return "grill";
    default: return "spatiale";
  }
}

// The docstring carries the escaped deck title, or "(untitled)" when there is none. It also
// defines `__brq_solves__`, which each later solve appends an (analysis type, result) pair to.
void emit_header(std::string& out, const builder::Deck& deck) {
  out += "\"\"\"Auto-generated from a legacy deck by brq-st1::emit. Title: ";
  out += deck.title ? escape_text(*deck.title) : "(untitled)";
  out += "\nRun: PYTHONPATH=<dir-with-brasquel.so> python3 model.py\"\"\"\n";
  out += "import brasquel\n\n";
  out += "__brq_solves__ = []  # (analysis_type, result_object) per analysis run\n\n";
}

// Writes nothing when there are no notes. Each note passes through comment_safe before it is
// placed after a "# NOTE: " prefix.
void emit_notes(std::string& out, const builder::Deck& deck) {
  if (deck.notes.empty()) return;
  out += "# ===== legacy-deck -> brasquel converter NOTES (deferred / not auto-converted) =====\n";
  for (const auto& note : deck.notes) out += "# NOTE: " + comment_safe(note) + "\n";
  out += "\n";
}

// One Concrete per MATERIAU block with a strength: the code, strength and cement, the climate when given.
void emit_concretes(std::string& out, const std::vector<builder::MaterialDef>& defs) {
  // Returning before "concretes = {}" is safe here, because emit_materials only references
  // concretes[id] for blocks with a time law.
  if (defs.empty()) return;
  out += "concretes = {}\n";
  for (const auto& d : defs) {
    // A block without a time law gets no Concrete. The dict is keyed by block number, so a later
    // block with the same number overwrites the earlier entry when the script runs.
    if (!builder::has_time_law(d)) continue;
    std::string args = fmt("{}, {}, cement={}", py_str(d.code), py_num(d.fck), py_str(d.cement));
    if (d.rh) args += ", rh=" + py_num(*d.rh);
    if (d.h0) args += ", h0=" + py_num(*d.h0);
    out += fmt("concretes[{}] = brasquel.Concrete({}, material={})\n", d.number, args, d.number);
  }
  out += "\n";
}

void emit_materials(std::string& out, const brq_model::Model& m, const std::vector<builder::MaterialDef>& defs) {
  // The last block of a number made its material; it takes its modulus from a Concrete if it has one.
  std::set<brq_model::Id> concrete;
  // Walking in deck order leaves the set reflecting the last block of each number. For example,
  // block 3 with a time law followed by block 3 without one erases 3, so mats[3] takes its own E.
  for (const auto& d : defs) {
    if (builder::has_time_law(d)) concrete.insert(d.number);
    else concrete.erase(d.number);
  }
  out += "mats = {}\n";
  std::set<brq_model::Id> have;
  for (const auto& mat : m.materials) {
    have.insert(mat.id);
    // A concrete-backed material takes E from its Concrete's 28-day modulus, evaluated when the
    // script runs; nu still comes from the model.
    std::string args = concrete.count(mat.id) ? fmt("E=concretes[{}].modulus(28), nu={}", mat.id, py_num(mat.nu))
                                              : "E=" + py_num(mat.e) + ", nu=" + py_num(mat.nu);
    // The emitted rho is the stored value divided by g_dyn. For example, 25.0 with g_dyn 10.0 is
    // written as rho=2.5.
    if (mat.rho) args += ", rho=" + py_num(*mat.rho / mat.g_dyn);
    // g_dyn is written only when it differs from 9.81 by more than 1e-12.
    if (std::abs(mat.g_dyn - 9.81) > 1e-12) args += ", g_dyn=" + py_num(mat.g_dyn);
    if (mat.alpha_temp) args += ", alpha_temp=" + py_num(*mat.alpha_temp);
    out += fmt("mats[{}] = m.add_material({})\n", mat.id, args);
  }
  // Each material id used by a bar but defined by no material gets one add_material, so that bars'
  // mats[id] lookups find an entry. The set removes duplicates and orders the ids ascending.
  std::set<brq_model::Id> missing;
  for (const auto& bar : m.bars)
    if (!have.count(bar.material)) missing.insert(bar.material);
  for (const auto id : missing) {
    if (concrete.count(id)) {
      out += fmt("# NOTE: material {} is carried only by a time-dependent MATERIAU block; its static stiffness uses "
                 "concretes[{}].modulus(28), nu=0.2 (concrete).\n",
                 id, id);
      out += fmt("mats[{}] = m.add_material(E=concretes[{}].modulus(28), nu=0.2)\n", id, id);
      continue;
    }
    out += fmt("# NOTE: the deck defines no elastic material for bar material id {} (a traffic/forfaitaire deck needs "
               "none). A flagged default is emitted so the model CONSTRUCTS; set a real E via m.add_material before "
               "any stiffness analysis.\n",
               id);
    // E=35000000.0 is a fixed default for bars whose deck gives no modulus, and the comment line
    // flags it in the script.
    out += fmt("mats[{}] = m.add_material(E=35000000.0, nu=0.2)  # placeholder: deck states no modulus\n", id);
  }
  out += "\n";
}

// Properties the Python API has no argument for.
void note_dropped(std::string& out, brq_model::Id id, const brq_model::Props& p, bool station) {
  const auto note = [&](const char* what) {
    out += fmt("# NOTE: section {} carries {} -- the Python API cannot set it; not emitted.\n", id, what);
  };
  if (p.exty) note("EXTY");
  if (p.extz) note("EXTZ");
  // VY, WY, VZ and WZ are reported only for variable sections. A constant section passes them as
  // add_section arguments instead.
  if (!station) return;
  if (p.vy) note("VY");
  if (p.wy) note("WY");
  if (p.vz) note("VZ");
  if (p.wz) note("WZ");
}

void emit_sections(std::string& out, const brq_model::Model& m) {
  out += "secs = {}\n";
  std::set<brq_model::Id> have;
  for (const auto& sec : m.sections) {
    have.insert(sec.id);
    if (const auto* c = std::get_if<brq_model::SectionConstant>(&sec.kind)) {
      const auto& p = c->props;
      note_dropped(out, sec.id, p, false);
      std::string args = "sx=" + py_num(p.sx) + ", iy=" + py_num(p.iy) + ", iz=" + py_num(p.iz) + ", ix=" + py_num(p.ix);
      // Optional properties are appended only when set, in the fixed order shown below.
      const auto optional = [&](const char* key, const brq_model::OptF& v) {
        if (v) args += std::string(", ") + key + "=" + py_num(*v);
      };
      optional("ipol", p.ipol);
      optional("sy", p.sy);
      optional("sz", p.sz);
      optional("vy", p.vy);
      optional("wy", p.wy);
      optional("vz", p.vz);
      optional("wz", p.wz);
      out += fmt("secs[{}] = m.add_section({})\n", sec.id, args);
    } else if (const auto* lin = std::get_if<brq_model::SectionVarLin>(&sec.kind)) {
      note_dropped(out, sec.id, lin->or_, true);
      note_dropped(out, sec.id, lin->ex, true);
      // Only ASCII upper-case letters are lowered, so 'Y' becomes "y"; any other character passes
      // through unchanged.
      const char axis = lin->axis >= 'A' && lin->axis <= 'Z' ? static_cast<char>(lin->axis - 'A' + 'a') : lin->axis;
      out += fmt("secs[{}] = m.add_section_var_lin(origin={}, extremity={}, axis={})\n", sec.id, props_dict(lin->or_),
                 props_dict(lin->ex), py_str(std::string(1, axis)));
    } else if (const auto* para = std::get_if<brq_model::SectionVarPara>(&sec.kind)) {
      for (const auto* p : {&para->or_, &para->mi, &para->ex}) note_dropped(out, sec.id, *p, true);
      out += fmt("secs[{}] = m.add_section_var_para(origin={}, mid={}, extremity={})\n", sec.id, props_dict(para->or_),
                 props_dict(para->mi), props_dict(para->ex));
    }
  }
  // Each section id that bars use but no section defines gets one empty placeholder, so secs[id]
  // exists when the bars are emitted.
  std::set<brq_model::Id> missing;
  for (const auto& bar : m.bars)
    if (!have.count(bar.section)) missing.insert(bar.section);
  for (const auto id : missing) {
    out += fmt("# NOTE: the deck defines no section {} that bars use; an empty placeholder is emitted so the model "
               "CONSTRUCTS; set real properties before any stiffness analysis.\n",
               id);
    out += fmt("secs[{}] = m.add_section()  # placeholder: deck states no section\n", id);
  }
  out += "\n";
}

void emit_nodes(std::string& out, const brq_model::Model& m) {
  out += "nodes = {}\n";
  for (const auto& n : m.nodes)
    out += fmt("nodes[{}] = m.add_node({}, {}, {})\n", n.id, py_num(n.pos.x), py_num(n.pos.y), py_num(n.pos.z));
  out += "\n";
}

void emit_bars(std::string& out, const brq_model::Model& m) {
  out += "bars = {}\n";
  // The arguments reference nodes, secs and mats by id, so those dicts must be emitted before the
  // bars.
  for (const auto& b : m.bars) {
    std::string args = fmt("nodes[{}], nodes[{}], section=secs[{}], material=mats[{}], beta={}", b.n1, b.n2, b.section,
                           b.material, py_num(b.beta));
    const auto& r = b.releases;
    if (r.ry_or) args += ", ry_or=True";
    if (r.rz_or) args += ", rz_or=True";
    if (r.ry_ex) args += ", ry_ex=True";
    if (r.rz_ex) args += ", rz_ex=True";
    // Soil counts as present whether it is uniform or zoned; either kind suppresses both
    // eccentricities.
    const bool soil = b.soil.has_value() || !b.soil_zones.empty();
    if ((b.ecc_or || b.ecc_ex) && soil) {
      out += fmt("# NOTE: bar {} has EXC eccentricities AND a Winkler foundation -- brasquel cannot combine the two "
                 "(the soil would attach at bar-end, not node, DOFs), so the offsets are NOT emitted; this bar runs "
                 "on-axis on its foundation.\n",
                 b.id);
    } else {
      const auto ecc = [&](const char* key, const std::optional<brq_model::Vec3>& e) {
        // Each eccentricity that is set is written as a three-element list [x, y, z].
        if (!e) return;
        const double v[3] = {e->x, e->y, e->z};
        args += std::string(", ") + key + "=" + py_list(v, 3);
      };
      ecc("ecc_or", b.ecc_or);
      ecc("ecc_ex", b.ecc_ex);
    }
    out += fmt("bars[{}] = m.add_bar({})\n", b.id, args);
  }
  out += "\n";
}

// Per-zone beds (padded with a zero zone when they stop short of the bar's end), else the uniform bed.
void emit_soil(std::string& out, const brq_model::Model& m) {
  // try_emplace keeps the first node of a duplicated id.
  std::unordered_map<brq_model::Id, const brq_model::Node*> node_at;
  for (const auto& n : m.nodes) node_at.try_emplace(n.id, &n);
  bool any = false;
  for (const auto& b : m.bars) {
    if (!b.soil_zones.empty()) {
      std::string zones;
      const auto zone = [&](const brq_model::SoilProps& s, double x_end) {
        if (!zones.empty()) zones += ", ";
        zones += fmt("[{}, {}, {}, {}, {}]", py_num(s.kfx), py_num(s.kfy), py_num(s.kfz), py_num(s.kmx), py_num(x_end));
      };
      for (const auto& z : b.soil_zones) zone(z.soil, z.x_end);
      const auto a = node_at.find(b.n1);
      const auto e = node_at.find(b.n2);
      // Padding needs both end nodes. If either is unknown, the zones are written as given.
      if (a != node_at.end() && e != node_at.end()) {
        const auto& p = a->second->pos;
        const auto& q = e->second->pos;
        const double length = std::hypot(q.x - p.x, q.y - p.y, q.z - p.z);
        const double last = b.soil_zones.back().x_end;
        // The tolerance is relative to the bar length. For example, length 10.0 and last zone end
        // 9.5: since 9.5 < 10.0 - 1e-8, a default-constructed SoilProps zone ending at 10.0 is
        // appended.
        if (last < length - 1e-9 * std::max(length, 1.0)) {
          out += fmt("# NOTE: bar {} soil zones stop at {} but the bar is {} long; the uncovered span had no soil -- "
                     "padded with an explicit zero-stiffness zone so the model is valid.\n",
                     b.id, py_num(last), py_num(length));
          zone({}, length);
        }
      }
      out += fmt("m.bar_soil_zones(bars[{}], [{}])\n", b.id, zones);
      any = true;
    } else if (b.soil) {
      out += fmt("m.bar_soil(bars[{}], kfx={}, kfy={}, kfz={}, kmx={})\n", b.id, py_num(b.soil->kfx), py_num(b.soil->kfy),
                 py_num(b.soil->kfz), py_num(b.soil->kmx));
      any = true;
    }
  }
  // A blank line follows only when at least one soil line was written.
  if (any) out += "\n";
}

std::string support_line(const brq_model::Support& s) {
  // rot_alpha is omitted both when absent and when exactly 0.0.
  const std::string rot = s.rot_alpha && *s.rot_alpha != 0.0 ? ", rot_alpha=" + py_num(*s.rot_alpha) : "";
  const auto rigid = [&] { return fmt("m.support(nodes[{}], dofs=\"{}\"{})\n", s.node, dofs_string(s.blocked), rot); };
  // For the elastic kinds, blocked DOFs produce a rigid support line placed before the spring
  // line.
  const bool any_blocked = std::find(s.blocked.begin(), s.blocked.end(), true) != s.blocked.end();
  if (std::holds_alternative<brq_model::SupportRigid>(s.kind)) return rigid();
  if (const auto* diag = std::get_if<brq_model::SupportElasticDiag>(&s.kind)) {
    // The keys follow the stiffness index order 0 to 5, and only the components that are set are
    // written.
    static constexpr const char* kKeys[6] = {"kx", "ky", "kz", "krx", "kry", "krz"};
    std::string springs;
    for (std::size_t k = 0; k < 6; ++k)
      if (diag->stiffness[k]) springs += fmt(", {}={}", kKeys[k], py_num(*diag->stiffness[k]));
    return (any_blocked ? rigid() : "") + fmt("m.elastic_support(nodes[{}]{}{})\n", s.node, springs, rot);
  }
  if (const auto* uni = std::get_if<brq_model::SupportUnilateral>(&s.kind)) {
    // The sign is the first set entry of signs, or 1.0 when none is set.
    double sign = 1.0;
    for (const auto& v : uni->signs)
      if (v) {
        sign = *v;
        break;
      }
    return fmt("m.unilateral_support(nodes[{}], dofs=\"{}\", sign={})\n", s.node, dofs_string(s.blocked), py_num(sign));
  }
  // Every other kind has returned above, so this must be SupportElasticFull; any other alternative
  // would make std::get throw std::bad_variant_access.
  const auto& full = std::get<brq_model::SupportElasticFull>(s.kind);
  std::string k;
  for (std::size_t i = 0; i < full.packed.size(); ++i) k += (i ? ", " : "") + py_num(full.packed[i]);
  return (any_blocked ? rigid() : "") + fmt("m.elastic_full_support(nodes[{}], k=[{}]{})\n", s.node, k, rot);
}

void emit_supports(std::string& out, const brq_model::Model& m) {
  if (m.supports.empty()) return;
  for (const auto& s : m.supports) out += support_line(s);
  out += "\n";
}

void emit_static_solve(std::string& out, const brq_model::Model& m, ScriptNames& names) {
  // Marking "res" as skipped lets later sections that read it emit a NOTE through
  // ScriptNames::read instead of referencing an undefined name.
  if (m.load_cases.empty()) {
    out += "# No load cases in the deck \u2014 geometry/properties only; nothing to solve.\n";
    names.skip("res", "the static solve");
    return;
  }
  out += "res = " + deck_id_call(out, names, "m.solve") + "\n";
  // Binding "res" lets the later analysis sections read the static result.
  names.bind("res");
  out += "__brq_solves__.append((\"static\", res))\n";
  out += fmt("print(\"solved {} load case(s) over {} node(s), {} bar(s)\")\n", m.load_cases.size(), m.nodes.size(),
             m.bars.size());
  // The printed displacement component is dy for a plane model and dz for any other option.
  const char* w = m.option == brq_model::AnalysisOption::Plane ? "dy" : "dz";
  out += fmt("for nid in nodes:\n    print(f\"  node {nid} {}=\"+repr(res.node_disp(nodes[nid], \"{}\", 0)))\n", w, w);
}

// The last fire case's load case, when the model has it: the fire solve needs a one-case model.
std::optional<brq_model::Model> fire_model(const builder::Deck& deck) {
  // Only the last INCENDIE block counts. If its CHARG names no load case, the full model is used
  // instead.
  if (deck.incendie_defs.empty()) return std::nullopt;
  const auto charg = deck.incendie_defs.back().charg;
  const auto& cases = deck.model.load_cases;
  if (std::none_of(cases.begin(), cases.end(), [charg](const brq_model::LoadCase& c) { return c.id == charg; }))
    return std::nullopt;
  brq_model::Model copy = deck.model;
  // The copy keeps every load case whose id equals CHARG, including duplicates, and drops all the
  // others.
  std::erase_if(copy.load_cases, [charg](const brq_model::LoadCase& c) { return c.id != charg; });
  return copy;
}

void note_hidden_cases(std::string& out, const builder::Deck& deck, const brq_model::Model& emitted) {
  // Equal sizes mean nothing was dropped. Otherwise fire_model produced the copy, so incendie_defs
  // is non-empty and back() is valid.
  if (emitted.load_cases.size() == deck.model.load_cases.size()) return;
  const auto& fire = deck.incendie_defs.back();
  std::string hidden;
  for (const auto& c : deck.model.load_cases)
    if (c.id != fire.charg) hidden += (hidden.empty() ? "" : ", ") + std::to_string(c.id);
  out += fmt("# NOTE: INCENDIE {} keeps only load case {} in this script (the fire solve needs a one-case model); "
             "load case(s) [{}] of the deck are not emitted.\n",
             fire.number, fire.charg, hidden);
}

// The code points of the Unicode White_Space property.
bool is_white_space(char32_t c) {
  // Covers the ASCII controls 0x09 to 0x0D, the space, NEL, NBSP and the listed higher code
  // points.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length of UTF-8 `text` without its trailing white space; an ill-formed tail stays.
std::size_t without_trailing_space(std::string_view text) {
  // Scans backwards one UTF-8 sequence at a time, stopping at the first one that is ill-formed or
  // not white space.
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    // The sequence length is read from the lead byte. A continuation byte in lead position gives
    // 0, which never matches.
    const std::size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A truncated or overlong sequence stops the scan, so that tail is kept.
    if (size != end - start) break;
    // The lead's payload bits are masked: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
    // example, C2 A0 gives (0x02<<6)|0x20 = 0xA0, which is removed.
    char32_t c = size == 1 ? lead : lead & (0x7F >> size);
    for (std::size_t k = start + 1; k < end; ++k) c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    if (!is_white_space(c)) break;
    end = start;
  }
  return end;
}

// The deck's ECRIRE lines, printed exactly, trailing white space removed; the script's last line.
void emit_output(std::string& out, std::string_view output) {
  const auto end = without_trailing_space(output);
  // Output that is empty or only white space adds nothing.
  if (end == 0) return;
  out += "\n# ECRIRE output\n";
  out += fmt("print({})\n", py_str(output.substr(0, end)));
}

}  // namespace

std::string deck_to_python(const builder::Deck& deck) {
  // When the last fire case's load case exists, the one-case copy replaces the deck model for
  // every emitter below.
  const auto fire = fire_model(deck);
  const auto& m = fire ? *fire : deck.model;
  std::string out;
  // The reserve is only a size estimate; the string still grows as needed.
  out.reserve(256 + 64 * (m.nodes.size() + m.bars.size() + m.supports.size()));
  emit_header(out, deck);
  emit_notes(out, deck);
  out += fmt("m = brasquel.Model(option=\"{}\")\n\n", option_word(m.option));
  // The order is required: concretes before mats, then mats, secs and nodes before bars, and bars
  // before tendons, soil and supports, since each references the dicts defined earlier.
  emit_concretes(out, deck.material_defs);
  emit_materials(out, m, deck.material_defs);
  emit_sections(out, m);
  emit_nodes(out, m);
  emit_bars(out, m);
  emit_tendons(out, deck, m);
  emit_soil(out, m);
  emit_supports(out, m);
  // The hidden-case note goes right before the load cases it concerns.
  note_hidden_cases(out, deck, m);
  emit_load_cases(out, m);
  // ScriptNames starts empty at the solve, so each later section sees exactly what the earlier
  // ones bound or skipped.
  ScriptNames names;
  emit_static_solve(out, m, names);
  emit_surch(out, deck, names);
  emit_env(out, deck, m, names);
  emit_phasage(out, deck, names);
  emit_flambement(out, deck, m, names);
  emit_mode(out, deck, names);
  emit_spectre_reponse(out, deck, names);
  emit_historique(out, deck, names);
  emit_fire(out, deck, names);
  emit_outputs(out, deck, m, names);
  emit_output(out, deck.output);
  return out;
}

}  // namespace brq_st1::emit
