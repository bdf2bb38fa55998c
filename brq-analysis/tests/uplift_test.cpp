// Unilateral supports and support yield caps on two-span beams and a rotated support frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/uplift.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "error_text.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::SupportYieldCap;
using brq_analysis::UpliftResults;

// Tests solve_static_uplift_plastic_capped, which iterates an active set of compression-only
// supports and can cap support reactions at a yield force. The tests run on continuous beams from
// the frame fixtures and on a single bar. They check closed-form beam values, the complementarity
// of converged contact, and the plastic offset a yielded support carries into later load cases.
// They also check that a turned support frame gives the same result and the order in which bad
// caps are refused. kL is the span length and kQ the uniform load magnitude.
constexpr double kL = 4.0, kQ = 3.0;
constexpr double kEI = kE * kIy;

std::string error_of(const std::function<void()>& run) { return test_support::error_text<AnalysisError>(run); }

// Node ids are 1-based with six dofs per node, so 6·(node−1)+2 is that node's z entry.
double rz(const brq_analysis::CaseResult& c, Id node) { return c.reactions[6 * (node - 1) + 2]; }
double uz(const brq_analysis::CaseResult& c, Id node) { return c.u_full[6 * (node - 1) + 2]; }

// Spans A–B and B–C along X; A pinned, B and C on rollers (C compression-only when asked).
Builder two_spans(bool c_unilateral) {
  Builder b = continuous_beam(2, kL);
  if (c_unilateral) {
    OptF6 signs{};
    signs[2] = 1.0;
    // Only the z entry of signs is set; the other dofs of support C keep their kind-free values.
    b.model.supports[2].kind = SupportUnilateral{signs};
  }
  return b;
}

TEST(Uplift, FarSupportLiftsOffUnderOneLoadedSpan) {
  Builder bilateral = two_spans(false);
  bilateral.load_case({uniform(1, -kQ)});
  // With no unilateral support and no caps, the driver must return exactly solve_static's cases
  // and keep them superposable.
  const UpliftResults linear = brq_analysis::solve_static_uplift_plastic_capped(bilateral.model, {}, std::nullopt);
  EXPECT_EQ(linear.results.cases, brq_analysis::solve_static(bilateral.model).cases);
  EXPECT_FALSE(linear.results.cases[0].non_superposable);
  // These are two-span values with span 1 loaded. With kQ = 3 and kL = 4, unit = 0.75, so the
  // reactions are 5.25 at A, 7.5 at B and −0.75 at C, which pulls down.
  const double unit = kQ * kL / 16.0;
  EXPECT_NEAR(rz(linear.results.cases[0], 1), 7 * unit, 1e-9);
  EXPECT_NEAR(rz(linear.results.cases[0], 2), 10 * unit, 1e-9);
  EXPECT_NEAR(rz(linear.results.cases[0], 3), -unit, 1e-9);

  Builder decol = two_spans(true);
  decol.load_case({uniform(1, -kQ)});
  // C can't pull, so it lifts: span 1 carries its load as a simple beam with qL/2 = 6 at A and at
  // B, and span 2 turns rigidly about B.
  const UpliftResults r = brq_analysis::solve_static_uplift_plastic_capped(decol.model, {}, std::nullopt);
  const brq_analysis::CaseResult& c = r.results.cases[0];
  EXPECT_TRUE(c.non_superposable);
  EXPECT_NEAR(rz(c, 1), kQ * kL / 2, 1e-9);
  EXPECT_NEAR(rz(c, 2), kQ * kL / 2, 1e-9);
  EXPECT_NEAR(rz(c, 3), 0.0, 1e-9);
  // C rises by the loaded span's end rotation at B, qL³/(24EI), times kL, which gives qL⁴/(24EI).
  EXPECT_NEAR(uz(c, 3), kQ * std::pow(kL, 4) / (24 * kEI), 1e-12);
  // Lift-off takes one pass, the confirming solve a second: a cap of 1 is too few.
  EXPECT_EQ(error_of([&] { brq_analysis::solve_static_uplift_plastic_capped(decol.model, {}, 1); }),
            "DECOL active-set did not converge within 1 iterations");
  // A cap of 0 permits no solve at all and is refused with the same wording.
  EXPECT_EQ(error_of([&] { brq_analysis::solve_static_uplift_plastic_capped(decol.model, {}, 0); }),
            "DECOL active-set did not converge within 0 iterations");
}

