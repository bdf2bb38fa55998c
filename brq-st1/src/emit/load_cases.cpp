// The script's load cases: a handle per case and one LoadCase call per load, with self-weight
// vectors rescaled to the gravity of the first material that carries mass.
#include <cmath>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_set>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"
#include "brq_st1/self_weight.hpp"

namespace brq_st1::emit {

using brq_model::fmt;
namespace load = brq_model::load;

namespace {

// Gives the script's Python boolean literals for keyword arguments.
const char* flag(bool v) { return v ? "True" : "False"; }

// Writes the two frame flags as a pair; a frame other than Local or Projected writes both as
// False.
std::string frame_flags(brq_model::LoadFrame frame) {
  return fmt("local={}, projected={}", flag(frame == brq_model::LoadFrame::Local),
             flag(frame == brq_model::LoadFrame::Projected));
}

// Builds three keywords named prefix, axis and suffix in turn; for example, vec3("w", "1", w)
// gives "wx1=…, wy1=…, wz1=…".
std::string vec3(const char* prefix, const char* suffix, const brq_model::F3& w) {
  return fmt("{}x{}={}, {}y{}={}, {}z{}={}", prefix, suffix, py_num(w[0]), prefix, suffix, py_num(w[1]), prefix, suffix,
             py_num(w[2]));
}

std::string list4(const brq_model::F4& v) { return py_list(v, 4); }

// Visitor over the load variants: each overload appends one script line that calls the case handle
// lc. It holds references only, so out, the handle and gravity must outlive it.
struct LoadLine {
  std::string& out;
  const std::string& lc;
  const SelfWeightGravity& gravity;

