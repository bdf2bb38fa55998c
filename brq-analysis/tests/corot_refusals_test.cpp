// Co-rotational options and model surface: each refusal with its exact text, in check order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/nonlinear/arc_length.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_analysis/nonlinear/ruin_load.hpp"
#include "corot_fixtures.hpp"

namespace {

using namespace corot_fixtures;
using brq_analysis::corot::CorotOptions;
using brq_analysis::corot::CorotSystem;
using brq_analysis::corot::NonlinearError;
using brq_analysis::corot::solve_nonlinear;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Builder loaded_cantilever() {
  Builder b = unit_builder(AnalysisOption::Plane);
  const Id t = cantilever(b, 2);
  b.load_case({frame_fixtures::nodal(t, 1, 0.01)});
  return b;
}

std::string error_of(const std::function<void()>& f) { return error_text<NonlinearError>(f); }

// Each case sets one or more bad fields, and the expected text names only the first rule the
// validator checks. In the first case, max_iterations and substeps are both 0, but only
// max_iterations is reported, which pins max_iterations ahead of substeps.
TEST(CorotRefusals, OptionsInValidationOrder) {
  struct Case {
    std::function<void(CorotOptions&)> set;
    const char* rule;
  };
  const Case cases[] = {
      {[](CorotOptions& o) { o.max_iterations = 0; o.substeps = 0; }, "max_iterations must be >= 1"},
      {[](CorotOptions& o) { o.substeps = 0; o.tol_rel = 0.0; }, "substeps must be >= 1"},
      {[](CorotOptions& o) { o.max_backtracks = 0; o.tol_rel = kNaN; }, "max_backtracks must be >= 1"},
      {[](CorotOptions& o) { o.tol_rel = 0.0; }, "tol_rel must be finite and > 0"},
      {[](CorotOptions& o) { o.tol_rel = kNaN; }, "tol_rel must be finite and > 0"},
      {[](CorotOptions& o) { o.tol_rel = kInf; }, "tol_rel must be finite and > 0"},
      {[](CorotOptions& o) { o.tol_abs = -1e-300; }, "tol_abs must be finite and >= 0"},
      {[](CorotOptions& o) { o.tol_energy_rel = -1.0; }, "tol_energy_rel must be finite and > 0"},
      {[](CorotOptions& o) { o.tol_energy_abs = kInf; }, "tol_energy_abs must be finite and >= 0"},
  };
  // One model serves every case; each case starts from a default CorotOptions, so only the fields
  // the case sets differ from a valid set.
  const Builder b = loaded_cantilever();
  for (const Case& c : cases) {
    CorotOptions o;
    c.set(o);
    EXPECT_EQ(error_of([&] { solve_nonlinear(b.model, o); }), std::string("bad nonlinear options: ") + c.rule);
  }
  // Accepted edges: −0.0 floors, subnormal tolerances.
  CorotOptions o;
  // Negative zero compares equal to 0, so it passes the ">= 0" floors.
  o.tol_abs = -0.0;
  o.tol_energy_abs = -0.0;
  // 4.9e-324 is the smallest positive subnormal double: finite and > 0, so it is accepted as
  // tol_rel.
  o.tol_rel = 4.9e-324;
  // validate_options is called on its own here, so only the options are judged, not a model.
  EXPECT_EQ(error_of([&] { brq_analysis::corot::validate_options(o); }), "no error");
}

TEST(CorotRefusals, ModelSurfaceInCheckOrder) {
  struct Case {
    const char* name;
    std::function<void(Builder&)> change;
    std::string message;
  };
  // Cases run in the model check order. Where a case breaks two things, as with a cable plus a VAR
  // section, the expected text proves which check runs first.
  const Case cases[] = {
      {"two load cases", [](Builder& b) { b.load_case({}); },
       "co-rotational analysis is nonlinear: exactly one load case is required (got 2; no superposition)"},
      {"cables before sections", [](Builder& b) {
         // The cable is added next to a variable section; the cable refusal is the one expected,
         // so cables are checked before sections.
         b.model.cable_elements.push_back({1, 1, 2, 1.0, 1.0, 0.0});
         b.model.sections[0].kind = SectionVarLin{};
       },
       "model carries cable elements: cables enter ONLY solve_cable_static (E2, O3 composition charter); corot x catenary is a separate roadmap item"},
      {"variable section", [](Builder& b) { b.model.sections[0].kind = SectionVarLin{}; },
       "bar 1 has a variable (VAR) section: corot v1 is prismatic-only (ADR-015; lifted last, NL-2.4)"},
      {"elastic support", [](Builder& b) { b.model.supports.push_back({3, {}, SupportElasticDiag{}, std::nullopt}); },
       "support at node 3: elastic (diagonal) support \u2014 corot v1 supports are RIGID only (ADR-015)"},
      {"unilateral support", [](Builder& b) { b.model.supports.push_back({2, {}, SupportUnilateral{}, std::nullopt}); },
       "support at node 2: DECOL unilateral support \u2014 corot v1 supports are RIGID only (ADR-015)"},
      {"coupled support", [](Builder& b) { b.model.supports.push_back({2, {}, SupportElasticFull{}, std::nullopt}); },
       "support at node 2: coupled elastic support \u2014 corot v1 supports are RIGID only (ADR-015)"},
      {"rotated support", [](Builder& b) { b.model.supports[0].rot_alpha = 1e-9; },
       "support at node 1: ROT support frame (rot_alpha) \u2014 corot v1 supports are RIGID only (ADR-015)"},
      {"self weight", [](Builder& b) { b.model.load_cases[0].loads.push_back(load::SelfWeight{}); },
       "load class SelfWeight is not supported by corot v1 (nodal forces only: linear fixed-end load vectors rotate with the element and need a corotated consistent treatment \u2014 a later NL-2.x lift)"},
      {"support displacement", [](Builder& b) { b.model.load_cases[0].loads.insert(b.model.load_cases[0].loads.begin(), load::SupportDisp{1, {}}); },
       "load class SupportDisp is not supported by corot v1 (nodal forces only: linear fixed-end load vectors rotate with the element and need a corotated consistent treatment \u2014 a later NL-2.x lift)"},
      {"missing node", [](Builder& b) { b.model.bars[1].n2 = 99; },
       "analysis layer failed: model error: "},
      // A non-finite load value is the model's own: validation names the load.
      {"NaN load", [](Builder& b) { b.model.load_cases[0].loads.push_back(frame_fixtures::nodal(2, 0, kNaN)); },
       "analysis layer failed: model error: nodal_force on node 2 (case 1) has a non-finite fx (NaN)"},
      {"finite loads whose sum overflows",
       [](Builder& b) {
         // Each load of -1.7e308 is finite, but the two sum to -3.4e308, past the largest double
         // (about 1.8e308), so only assembly sees the overflow.
         for (int k = 0; k < 2; ++k) b.model.load_cases[0].loads.push_back(frame_fixtures::nodal(3, 1, -1.7e308));
       },
       "analysis layer failed: assembly error: overflow: load case 1: the loads at node 3 sum past the largest "
       "finite number (fy)"},
      {"infinite load at a blocked component",
       [](Builder& b) { b.model.load_cases[0].loads.push_back(frame_fixtures::nodal(1, 5, kInf)); },
       "analysis layer failed: model error: nodal_force on node 1 (case 1) has a non-finite mz (inf)"},
      {"free node without a bar", [](Builder& b) { b.node(5.0); },
       "node 4 component 0 is free but no bar attaches to it \u2014 the tangent would be structurally singular; block it with a support"},
      // The offset ends meet: the bar has no elastic span, which the shared bar geometry refuses.
      {"eccentric chord collapse", [](Builder& b) { b.model.bars[1].ecc_ex = Vec3{-0.5, 0.0, 0.0}; },
       "analysis layer failed: assembly error: bad reference: bar 2: bar has zero length"},
  };
  // Every case starts from a fresh two-bar cantilever, so one change never leaks into the next
  // case.
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failure with the case name, since the case array is not indexed.
    SCOPED_TRACE(c.name);
    Builder b = loaded_cantilever();
    c.change(b);
    const std::string text = error_of([&] { solve_nonlinear(b.model, CorotOptions{}); });
    // An expected text ending in a space is only a prefix. rfind(message, 0) == 0 holds exactly
    // when the text starts with it, as with the missing-node case, whose detail is not pinned.
    if (c.message.back() == ' ') {
      EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
    } else {
      EXPECT_EQ(text, c.message);
    }
  }
  // A rot_alpha of exactly 0.0 is not treated as a rotated frame. Only a nonzero value such as
  // 1e-9 is refused.
  Builder b = loaded_cantilever();
  b.model.supports[0].rot_alpha = 0.0;
  EXPECT_EQ(error_of([&] { solve_nonlinear(b.model, CorotOptions{}); }), "no error");
}