TEST(Uplift, ConvergedContactIsComplementary) {
  // Five spans, every support but the pinned one compression-only. Whatever the path of the
  // active set, the result holds at every support either a compressive reaction at zero gap or
  // zero reaction at a non-negative gap, and the reactions balance the load.
  // Span loads (positive up) whose first passes lift supports that later passes press back.
  const double spans[][5] = {
      {0.80, -0.80, -0.57, 0.72, -0.65},
      {1.17, -1.75, -2.21, 1.46, 0.12},
      {-0.08, -1.61, 0.79, -0.77, 0.17},
      {0.14, -2.89, 1.18, -1.37, 0.60},
  };
  std::vector<std::vector<Load>> loadings;
  for (const auto& row : spans) {
    loadings.emplace_back();
    for (Id s = 1; s <= 5; ++s) loadings.back().push_back(uniform(s, row[s - 1]));
  }
  for (std::size_t k = 0; k < loadings.size(); ++k) {
    SCOPED_TRACE(k);
    Builder b = continuous_beam(5, kL);
    // Index 0 is the pinned support at node 1; each later support becomes compression-only in z.
    for (std::size_t s = 1; s < b.model.supports.size(); ++s) {
      OptF6 signs{};
      signs[2] = 1.0;
      b.model.supports[s].kind = SupportUnilateral{signs};
    }
    b.load_case(loadings[k]);
    const brq_analysis::CaseResult c =
        brq_analysis::solve_static_uplift_plastic_capped(b.model, {}, std::nullopt).results.cases[0];
    double total = 0.0;
    for (Id n = 1; n <= 6; ++n) total += rz(c, n);
    // 1e-9 relative to the load scale qL: 1.2e-8.
    const double tol = 1e-9 * kQ * kL;
    for (Id n = 2; n <= 6; ++n) {
      SCOPED_TRACE(n);
      EXPECT_GE(rz(c, n), -tol);
      EXPECT_GE(uz(c, n), -1e-12);
      EXPECT_TRUE(std::abs(rz(c, n)) <= tol || std::abs(uz(c, n)) <= 1e-12);
    }
    double load = 0.0;
    // Span loads are w[2] per length over kL with up positive, so the total the reactions must
    // carry is minus their sum.
    for (const Load& l : loadings[k]) load -= std::get<load::BarUniform>(l).w[2] * kL;
    EXPECT_NEAR(total, load, 1e-9);
  }
}

TEST(Uplift, YieldCapLeavesAnOffsetForTheNextCase) {
  Builder b = two_spans(false);
  b.load_case({uniform(1, -kQ), uniform(2, -kQ)});
  // An empty second case shows what the yield leaves behind.
  b.load_case();
  // The cap at node 2 dof 2 is f_y = qL = 12, below B's elastic reaction of 1.25·qL = 15 with both
  // spans loaded.
  const SupportYieldCap cap{2, 2, kQ * kL};
  const UpliftResults r = brq_analysis::solve_static_uplift_plastic_capped(b.model, {&cap, 1}, std::nullopt);
  // With B pushing up by qL at the middle of the 2L beam, the midpoint sinks 5q(2L)⁴/(384EI) −
  // qL(2L)³/(48EI) = qL⁴/(24EI).
  const double offset = -kQ * std::pow(kL, 4) / (24 * kEI);
  EXPECT_DOUBLE_EQ(rz(r.results.cases[0], 2), kQ * kL);
  EXPECT_NEAR(uz(r.results.cases[0], 2), offset, 1e-12);
  // Unloaded, B stays at the offset, and holding the 2L beam's midpoint down by δ takes 6EIδ/L³ =
  // qL/4, pulling down.
  EXPECT_NEAR(rz(r.results.cases[1], 2), -kQ * kL / 4, 1e-9);
  EXPECT_NEAR(uz(r.results.cases[1], 2), offset, 1e-12);
  ASSERT_EQ(r.offsets.size(), 1u);
  EXPECT_NEAR(r.offsets[0], offset, 1e-12);
}

TEST(Uplift, SettlementOnAYieldedSupportIsRefused) {
  Builder b = two_spans(false);
  b.load_case({uniform(1, -kQ), uniform(2, -kQ)});
  OptF6 settle{};
  settle[2] = -0.001;  // needs less than f_y: the support stays stuck
  b.load_case({load::SupportDisp{2, settle}});
  const SupportYieldCap cap{2, 2, kQ * kL};
  const std::string text =
      error_of([&] { brq_analysis::solve_static_uplift_plastic_capped(b.model, {&cap, 1}, std::nullopt); });
  // rfind at position 0 tests that the text starts with this prefix; the offset value that follows
  // is not pinned.
  EXPECT_EQ(text.rfind("model error: unsupported feature: load case 2 prescribes a support displacement on node 2 "
                       "dof 2, which holds a plastic offset of -",
                       0),
            0u)
      << text;
  // Before any yield the settlement is the case's own.
  b.model.load_cases.erase(b.model.load_cases.begin());
  // Without the case that made B yield there is no offset, so the settlement is accepted.
  EXPECT_NO_THROW(brq_analysis::solve_static_uplift_plastic_capped(b.model, {&cap, 1}, std::nullopt));
}

