// The deck's unit system as the fire chain needs it. The fire materials are written in MPa (fck,
// the steel grades' defaults); a deck in kN and kPa or N and Pa gets them scaled into its own
// stresses, so the heated bars carry the deck's loads and agree with its unheated bars.
#include <algorithm>
#include <optional>
#include <set>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

namespace {

// Normal-weight concrete moduli lie within a factor 10 of 30 GPa, reinforcing steels' of 200 GPa.
constexpr double kConcreteMpa = 3e4;
constexpr double kSteelMpa = 2e5;

const char* stress_word(double scale) {
  if (scale == 1e3) return "kPa";
  if (scale == 1e6) return "Pa";
  return "MPa";
}

std::string joined(const std::set<double>& values) {
  std::string out;
  for (const double v : values) out += (out.empty() ? "" : ", ") + py_num(v);
  return out;
}

}  // namespace

std::optional<double> stress_scale(double modulus, double typical) {
  for (const double scale : {1.0, 1e3, 1e6})
    if (modulus >= 0.1 * typical * scale && modulus < 10.0 * typical * scale) return scale;
  return std::nullopt;
}

double fire_stress_scale(std::string& out, const builder::Deck& deck) {
  const auto& m = deck.model;
  std::set<double> moduli;
  for (const auto& [id, section] : deck.fire_section_bars) {
    const auto bar = std::find_if(m.bars.begin(), m.bars.end(), [bar_id = id](const auto& b) { return b.id == bar_id; });
    if (bar == m.bars.end()) continue;
    const auto mat = std::find_if(m.materials.begin(), m.materials.end(),
                                  [&](const auto& x) { return x.id == bar->material; });
    if (mat != m.materials.end()) moduli.insert(mat->e);
  }
  std::optional<double> scale;
  bool agree = !moduli.empty();
  for (const double e : moduli) {
    const auto s = stress_scale(e, kConcreteMpa);
    if (!s || (scale && *scale != *s)) agree = false;
    scale = s;
  }
  if (!agree) {
    out += fmt("# NOTE: the heated bars' concrete modulus [{}] tells no unit system (about 3e4: MN and MPa, 3e7: kN and "
               "kPa, 3e10: N and Pa) -- the fire solve takes the loads as MN and the fire materials in MPa, unscaled.\n",
               joined(moduli));
    return 1.0;
  }
  if (*scale == 1.0)
    out += fmt("# NOTE: the heated bars' concrete modulus [{}] reads as forces in MN and stresses in MPa, the fire "
               "materials' own units.\n",
               joined(moduli));
  else
    out += fmt("# NOTE: the heated bars' concrete modulus [{}] reads as forces in {} and stresses in {}; the fire "
               "materials, given in MPa, are scaled by {} into the deck's stresses.\n",
               joined(moduli), *scale == 1e3 ? "kN" : "N", stress_word(*scale), py_num(*scale));
  return *scale;
}

double steel_stress_scale(std::string& out, const builder::AcierDef& grade, double deck_scale) {
  const auto own = stress_scale(grade.e, kSteelMpa);
  if (!own) {
    out += fmt("# NOTE: ACIER {} modulus {} tells no unit (about 2e5: MPa, 2e8: kPa, 2e11: Pa) -- taken as MPa.\n",
               grade.number, py_num(grade.e));
    return deck_scale;
  }
  if (*own != 1.0)
    out += fmt("# NOTE: ACIER {} modulus {} reads as stresses in {}; the grade is scaled from them into the deck's.\n",
               grade.number, py_num(grade.e), stress_word(*own));
  return deck_scale / *own;
}

}  // namespace brq_st1::emit