// The Z-rotation is released at bar 0's end and at bar 1's start; both meet at the middle node.
TEST(CorotRefusals, SingularTangentIsASolveError) {
  // Both bars released at the middle node: its rotation has no stiffness at all.
  Builder b = unit_builder(AnalysisOption::Plane);
  const Id t = cantilever(b, 2);
  b.model.bars[0].releases.rz_ex = true;
  b.model.bars[1].releases.rz_or = true;
  b.load_case({frame_fixtures::nodal(t, 0, 0.01)});
  const std::string text = error_of([&] { solve_nonlinear(b.model, CorotOptions{}); });
  // Only the prefix of the singular-matrix text is pinned; the parenthesised detail that follows
  // is not.
  EXPECT_EQ(text.rfind("analysis layer failed: solve error: singular matrix (", 0), 0u) << text;
}

// A non-finite residual entry gives a NaN norm, which neither ≤ tol nor < a previous norm accepts.
TEST(CorotRefusals, NonFiniteResidualNeverPassesTheTests) {
  // inf_norm propagates NaN, and -inf also yields NaN rather than inf.
  EXPECT_TRUE(std::isnan(brq_analysis::nonlinear::inf_norm(std::vector<double>{1.0, kNaN, 2.0})));
  EXPECT_TRUE(std::isnan(brq_analysis::nonlinear::inf_norm(std::vector<double>{-kInf, 0.0})));
  // The norm is the largest absolute value: |-3| = 3. An empty vector gives 0.
  EXPECT_EQ(brq_analysis::nonlinear::inf_norm(std::vector<double>{-3.0, 2.0}), 3.0);
  EXPECT_EQ(brq_analysis::nonlinear::inf_norm(std::vector<double>{}), 0.0);

  Builder b = loaded_cantilever();
  // At zero displacement the internal forces come from the undeformed state, so the residual is
  // driven by the load vector alone.
  const CorotSystem sys = CorotSystem::build(b.model);
  std::vector<double> u(sys.n_free, 0.0), u_full(sys.n_full), f_int(sys.n_full), r(sys.n_free);
  const auto evals = std::get<brq_analysis::corot::Evaluations>(sys.eval_all(u, u_full));
  std::vector<double> load(sys.n_free, 0.0);
  // A single NaN at free component 1 is enough to make the whole residual norm NaN.
  load[1] = kNaN;
  const brq_analysis::corot::ResidualNorms norms = sys.residual(evals, load, f_int, r);
  EXPECT_TRUE(std::isnan(norms.norm));
  // Because any comparison with NaN is false, a NaN norm can never be judged converged.
  EXPECT_FALSE(norms.norm <= brq_analysis::corot::residual_tolerance(norms, 1e-10, 0.0));

  // Evaluations whose rounding measure is NaN or infinite leave the floor finite.
  auto bad = evals;
  // Zeroing every rotation_rounding first means no element other than the two altered below adds
  // to the floor.
  for (auto& e : bad) e.rotation_rounding = 0.0;
  bad[0].axial_rounding = kNaN;
  bad[1].axial_rounding = kInf;
  bad[0].rotation_rounding = kInf;
  bad[1].rotation_rounding = kNaN;
  std::fill(load.begin(), load.end(), 0.0);
  const brq_analysis::corot::ResidualNorms at_rest = sys.residual(bad, load, f_int, r);
  // Each NaN or infinite rounding measure is left out of the floor, so the floor stays 0 instead
  // of turning non-finite.
  EXPECT_EQ(at_rest.floor, 0.0);
  // With a floor of 0 and tol_abs 0, the tolerance reduces to tol_rel times the reference, here
  // 1e-10 * reference.
  EXPECT_EQ(brq_analysis::corot::residual_tolerance(at_rest, 1e-10, 0.0), 1e-10 * at_rest.reference);
}

