#include "brq_analysis/analysis_error.hpp"

#include "brq_model/model_error.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using brq_analysis::AnalysisError;
using E = AnalysisError;
namespace phasing = brq_analysis::phasing;

struct Case {
  E::Payload payload;
  std::string text;
};

// Variants whose placeholders come in another order than the payload, or with a special
// number form.
TEST(AnalysisError, PlaceholdersFollowTheTemplateOrderAndForm) {
  const std::vector<Case> cases = {
      {E::PhasageDateBackward{28.0, 7.5},
       "phasage timeline date 7.5 goes backward from the current clock 28 (creep/shrinkage dates "
       "must be non-decreasing)"},
      {E::PhasageDeactivatedTendonBar{4, 1e-7},
       "phasage Date(0.0000001) with a live prestress tendon on DEACTIVATED bar 4: deferred losses "
       "cannot accrue on an inactive bar (deactivating a tensioned tendon's bar across Date events "
       "is rejected)"},
      {E::PhasageHinge{{phasing::HingeReject::NoOpenHinge, "no open hinge there."}, 12,
                       E::BarEnd::Extremity},
       "phasage hinge event on bar 12 (Extremity end) rejected: no open hinge there."},
      {E::PhasageHinge{{phasing::HingeReject::BarNotActive, "bar not active."}, -3,
                       E::BarEnd::Origin},
       "phasage hinge event on bar -3 (Origin end) rejected: bar not active."},
      {E::StructureFingerprintMismatch{255, 4096},
       "phasing snapshot / tangent belongs to a model with structural fingerprint "
       "0x00000000000000ff, but the presented model fingerprints to 0x0000000000001000 — resuming "
       "or linearizing against a different structure is rejected"},
      {E::LawFingerprintMismatch{0xfedcba9876543210ull, 0},
       "phasing snapshot was saved under a concrete law with fingerprint 0xfedcba9876543210, but "
       "the presented law fingerprints to 0x0000000000000000 — resuming under a different "
       "time-dependent law is rejected"},
      {E::SnapshotFieldLength{"u_full", 12, 18},
       "phasing snapshot field u_full has length 18 but the model layout requires 12 — the "
       "snapshot does not fit this model"},
      {E::NonFiniteWeight{"G", std::numeric_limits<double>::quiet_NaN()},
       "weighted phasing state: weight G = NaN is not finite — a NaN/Inf weight would poison "
       "every component of the combined state"},
      {E::NonFiniteWeight{"Q", -std::numeric_limits<double>::infinity()},
       "weighted phasing state: weight Q = -inf is not finite — a NaN/Inf weight would poison "
       "every component of the combined state"},
      {E::ModifySection{{"ModifySection names unknown section 9."}, 5},
       "phasage ModifySection on bar 5 rejected: ModifySection names unknown section 9."},
      {E::CoupledCableElement{"cable l0 must be > 0", 7},
       "phasage coupled increment: cable element 7: cable l0 must be > 0"},
      {E::CoupledNoConvergence{50, 2.5e-3, 1e-8},
       "phasage coupled cable+frame increment: no convergence after 50 iterations (residual "
       "2.500e-3 > tol 1.000e-8); check for a slack-degenerate (e.g. weightless compressed) cable "
       "or split the event into smaller increments"},
      {E::SecondOrderIncrement{"singular tangent", "stage 3"},
       "phasage SecondOrder stage increment [stage 3]: singular tangent"},
      {E::CorotationalIncrement{"no convergence", "deck"},
       "phasage Corotational stage increment [deck]: no convergence"},
      {E::PretensionBond{"transfer length is negative", 8},
       "tendon on bar 8 has an invalid pretension bond profile: transfer length is negative"},
      {E::PhasageJackNotRigid{3, 2},
       "phasage jack on support node 3 SPATIALE component 2: the support does not rigidly block "
       "that DOF (a jack imposes a displacement, which only a rigid Dirichlet DOF can carry)"},
      {E::NotConverged{"Newton", 25}, "Newton did not converge within 25 iterations"},
  };
  for (const Case& c : cases) {
    const AnalysisError error(c.payload);
    EXPECT_EQ(std::string(error.what()), c.text) << "variant " << c.payload.index();
  }
}