  // The six values are taken in the order fx, fy, fz, mx, my, mz.
  void operator()(const load::NodalForce& l) const {
    const auto& v = l.values;
    out += fmt("{}.nodal_force(nodes[{}], fx={}, fy={}, fz={}, mx={}, my={}, mz={})\n", lc, l.node, py_num(v[0]),
               py_num(v[1]), py_num(v[2]), py_num(v[3]), py_num(v[4]), py_num(v[5]));
  }
  void operator()(const load::BarUniform& l) const {
    out += fmt("{}.bar_uniform(bars[{}], {}, {})\n", lc, l.bar, vec3("w", "", l.w), frame_flags(l.frame));
  }
  void operator()(const load::BarLinear& l) const {
    // A span covering 0 to 1 within 1e-12 counts as the whole bar and writes no x1/x2. For
    // example, x1=0 and x2=0.9999999999995 is whole, while x2=0.9 adds ", x1=0, x2=0.9".
    const bool whole = l.x1 <= 1e-12 && l.x2 >= 0.999999999999;
    const std::string range = whole ? "" : fmt(", x1={}, x2={}", py_num(l.x1), py_num(l.x2));
    out += fmt("{}.bar_linear(bars[{}], {}, {}, {}{})\n", lc, l.bar, vec3("w", "1", l.w1), vec3("w", "2", l.w2),
               frame_flags(l.frame), range);
  }
  void operator()(const load::BarParabolic& l) const {
    out += fmt("{}.bar_parabolic(bars[{}], {}, {}, {}, {})\n", lc, l.bar, vec3("w", "0", l.w0), vec3("w", "m", l.wmid),
               vec3("w", "1", l.w1), frame_flags(l.frame));
  }
  void operator()(const load::ImposedStrain& l) const {
    out += fmt("{}.imposed_strain(bars[{}], eps_x={}, kappa_x={}, kappa_y={}, kappa_z={})\n", lc, l.bar,
               py_num(l.eps_x), py_num(l.kappa_x), py_num(l.kappa_y), py_num(l.kappa_z));
  }
  void operator()(const load::ImposedStrainLinear& l) const {
    out += fmt("{}.imposed_strain_linear(bars[{}], x1={}, x2={}, e1={}, e2={})\n", lc, l.bar, py_num(l.x1),
               py_num(l.x2), list4(l.e1), list4(l.e2));
  }
  void operator()(const load::ImposedStrainParabolic& l) const {
    out += fmt("{}.imposed_strain_parabolic(bars[{}], e0={}, emid={}, e1={})\n", lc, l.bar, list4(l.e0),
               list4(l.emid), list4(l.e1));
  }
  void operator()(const load::Dislocation& l) const {
    out += fmt("{}.dislocation(bars[{}], at={}, jump={})\n", lc, l.bar, py_num(l.at), list4(l.jump));
  }
  void operator()(const load::ShearDislocation& l) const {
    out += fmt("{}.shear_dislocation(bars[{}], at={}, vy={}, vz={})\n", lc, l.bar, py_num(l.at), py_num(l.vy),
               py_num(l.vz));
  }
  void operator()(const load::SupportDisp& l) const {
    static constexpr const char* kNames[6] = {"dx", "dy", "dz", "rx", "ry", "rz"};
    std::string items;
    for (std::size_t k = 0; k < 6; ++k) {
      if (!l.disp[k]) continue;
      if (!items.empty()) items += ", ";
      items += fmt("{}={}", kNames[k], py_num(*l.disp[k]));
    }
    out += fmt("{}.support_disp(nodes[{}], {})\n", lc, l.node, items);
  }
  void operator()(const load::Thermal& l) const {
    out += fmt("{}.thermal(bars[{}], dt={}, gy={}, gz={})\n", lc, l.bar, py_num(l.dt), py_num(l.gy), py_num(l.gz));
  }
  void operator()(const load::SelfWeight& l) const {
    // The load's gravity vector is rescaled against the model-wide self_weight_gravity. A
    // non-finite component means the rescale overflowed, so the whole call is dropped rather than
    // writing inf into the script.
    const auto g = rescaled_self_weight(l.gravity, gravity);
    if (!std::isfinite(g[0]) || !std::isfinite(g[1]) || !std::isfinite(g[2])) {
      out += fmt("# NOTE: {}'s self-weight at g_dyn={} passes the largest double -- left out.\n", lc, py_num(*gravity.g));
      return;
    }
    // On disagreement the note comes first, and the self_weight call is still written after it.
    if (!gravity.agree)
      out += fmt("# NOTE: mass-bearing materials disagree on g_dyn; self_weight uses g_dyn={} -- the static "
                 "self-weight of bars with a different g_dyn is approximate (split the load case per material if "
                 "exactness is needed).\n",
                 py_num(*gravity.g));
    out += fmt("{}.self_weight(gx={}, gy={}, gz={})\n", lc, py_num(g[0]), py_num(g[1]), py_num(g[2]));
  }
  void operator()(const load::BarConcentrated& l) const {
    out += fmt("{}.bar_concentrated(bars[{}], at={}, {}, {})\n", lc, l.bar, py_num(l.at), vec3("f", "", l.force),
               frame_flags(l.frame));
  }
};

// The bar a span or bar-strain load acts on; none for nodal and whole-structure loads.
std::optional<brq_model::Id> bar_of(const brq_model::Load& load) {
  // A load counts as bar-bound exactly when its type has a member named bar, checked at compile
  // time for each variant alternative.
  return std::visit(
      [](const auto& l) -> std::optional<brq_model::Id> {
        if constexpr (requires { l.bar; }) return l.bar;
        else return std::nullopt;
      },
      load);
}

}  // namespace

void emit_load_cases(std::string& out, const brq_model::Model& m) {
  // With no load cases nothing is written and self-weight gravity is never computed.
  if (m.load_cases.empty()) return;
  const SelfWeightGravity gravity = self_weight_gravity(m);
  std::unordered_set<brq_model::Id> bars;
  for (const auto& b : m.bars) bars.insert(b.id);
  // Handles follow the case's position in load_cases, not its id, so the cases become lc0, lc1 and
  // so on.
  for (std::size_t n = 0; n < m.load_cases.size(); ++n) {
    const auto& lc = m.load_cases[n];
    // An unnamed case is called "case <id>". Double quotes become single quotes before py_str
    // quotes the name.
    std::string name = lc.name ? *lc.name : fmt("case {}", lc.id);
    for (char& c : name)
      if (c == '"') c = '\'';
    const std::string handle = fmt("lc{}", n);
    out += fmt("{} = m.load_case({})\n", handle, py_str(name));
    const LoadLine line{out, handle, gravity};
    // bars[id] of a bar the model lacks would stop the script with a KeyError.
    std::set<brq_model::Id> missing;
    for (const auto& l : lc.loads) {
      const auto bar = bar_of(l);
      if (bar && !bars.count(*bar)) {
        // The missing set makes the note appear once per absent bar per case; later loads on that
        // bar are skipped without a note.
        if (missing.insert(*bar).second)
          out += fmt("# NOTE: load case {} names bar {}, which the model does not have -- its loads on it are "
                     "skipped.\n",
                     lc.id, *bar);
        continue;
      }
      std::visit(line, l);
    }
    // A blank line separates each case's block in the script.
    out += "\n";
  }
}

}  // namespace brq_st1::emit
