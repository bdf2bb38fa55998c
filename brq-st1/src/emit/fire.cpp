// The fire analysis: one transient thermal history per fire cross-section, the heated bars that
// carry it, and the structural fire solve of the fire case.
#include <algorithm>
#include <cmath>
#include <set>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

namespace {

// `pattern` with every {0}, {1}, ... replaced by that argument.
std::string numbered(std::string_view pattern, std::initializer_list<std::string> args) {
  // Only "{d}" with one digit d below args.size() is replaced. "{}", "{:.4g}" or an out-of-range
  // "{5}" are copied literally, which lets emitted Python keep its own format fields. With args
  // {"7","a"}, "_x_{0}/{1}{}" becomes "_x_7/a{}".
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::size_t close = pattern.find('}', i);
    if (pattern[i] == '{' && close == i + 2 && pattern[i + 1] >= '0' &&
        static_cast<std::size_t>(pattern[i + 1] - '0') < args.size()) {
      out += args.begin()[pattern[i + 1] - '0'];
      i = close;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Sections start at ambient temperature; the fire reaches them through their exposure curves.
constexpr double kAmbient = 20.0;

// Returns the first definition whose number matches, or nullptr when none does.
template <class Defs, class Key>
auto first_numbered(const Defs& defs, Key number) -> const typename Defs::value_type* {
  const auto it = std::find_if(defs.begin(), defs.end(), [number](const auto& d) { return d.number == number; });
  return it == defs.end() ? nullptr : &*it;
}

// Maps each exposure-curve kind to its Python constructor; the final branch handles the remaining
// kind from its knots and alpha_c.
std::string curve_text(const brq_fire::curves::ExposureCurve& curve) {
  using C = brq_fire::curves::ExposureCurve;
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, C::Standard>) return "brasquel.exposure_curve_standard()";
        else if constexpr (std::is_same_v<K, C::External>) return "brasquel.exposure_curve_external()";
        else if constexpr (std::is_same_v<K, C::Hydrocarbon>) return "brasquel.exposure_curve_hydrocarbon()";
        else if constexpr (std::is_same_v<K, C::ModifiedHydrocarbon>)
          return "brasquel.exposure_curve_modified_hydrocarbon()";
        else if constexpr (std::is_same_v<K, C::ConstantTemperature>)
          return fmt("brasquel.exposure_curve_constant({})", py_num(k.temperature));
        else {
          std::string knots;
          for (const auto& [t, theta] : k.knots) knots += fmt("{}({}, {})", knots.empty() ? "" : ", ", py_num(t), py_num(theta));
          return fmt("brasquel.exposure_curve_table([{}], {})", knots, py_num(k.alpha_c));
        }
      },
      curve.kind());
}

// Values used for any field the deck's material definition leaves unset.
struct FireMaterial {
  std::string aggregate = "siliceous";
  double moisture = 1.5, density = 2500.0, fck = 30.0, emissivity = 0.7;
};

// A missing definition keeps every default. uu is taken as a fraction, turned into a percentage
// and clamped to [0, 3]: 0.02 gives 2.0 and 0.05 gives 3.0. fck overrides only when positive.
FireMaterial fire_material_of(const builder::Deck& deck, std::int64_t number) {
  FireMaterial f;
  const auto* d = first_numbered(deck.material_defs, number);
  if (!d) return f;
  if (d->aggregate) f.aggregate = *d->aggregate;
  if (d->uu) f.moisture = std::min(std::max(*d->uu * 100.0, 0.0), 3.0);
  if (d->rho_feu) f.density = *d->rho_feu;
  if (d->fck > 0.0) f.fck = d->fck;
  if (d->emissivity) f.emissivity = *d->emissivity;
  return f;
}

// Emits a Python helper that returns the temperature of the germ whose y is nearest to y. Ties
// keep the earlier germ, and empty temps give 20.0.
void emit_temp_at_y(std::string& out) {
  out += "def _temp_at_y(germs, temps, y):\n"
         "    best = temps[0] if temps else 20.0\n"
         "    bd = None\n"
         "    for (gy, _gz), t in zip(germs, temps):\n"
         "        d = abs(gy - y)\n"
         "        if bd is None or d < bd:\n"
         "            bd = d; best = t\n"
         "    return best\n";
}