TEST(Uplift, TurnedUnilateralSupportMatchesItsUnturnedTwin) {
  // A bar along X from a fixed node to node 2, held along X by a compression-only support, either
  // on dx of a global frame or on dy of a frame turned by pi/2 (whose dy is global −X).
  const struct {
    const char* name;
    std::optional<double> alpha;
    std::size_t dof;
    double sign;
  } frames[] = {{"global dx", std::nullopt, 0, 1.0}, {"turned dy", std::numbers::pi / 2, 1, -1.0}};
  const struct {
    const char* name;
    double f;
    double u, r;
  } loads[] = {{"pushed", -5.0, 0.0, 5.0}, {"pulled", 5.0, 5.0 * 2.0 / (kE * kArea), 0.0}};
  for (const auto& fr : frames) {
    for (const auto& ld : loads) {
      SCOPED_TRACE(std::string(fr.name) + ", " + ld.name);
      Builder b;
      b.node(0.0);
      b.node(2.0);
      b.bar(1, 2);
      b.support(1, kFixed);
      Flags6 blocked{};
      blocked[fr.dof] = true;
      OptF6 signs{};
      signs[fr.dof] = fr.sign;
      b.add_support(Support{2, blocked, SupportUnilateral{signs}, fr.alpha});
      b.load_case({nodal(2, 0, ld.f)});
      const UpliftResults r = brq_analysis::solve_static_uplift_plastic_capped(b.model, {}, std::nullopt);
      // Index 6 is node 2's dx, read in global axes for both frames.
      EXPECT_NEAR(r.results.cases[0].u_full[6], ld.u, 1e-15);
      EXPECT_NEAR(r.results.cases[0].reactions[6], ld.r, 1e-9);
    }
  }
}

TEST(Uplift, CapRefusalsInOrder) {
  const std::string pre = "model error: unsupported feature: ";
  const struct {
    const char* name;
    std::vector<SupportYieldCap> caps;
    std::function<void(Builder&)> change;
    std::string message;
  } cases[] = {
      {"f_y", {{2, 2, -1.0}}, {}, pre + "support yield cap 0 (node 2, dof 2): f_y = -1 must be finite and > 0"},
      {"dof", {{2, 6, 1.0}}, {}, pre + "support yield cap 0 (node 2): dof 6 must be a SPATIALE index in 0..6"},
      {"plane", {{2, 2, 1.0}}, [](Builder& b) { b.model.option = AnalysisOption::Plane; },
       pre + "support yield cap 0 (node 2): dof 2 is inactive under Plane"},
      {"grill", {{2, 1, 1.0}}, [](Builder& b) { b.model.option = AnalysisOption::Grill; },
       pre + "support yield cap 0 (node 2): dof 1 is inactive under Grill"},
      {"duplicate", {{2, 2, 1.0}, {2, 2, 2.0}}, {},
       pre + "support yield cap 1: duplicate cap on node 2 dof 2 (no silent overwrite)"},
      {"no support", {{9, 2, 1.0}}, {}, pre + "support yield cap 0: node 9 carries no support"},
      {"elastic", {{2, 2, 1.0}}, [](Builder& b) { b.model.supports[1].kind = SupportElasticDiag{}; },
       pre + "support yield cap 0 (node 2): caps apply to Rigid or DECOL unilateral supports only (elastic supports "
             "cap through SoilSpring f_lo/f_hi)"},
      {"not blocked", {{2, 0, 1.0}}, {}, pre + "support yield cap 0 (node 2): dof 0 is not blocked on that support"},
      {"turned", {{2, 2, 1.0}}, [](Builder& b) { b.model.supports[1].rot_alpha = 0.5; },
       pre + "support yield cap 0 (node 2): ROT support frames are not in the cap v1 surface"},
      {"cable first", {{2, 2, -1.0}}, [](Builder& b) { b.add_cable_element(CableElement{0, 1, 3, 1.0, 1.0, 0.0}); },
       "model carries cable elements, which the DECOL uplift active-set driver cannot represent (an exact catenary is "
       "a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: rejected by design "
       "(docs/21 s.5.4 rule 5: nested nonlinear loops; a unified outer Newton is a later item)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = two_spans(false);
    b.load_case({uniform(1, -kQ)});
    // Cases without a change run on the unchanged two-span beam.
    if (c.change) c.change(b);
    const std::string text =
        error_of([&] { brq_analysis::solve_static_uplift_plastic_capped(b.model, c.caps, std::nullopt); });
    // The cable case also holds a bad f_y, yet the cable refusal comes out, so the model-wide
    // cable check runs before any cap is validated.
    EXPECT_EQ(text, c.message);
  }
}

}  // namespace