// A non-finite load is refused before any step: a ruin search would otherwise shrink to zero and
// report a failure of a structure that carries any finite load.
TEST(CorotRefusals, EveryDriverRefusesANonFiniteLoad) {
  Builder b = loaded_cantilever();
  // The NaN fx is appended beside the valid tip load, so the load case is otherwise solvable.
  b.model.load_cases[0].loads.push_back(frame_fixtures::nodal(2, 0, kNaN));
  const std::string refusal =
      "analysis layer failed: model error: nodal_force on node 2 (case 1) has a non-finite fx (NaN)";
  EXPECT_EQ(error_of([&] { solve_nonlinear(b.model, CorotOptions{}); }), refusal);
  // The ruin search wraps the same model refusal with its own "ruin-load (corot surface): "
  // prefix.
  EXPECT_EQ(error_text<brq_analysis::nonlinear::RuinError>([&] { brq_analysis::nonlinear::ruin_load(b.model, {}); }),
            "ruin-load (corot surface): " + refusal);
  brq_analysis::nonlinear::ArcOptions arc;
  // A positive arc length is set, and the expected text shows the model refusal, not an option
  // refusal.
  arc.arc_length = 0.01;
  EXPECT_EQ(error_text<brq_analysis::nonlinear::ArcError>([&] { brq_analysis::nonlinear::arc_length_trace(b.model, arc); }),
            "arc-length trace (corot surface): " + refusal);
}