// The slab is a rectangle centred on the origin, with thickness along y and width along z. _ny =
// max(2, round(ep/ml)) and _nz = 2, with one germ per cell centre. ep 0.2 and ml 0.05 give four
// rows of germs at y = -0.075, -0.025, 0.025 and 0.075.
void emit_slab(std::string& out, const builder::Deck& deck, std::int64_t s, const builder::FireSectionDef& def,
               const builder::SlabShape& slab) {
  const auto id = name_id(s);
  out += fmt("_ep_{} = {}; _wd_{} = {}; _ml_{} = {}\n", id, py_num(slab.thickness), id, py_num(slab.width), id,
             py_num(def.mesh));
  out += numbered("_poly_{0} = [(-_ep_{0}/2, -_wd_{0}/2), (_ep_{0}/2, -_wd_{0}/2), (_ep_{0}/2, _wd_{0}/2), (-_ep_{0}/2, "
                  "_wd_{0}/2)]\n",
                  {id});
  out += numbered("_ny_{0} = max(2, int(round(_ep_{0}/_ml_{0})))\n", {id});
  out += fmt("_nz_{} = 2\n", id);
  out += numbered("_germs_{0} = [(-_ep_{0}/2 + (a+0.5)*_ep_{0}/_ny_{0}, -_wd_{0}/2 + (b+0.5)*_wd_{0}/_nz_{0}) for a in "
                  "range(_ny_{0}) for b in range(_nz_{0})]\n",
                  {id});
  out += numbered("_mesh_{0} = brasquel.fiber_mesh(_poly_{0}, _germs_{0}, 0.0)\n", {id});
  // The four face lists put top at index 1 and bottom at index 3. Indices 0 and 2 get None and
  // zero resistance.
  const auto [top, top_r] = fire_exposure_py(deck.fire_defs, slab.top_exposure);
  const auto [bottom, bottom_r] = fire_exposure_py(deck.fire_defs, slab.bottom_exposure);
  out += fmt("_curv_{} = [None, {}, None, {}]\n", id, top, bottom);
  out += fmt("_res_{} = [0.0, {}, 0.0, {}]\n", id, py_num(top_r), py_num(bottom_r));
}

void emit_polygon(std::string& out, const builder::Deck& deck, std::int64_t s, const builder::FireSectionDef& def,
                  const builder::PolygonShape& shape) {
  auto points = shape.points;
  auto exposures = shape.point_exposures;
  // Twice the signed shoelace area; a negative value means the points run clockwise in (y, z), so
  // they are reversed.
  double area2 = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& [y0, z0] = points[i];
    const auto& [y1, z1] = points[(i + 1) % points.size()];
    area2 += y0 * z1 - y1 * z0;
  }
  // Exposure i conditions the edge from point i to point i + 1; in the reversed order that edge is
  // edge n-2-i (mod n), so the reversed exposures move one place down to stay on their faces.
  if (area2 < 0.0) {
    std::reverse(points.begin(), points.end());
    std::reverse(exposures.begin(), exposures.end());
    // With exposures [a, b, c] the reversal gives [c, b, a] and the rotation [b, a, c]. Reversed
    // edge 0 runs p2 to p1, the original edge 1, which keeps b.
    if (!exposures.empty()) std::rotate(exposures.begin(), exposures.begin() + 1, exposures.end());
  }
  // The bounding-box diagonal sets the scale of both centroid tolerances and of the mesh spacing
  // floor.
  double ymin = INFINITY, ymax = -INFINITY, zmin = INFINITY, zmax = -INFINITY;
  for (const auto& [y, z] : points)
    ymin = std::min(ymin, y), ymax = std::max(ymax, y), zmin = std::min(zmin, z), zmax = std::max(zmax, z);
  const double diagonal = std::hypot(ymax - ymin, zmax - zmin);
  // The bar axis is the centroid, where the cold section's properties are taken: a polygon drawn
  // about another origin would heat and load an eccentric section. A shift below rounding is none,
  // and a centroid within rounding of the box's middle (a symmetric section) is that middle.
  const auto geometry = builder::polygon_geometry(points);
  const auto snapped = [&](double c, double lo, double hi) {
    const double middle = lo / 2.0 + hi / 2.0;
    return std::abs(c - middle) <= 1e-12 * diagonal ? middle : c;
  };
  const double yc = snapped(geometry.yc, ymin, ymax), zc = snapped(geometry.zc, zmin, zmax);
  // The shift happens only when the snapped centroid lies more than 1e-9 diagonals from the
  // origin.
  if (std::hypot(yc, zc) > 1e-9 * diagonal) {
    out += fmt("# NOTE: fire section {} has its centroid at ({}, {}) of its drawing; its fire mesh is moved by ({}, {}) "
               "onto the bar axis, the centroid that the cold section's properties are taken about.\n",
               s, py_num(yc), py_num(zc), py_num(0.0 - yc), py_num(0.0 - zc));
    for (auto& [y, z] : points) y -= yc, z -= zc;
  }
  std::string poly;
  for (const auto& [y, z] : points) poly += fmt("{}({}, {})", poly.empty() ? "" : ", ", py_num(y), py_num(z));
  const auto id = name_id(s);
  out += fmt("_poly_{} = [{}]\n", id, poly);
  // The spacing is never below diagonal/80, which is also used when mesh is NaN. With a diagonal
  // of 0.8, a mesh of 0.005 becomes 0.01. The second mesh argument is a quarter of the spacing.
  const double spacing = std::isnan(def.mesh) ? diagonal / 80.0 : std::max(def.mesh, diagonal / 80.0);
  out += fmt("_mesh_{} = brasquel.fire_section_mesh(_poly_{}, {}, {})\n", id, id, py_num(spacing), py_num(spacing / 4.0));
  std::string curves, resistances;
  // One curve and one resistance per exposure, in the final (possibly reversed and rotated) edge
  // order.
  for (const auto e : exposures) {
    const auto [text, r] = fire_exposure_py(deck.fire_defs, e);
    curves += (curves.empty() ? "" : ", ") + text;
    resistances += (resistances.empty() ? "" : ", ") + py_num(r);
  }
  out += fmt("_curv_{} = [{}]\n", id, curves);
  out += fmt("_res_{} = [{}]\n", id, resistances);
}