TEST(AnalysisError, WrapsLowerLayerErrorsByTheirWholeText) {
  const brq_model::ModelError model_error("duplicate node id 3");
  const std::runtime_error solve_error(
      "matrix is not positive definite at equation 4 (pivot -2 at column 4)");
  EXPECT_STREQ(AnalysisError(E::Model(model_error)).what(), "model error: duplicate node id 3");
  EXPECT_STREQ(AnalysisError(E::Assembly(std::string("bar 2 has zero length"))).what(),
               "assembly error: bar 2 has zero length");
  EXPECT_STREQ(AnalysisError(E::Solve(solve_error)).what(),
               "solve error: matrix is not positive definite at equation 4 (pivot -2 at column 4)");
}

TEST(AnalysisError, InsertedTextsAreNotReparsed) {
  // A payload text holding a placeholder or nothing at all goes in as it is.
  EXPECT_STREQ(AnalysisError(E::TangentRefused{"{} stays {}"}).what(),
               "saved tangent refused (docs/21 s.5.4 reject charter): {} stays {}");
  EXPECT_STREQ(AnalysisError(E::Grout{{""}}).what(), "phasage Grout event rejected: ");
}

TEST(AnalysisError, RejectReasonsAreShownAloneOrAfterTheirPrefix) {
  const phasing::StagingRejectKind staging{phasing::StagingReject::UnknownEtatLabel,
                                           "unknown ETAT label 'X'"};
  const std::vector<Case> cases = {
      {E::Staging{staging}, "unknown ETAT label 'X'"},
      {E::ActivatePlaced{{phasing::PlacementReject::UnknownBar, "unknown bar 4"}},
       "phasage ActivatePlaced rejected: unknown bar 4"},
      {E::CablePhase{{phasing::CablePhaseReject::EmptyCableList, "empty cable list"}},
       "phasage cable event rejected: empty cable list"},
      {E::Regime{{phasing::RegimeReject::RegimeSwitch, "switch refused"}},
       "phasage analysis-regime guard (E5): switch refused"},
      {E::ReleaseBench{{"r"}}, "phasage ReleaseBench event rejected: r"},
      {E::Detension{{"d"}}, "phasage Detension event rejected: d"},
      {E::PrestressLossRatio{{"ratio 2 outside (0, 1]"}},
       "phasage PrestressLossRatio event rejected: ratio 2 outside (0, 1]"},
      // Exactly its text, braces included.
      {E::Message{"sweep: dof {} is 7"}, "sweep: dof {} is 7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(AnalysisError(c.payload).what()), c.text) << c.payload.index();
}

TEST(AnalysisError, FixedSentencesAndVariantNumbers) {
  const AnalysisError none(E::NoVariantBranches{});
  EXPECT_STREQ(none.what(),
               "phasage variant tree has no branches: run_variants requires at least one suffix "
               "timeline (an empty branch list is a caller bug, not a degenerate request)");
  EXPECT_EQ(none.kind(), 18u);
  EXPECT_EQ(AnalysisError(E::Model(std::string("x"))).kind(), 0u);
  EXPECT_EQ(AnalysisError(E::PrestressLossRatio{{"x"}}).kind(), 33u);
  EXPECT_EQ(AnalysisError(E::Message{"x"}).kind(), 34u);

  // The error is a copyable value that keeps its payload.
  const AnalysisError original(E::PhasageInactiveSupport{42});
  const AnalysisError copy = original;
  EXPECT_STREQ(copy.what(), original.what());
  EXPECT_EQ(std::get<E::PhasageInactiveSupport>(copy.payload()).node, 42);
}

}  // namespace