// The tangent written through the slot map equals the triplet build of the same list, bit for bit,
// also when it is rewritten in place over the tangent of another state.
TEST(CorotRefusals, TangentEqualsTheTripletBuild) {
  Builder b = unit_builder(AnalysisOption::Spatiale);
  // The bars run along (1, 0.5, 0.2), off every axis, so the element tangents couple all six
  // components at each node.
  const Id t = cantilever(b, 3, {1.0, 0.5, 0.2});
  b.load_case({frame_fixtures::nodal(t, 2, 0.1)});
  const CorotSystem sys = CorotSystem::build(b.model);
  std::vector<double> u(sys.n_free), u_full(sys.n_full);
  // 0.01 * sin(1 + i) gives every free component a small, distinct, nonzero displacement, so the
  // tangent reflects a deformed state.
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = 0.01 * std::sin(1.0 + i);
  const auto evals = std::get<brq_analysis::corot::Evaluations>(sys.eval_all(u, u_full));
  // The expected matrix is built from a copy of the system's triplet list with its values
  // overwritten.
  auto list = sys.triplets;
  for (std::size_t e = 0; e < sys.scatter.size(); ++e)
    for (const auto& s : sys.scatter[e])
      list[s.slot].value = 0.5 * (evals[e].k_global[12 * s.e + s.f] + evals[e].k_global[12 * s.f + s.e]);
  const brq_solver::CscMatrix expected = brq_assembly::csc_from_triplets(sys.n_free, list);
  brq_solver::CscMatrix k;
  std::vector<double> u0(sys.n_free, 0.0);
  // The tangent is first written at the rest state into k. The call below then rewrites it in
  // place, so any leftover from the first state would show as a difference.
  sys.tangent(std::get<brq_analysis::corot::Evaluations>(sys.eval_all(u0, u_full)), 1.0, u_full, k);
  sys.tangent(evals, 1.0, u_full, k);
  EXPECT_EQ(k.colptr, expected.colptr);
  EXPECT_EQ(k.rowind, expected.rowind);
  ASSERT_EQ(k.values.size(), expected.values.size());
  // Values are compared as bit patterns, so even 0.0 against -0.0 or a rounding difference in the
  // last bit fails the test.
  for (std::size_t i = 0; i < k.values.size(); ++i)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(k.values[i]), std::bit_cast<std::uint64_t>(expected.values[i]));
}

}  // namespace