// Adds rebar fibres only when the section names an arrangement that exists; otherwise _reb for the
// section stays empty. It reads _temps_{id}, so it must follow the thermal history.
void emit_reinforcement(std::string& out, const builder::Deck& deck, std::int64_t s, const builder::FireSectionDef& def,
                        const builder::SlabShape& slab, std::set<std::int64_t>& steels, double stress) {
  const auto* arrangement = def.armature ? first_numbered(deck.armature_defs, *def.armature) : nullptr;
  if (!arrangement) return;
  const auto id = name_id(s);
  out += numbered("_grm_{0} = _mesh_{0}.germs()\n", {id});
  for (const auto& layer : arrangement->layers) {
    const auto* grade = first_numbered(deck.acier_defs, layer.acier);
    if (!grade) continue;
    // steels is shared across all sections, so each steel grade's Python object is written once.
    if (steels.insert(grade->number).second) {
      const double scale = steel_stress_scale(out, *grade, stress);
      out += fmt("_steel_{} = brasquel.steel_fire_reinforcing({}, {}, {})\n", name_id(grade->number), py_num(grade->e * scale),
                 py_num(grade->fyk * scale), py_str(grade->class_));
    }
    const double t = slab.thickness, b = slab.width;
    // A bottom layer sits cover above -t/2, any other layer cover below t/2: t 0.2 and cover 0.03
    // give -0.07 or 0.07.
    const double y = layer.bottom ? layer.cover - t / 2.0 : t / 2.0 - layer.cover;
    out += numbered("_yy = {0}; _tt = _temp_at_y(_grm_{1}, _temps_{1}, _yy)\n", {py_num(y), id});
    const auto count = layer.count;
    // A count of 0 or 1 still places one bar, at z 0. Larger counts spread evenly from -0.4b to
    // 0.4b, so b 1 and count 3 give -0.4, 0 and 0.4.
    for (std::int64_t k = 0; k < std::max<std::int64_t>(count, 1); ++k) {
      const double z = count < 2 ? 0.0 : -0.4 * b + static_cast<double>(k) * 0.8 * b / static_cast<double>(count - 1);
      out += fmt("_reb_{}.append(brasquel.rebar_fiber(_yy, {}, {}, _steel_{}, _tt))\n", id, py_num(z), py_num(grade->area),
                 name_id(grade->number));
    }
  }
}

}  // namespace

// An unknown exposure number, or one without a curve, yields "None" with zero resistance.
std::pair<std::string, double> fire_exposure_py(const std::vector<builder::ExpositionDef>& defs, std::int64_t number) {
  const auto* d = first_numbered(defs, number);
  if (!d || !d->curve) return {"None", 0.0};
  return {curve_text(*d->curve), d->protection};
}

