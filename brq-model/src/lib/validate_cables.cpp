// Validation of catenary cable elements.
#include <algorithm>
#include <cmath>
#include <variant>

#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "validate_steps.hpp"

namespace brq_model::detail {
namespace {

// The linear-elastic catenary is trusted up to this mean strain of the unstrained length.
constexpr double kMaxMeanStrain = 0.05;

// Checks one cable and throws on the first failed rule, in this order: finite values, signs, both
// anchor nodes, then the anchor geometry.
void check_cable(const Model& model, const Index& index, const CableElement& c, double len_tol) {
  const struct {
    const char* name;
    double value;
  } fields[] = {{"l0", c.l0}, {"ea", c.ea}, {"w", c.w}};
  for (const auto& f : fields) {
    // Checked before the sign tests because an infinite ea or l0 would pass `> 0.0`; NaN would
    // fail those tests too, but here it gets the plainer message.
    if (!std::isfinite(f.value)) throw ModelError::cable_element(c.id, fmt("{} must be finite (got {})", f.name, f.value));
  }
  if (!(c.ea > 0.0)) throw ModelError::cable_element(c.id, fmt("ea must be > 0 (got {})", c.ea));
  if (!(c.l0 > 0.0)) throw ModelError::cable_element(c.id, fmt("l0 must be > 0 (got {})", c.l0));
  if (!(c.w >= 0.0)) throw ModelError::cable_element(c.id, fmt("w must be >= 0 (got {})", c.w));

  const auto n1 = index.nodes.find(c.n1);
  if (n1 == index.nodes.end()) throw ModelError::cable_missing_node(c.id, c.n1);
  const auto n2 = index.nodes.find(c.n2);
  if (n2 == index.nodes.end()) throw ModelError::cable_missing_node(c.id, c.n2);
  const Vec3& a = model.nodes[n1->second].pos;
  const Vec3& b = model.nodes[n2->second].pos;
  // h is the horizontal projection of the chord from n1 to n2, and chord is its full 3D length.
  const double h = std::hypot(b.x - a.x, b.y - a.y);
  const double chord = std::hypot(h, b.z - a.z);

  if (!(chord > len_tol))
    throw ModelError::cable_element(
        c.id, fmt("anchor nodes {} and {} coincide (chord {} <= len_tol {})", c.n1, c.n2, chord, len_tol));
  // Scaling by the larger of chord and l0 keeps the vertical test relative. With l0 = 10 and chord
  // = 8, h must exceed 1e-11.
  const double scale = std::max(chord, c.l0);
  if (!(h > 1e-12 * scale))
    throw ModelError::cable_element(
        c.id, fmt("vertical chord (horizontal projection {} vs scale {}): the (H,V) catenary parameterization "
                  "degenerates; vertical hangers are the E10a follow-up",
                  h, scale));
  // The bound is written as a literal next to kMaxMeanStrain, which appears only in the message.
  // Both must change together. With l0 = 100 the bound is 105, and a chord of exactly 105 is
  // rejected.
  const double stretched = 1.05 * c.l0;  // 1 + kMaxMeanStrain
  if (!(chord < stretched))
    throw ModelError::cable_element(
        c.id, fmt("chord {} exceeds the stretched length {} the linear-elastic catenary admits (l0 = {}, max mean "
                  "strain {})",
                  chord, stretched, c.l0, kMaxMeanStrain));
  // Only a cable that is both weightless and slack is refused. With w = 0 and chord > l0 it is
  // taut and passes.
  if (c.w == 0.0 && chord <= c.l0)
    throw ModelError::cable_element(
        c.id, fmt("weightless (w = 0) and slack (chord {} <= l0 {}): zero tension, indeterminate geometry — a cable "
                  "cannot push",
                  chord, c.l0));
}

}  // namespace

// Returns before the option or support checks when there are no cables, so models without cables
// are never refused here.
void validate_cable_elements(const Model& model, const Index& index, double len_tol) {
  if (model.cable_elements.empty()) return;
  if (model.option != AnalysisOption::Spatiale)
    throw ModelError::unsupported(
        fmt("cable elements require the SPATIALE option (a catenary needs dx, dy, dz and the global -Z weight; {} "
            "auto-blocks some of them — docs/21 s.5.4 rule 11)",
            option_name(model.option)));
  for (const CableElement& c : model.cable_elements) check_cable(model, index, c, len_tol);
  // Any unilateral support anywhere in the model rejects it once it has cables, even one unrelated
  // to them.
  for (const Support& s : model.supports) {
    if (std::holds_alternative<SupportUnilateral>(s.kind))
      throw ModelError::unsupported(
          "cable elements combined with DECOL unilateral supports: no driver couples the uplift active-set with the "
          "cable Newton (rejected by design pending a combined driver; docs/21 s.5.4 charter)");
  }
}

}  // namespace brq_model::detail