void emit_fire(std::string& out, const builder::Deck& deck, ScriptNames& names) {
  if (deck.incendie_defs.empty() || deck.fire_section_bars.empty()) return;
  // Only the last INCENDIE definition is analysed.
  const auto& fire = deck.incendie_defs.back();
  const auto* feu = first_numbered(deck.feu_defs, fire.feu);
  const double duration = feu ? feu->duration : 0.0;
  out += fmt("\n# ===== EXEC INCENDIE {} -- transient thermal ({} min) + fire_solve (manual ch.12) =====\n", fire.number,
             std::isfinite(duration) ? std::to_string(std::llround(duration)) : py_num(duration));
  if (feu && feu->temperature && *feu->temperature != kAmbient)
    out += fmt("# NOTE: FEU {} TEMP {} is a fire temperature; the sections start at 20 C and are heated through their "
               "EXPOSITION curves.\n",
               feu->number, py_num(*feu->temperature));
  const double stress = fire_stress_scale(out, deck);
  emit_temp_at_y(out);
  std::vector<std::int64_t> order;
  // Distinct sections in first-appearance order, so each thermal history is emitted once however
  // many bars share it.
  for (const auto& [bar, s] : deck.fire_section_bars)
    if (std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
  std::set<std::int64_t> materials, steels, skipped;
  for (const auto s : order) {
    const auto* def = first_numbered(deck.fire_sections, s);
    if (!def) continue;
    const auto* polygon = std::get_if<builder::PolygonShape>(&def->shape);
    // A polygon with fewer than three points encloses no area; its bars are left out later without
    // a further note.
    if (polygon && polygon->points.size() < 3) {
      out += fmt("# NOTE: fire section {} has {} polygon point(s) -- no thermal analysis; its bars are not heated.\n", s,
                 polygon->points.size());
      skipped.insert(s);
      continue;
    }
    const auto m = def->material;
    const auto mat = fire_material_of(deck, m);
    // Each material number is written once. fck 30 with stress 1 gives 18000 and 30 as the last
    // two arguments.
    if (materials.insert(m).second)
      out += fmt("_fmat_{} = brasquel.fire_material({}, {}, {}, {}, {})\n", name_id(m), py_str(mat.aggregate), py_num(mat.moisture),
                 py_num(mat.density), py_num(1.5 * mat.fck / 0.0025 * stress), py_num(mat.fck * stress));
    // Any shape other than a slab takes the polygon path.
    if (const auto* slab = std::get_if<builder::SlabShape>(&def->shape))
      emit_slab(out, deck, s, *def, *slab);
    else
      emit_polygon(out, deck, s, *def, *polygon);
    const auto id = name_id(s);
    out += numbered("_hist_{0} = brasquel.fire_thermal_history(_mesh_{0}, _fmat_{1}, _curv_{0}, _res_{0}, {2}, {3}, {4}, 48)\n",
                    {id, name_id(m), py_num(mat.emissivity), py_num(kAmbient), py_num(duration)});
    out += fmt("__brq_solves__.append((\"thermal_history\", _hist_{}))\n", id);
    out += numbered("_temps_{0} = _hist_{0}.final_temps()\n", {id});
    // Passes through numbered, which leaves "{}" and "{:.4g}" for Python's format while replacing
    // {0} and {1}.
    out += numbered("print(\"section {1} thermal: {} steps, dt={:.4g} s, Tmax={:.1f} C\".format(_hist_{0}.n_steps, "
                    "_hist_{0}.dt, max(_temps_{0})))\n",
                    {id, std::to_string(s)});
    out += fmt("_reb_{} = []\n", id);
    // Placed after _temps and _reb are set, because the rebar fibres read the section's final
    // temperatures and append to _reb.
    if (const auto* slab = std::get_if<builder::SlabShape>(&def->shape))
      emit_reinforcement(out, deck, s, *def, *slab, steels, stress);
  }
  out += "_firebars = []\n";
  std::set<std::int64_t> bars;
  for (const auto& b : deck.model.bars) bars.insert(b.id);
  for (const auto& [bar, s] : deck.fire_section_bars) {
    if (skipped.count(s)) continue;
    const auto* def = first_numbered(deck.fire_sections, s);
    // Bars of skipped sections are dropped silently; unknown bars and undefined sections are noted
    // and left unheated.
    if (!bars.count(bar)) {
      out += fmt("# NOTE: bar {} on fire section {} is not in the model -- not heated.\n", bar, s);
      continue;
    }
    if (!def) {
      out += fmt("# NOTE: bar {} names fire section {}, which no SECTION block defines -- not heated.\n", bar, s);
      continue;
    }
    out += numbered("_firebars.append(brasquel.fire_bar(bars[{0}], _mesh_{1}, _fmat_{2}, _temps_{1}, _reb_{1}))\n",
                    {std::to_string(bar), name_id(s), name_id(def->material)});
  }
  // _firebars is already written at this point; only the solve is withheld when the load case is
  // missing.
  if (!case_position(deck.model, fire.charg)) {
    out += fmt("# NOTE: INCENDIE {} names load case {}, which the model lacks -- fire_solve needs exactly one load case; "
               "not run.\n",
               fire.number, fire.charg);
    return;
  }
  out += "_fopts = brasquel.newton_options(periode=1, max_iterations=400)\n";
  // Wrapped in a lambda so that deck_id_call can rename node and bar numbers in a solver error.
  out += "fire_res = " + deck_id_call(out, names, "lambda: brasquel.fire_solve(m, _firebars, _fopts)") + "\n";
  out += "__brq_solves__.append((\"fire\", fire_res))\n";
  out += "print(\"fire_solve: {} iterations over {} heated bar(s)\".format(fire_res.iterations, fire_res.num_bars))\n";
}

}  // namespace brq_st1::emit
